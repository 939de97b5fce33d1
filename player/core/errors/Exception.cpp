/*
 * Keeps one message from construction on; the UTF-8 form is built through the virtual GetMessage,
 * so a subclass's override shapes both.
 */
#include "errors/Exception.h"

#include "helpers/Utf8Text.h"

namespace Sonvia {

Exception::Exception() = default;

Exception::Exception(const std::wstring& message) : mMessage(message) {}

Exception::~Exception() = default;

std::wstring Exception::GetMessage() const
{
    return mMessage;
}

std::string Exception::GetMessageUtf8() const
{
    return Helpers::ToUtf8(GetMessage());
}

}  // namespace Sonvia
