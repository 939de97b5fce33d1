#pragma once

#include <string>
#include <string_view>

namespace Sonvia::Helpers {

// Wide strings (UTF-32 here) to and from UTF-8 bytes, strictly: no overlong
// forms, no surrogates, nothing above U+10FFFF.

// False, with out left unspecified, when text holds a character UTF-8 cannot carry.
bool TryToUtf8(std::wstring_view text, std::string& out);
// False when bytes are not valid UTF-8.
bool TryFromUtf8(std::string_view bytes, std::wstring& out);

bool IsValidUtf8(std::string_view bytes);

// As above, with U+FFFD in place of whatever does not convert.
std::string ToUtf8(std::wstring_view text);
std::wstring FromUtf8(std::string_view bytes);

// Appends one character, U+FFFD for a value that is none.
void AppendUtf8(char32_t c, std::string& out);

}  // namespace Sonvia::Helpers
