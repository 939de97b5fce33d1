#pragma once

#include "errors/Exception.h"

#include <string>

namespace Sonvia {
namespace IO {

// A file the container refuses to open: the message every caller shows
// ("Echoverse not found.", "Invalid Echoverse file") and what about the
// file made it so, for a caller that names the file.
class PackageRefused : public Exception {
public:
    PackageRefused(const std::wstring& message, const std::wstring& reason);
    // "it is a folder", "it is empty", the system's reason, ...
    const std::wstring& Reason() const { return mReason; }

private:
    std::wstring mReason;
};

// Throws the program's Exception with this message.
[[noreturn]] void ThrowPackageError(const std::wstring& message);
// Throws PackageRefused.
[[noreturn]] void ThrowPackageRefused(const std::wstring& message, const std::wstring& reason);

}  // namespace IO
}  // namespace Sonvia
