#pragma once

#include "errors/Exception.h"

namespace Sonvia {

// A failed transfer of the web client, with the transfer's result code.
class WebException : public Exception {
public:
    WebException(const std::wstring& message, int resultCode);
    ~WebException() override;

    std::wstring GetMessage() const override;
    int GetResultCode() const { return mResultCode; }

    // The results callers tell apart (libcurl's codes, checked where the
    // client is built).
    static constexpr int CouldNotResolve = 6;
    static constexpr int CouldNotConnect = 7;
    static constexpr int PartialFile = 18;
    static constexpr int HttpError = 22;
    static constexpr int TimedOut = 28;
    static constexpr int Aborted = 42;
    static constexpr int ReceiveError = 56;
    static constexpr int TooLarge = 63;

private:
    int mResultCode;
};

}  // namespace Sonvia
