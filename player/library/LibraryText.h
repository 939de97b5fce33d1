#pragma once

#include <string>

#include <wx/string.h>

namespace Sonvia::Services::LibraryText
{

// UTF-8 for the database. A code point that UTF-8 cannot hold (a surrogate,
// anything above U+10FFFF) becomes U+FFFD; nothing is dropped or cut.
std::string ToUtf8(const wxString& text);

// Text read back from the database. Bytes that are not UTF-8 become U+FFFD, so
// a damaged row still reads as what it holds. Null gives an empty text.
wxString FromUtf8(const char* text);

} // namespace Sonvia::Services::LibraryText
