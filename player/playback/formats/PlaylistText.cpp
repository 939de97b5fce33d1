#include "formats/PlaylistText.h"

#include "helpers/Utf8Text.h"

namespace Sonvia::Services {

namespace {

// Windows' Western code page where it differs from Latin-1: the characters
// of bytes 0x80 to 0x9F (0 where the code page leaves a byte undefined).
constexpr wchar_t kWindowsWestern[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

}  // namespace

std::wstring PlaylistText(std::string_view bytes)
{
    std::wstring text;
    if (Helpers::TryFromUtf8(bytes, text))
        return text;
    text.resize(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
        const unsigned char byte = static_cast<unsigned char>(bytes[i]);
        const wchar_t windows = byte >= 0x80 && byte < 0xA0 ? kWindowsWestern[byte - 0x80] : 0;
        text[i] = windows != 0 ? windows : static_cast<wchar_t>(byte);
    }
    return text;
}

std::string_view TrimmedField(std::string_view bytes)
{
    const size_t first = bytes.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return std::string_view();
    const size_t last = bytes.find_last_not_of(" \t");
    return bytes.substr(first, last - first + 1);
}

}  // namespace Sonvia::Services
