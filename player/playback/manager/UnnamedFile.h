#pragma once

#include "errors/Exception.h"

#include <memory>
#include <string>

class wxInputStream;

namespace Sonvia::Services {

// A file without a name: nothing else sees what is written to it, and it goes
// when it is closed or the program ends, so that package data can be looked
// at whole before any of it is written where others see it. It lies in the
// given folder, or in memory where that folder cannot hold one.
class UnnamedFile {
public:
    // What it throws: it could not be made, filled or read.
    class Failure : public Exception {
    public:
        using Exception::Exception;
    };

    // Throws Failure when no such file can be made.
    explicit UnnamedFile(const std::wstring& folder);
    ~UnnamedFile();
    UnnamedFile(const UnnamedFile&) = delete;
    UnnamedFile& operator=(const UnnamedFile&) = delete;

    int Descriptor() const { return mDescriptor; }
    // Copies the rest of the stream in: false when the stream ends with a
    // read error (damaged data). Throws Failure when the file cannot take it
    // (a full disk).
    bool Fill(wxInputStream& in);
    // Its whole content from the start, through a stream of its own.
    std::unique_ptr<wxInputStream> Reader() const;

private:
    int mDescriptor = -1;
};

}  // namespace Sonvia::Services
