#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// The one way between the program's wide text and the names of files and
// folders. Every open, listing, copy, rename or removal goes through it;
// neither the C++ library's own conversion of wide text (which throws on
// anything beyond ASCII) nor the locale nor the toolkit's conversion decides
// a path.
//
// A path crosses into the C library as UTF-8 bytes. A name on the disk need
// not be UTF-8 (one written under another encoding): each byte of it that
// begins no valid UTF-8 sequence becomes the private-use character
// U+100000 + byte (U+100080 to U+1000FF) and turns back into that byte, so
// any name read from the disk names the same file again. A valid sequence
// that encodes one of those 128 characters counts as stray bytes too, so the
// way back gives its bytes unchanged. The toolkit maps file names the same
// way. A wide character no name can hold (a surrogate, beyond U+10FFFF)
// becomes U+FFFD. Nothing here throws.
namespace sonvia {

// Wide text as the bytes of a path.
std::string PathBytes(std::wstring_view text);
// The bytes of a path (from a listing, a link, an environment variable, a
// file of the desktop) as wide text.
std::wstring PathText(std::string_view bytes);

std::filesystem::path ToPath(std::wstring_view text);
std::wstring FromPath(const std::filesystem::path& path);

}  // namespace sonvia
