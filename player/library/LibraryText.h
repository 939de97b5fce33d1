#pragma once

#include "helpers/Utf8Text.h"

#include <string>

// Text between the program's wide strings and the database's UTF-8. Whatever
// does not convert becomes U+FFFD: nothing is dropped or cut.
namespace Sonvia::Services::LibraryText
{

inline std::string ToUtf8(const std::wstring& text)
{
    return Helpers::ToUtf8(text);
}

// Null, as SQLite gives for NULL, reads as an empty text.
inline std::wstring FromUtf8(const char* text)
{
    return text ? Helpers::FromUtf8(text) : std::wstring();
}

inline std::wstring FromUtf8(const std::string& text)
{
    return Helpers::FromUtf8(text);
}

} // namespace Sonvia::Services::LibraryText
