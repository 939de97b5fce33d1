/*
 * Adds a transfer result code to the message kept by Exception; GetMessage returns that text
 * unaltered.
 */
#include "errors/WebException.h"

namespace Sonvia {

WebException::WebException(const std::wstring& message, int resultCode) : Exception(message), mResultCode(resultCode) {}

WebException::~WebException() = default;

std::wstring WebException::GetMessage() const
{
    return Exception::GetMessage();
}

}  // namespace Sonvia
