#pragma once

#include <string>

namespace Sonvia {

// The main program's error: one complete message, ready to show or log.
// Thrown by value, caught by reference to Exception. Not an IBase and not a
// std::exception: catch Sonvia::Exception explicitly where every error counts.
class Exception {
public:
    Exception();
    explicit Exception(const std::wstring& message);
    virtual ~Exception();

    // A copy of the message.
    virtual std::wstring GetMessage() const;
    // The message as UTF-8, for log lines and byte-string APIs.
    std::string GetMessageUtf8() const;

private:
    std::wstring mMessage;
};

}  // namespace Sonvia
