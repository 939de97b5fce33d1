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

private:
    int mResultCode;
};

}  // namespace Sonvia
