#pragma once

#include <string>
#include <string_view>

namespace Sonvia::Services {

// The text of a line of an M3U or PLS list. UTF-8 where the bytes are UTF-8;
// a line that is not was written by an older player in the system's 8-bit
// code page, and each of its bytes is its own character: Latin-1, with
// Windows' Western characters for the bytes 0x80 to 0x9F ("Don\x92t" has a
// right single quote), which Latin-1 gives only to control characters.
std::wstring PlaylistText(std::string_view bytes);

// A key or value of a list's line without the spaces and tabs around it,
// which some writers put around '=', ':' and ','.
std::string_view TrimmedField(std::string_view bytes);

}  // namespace Sonvia::Services
