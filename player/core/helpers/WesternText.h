#pragma once

#include <string>
#include <string_view>

namespace Sonvia::Helpers {

// Text in one of the 8-bit Western code pages, as UTF-8. Latin-1 gives each
// byte the character of its value; Windows' Western code page (windows-1252)
// gives the bytes 0x80 to 0x9F, control characters in Latin-1, printable
// characters ("Don\x92t" has a right single quote), except five it leaves
// undefined, which keep their Latin-1 meaning.
std::string Latin1ToUtf8(std::string_view bytes);
std::string WindowsWesternToUtf8(std::string_view bytes);

// The character of one byte in Windows' Western code page.
char32_t WindowsWesternCharacter(unsigned char byte);

}  // namespace Sonvia::Helpers
