#include "helpers/WesternText.h"

#include "helpers/Utf8Text.h"

namespace Sonvia::Helpers {
namespace {

// Windows' Western code page where it differs from Latin-1: the characters
// of bytes 0x80 to 0x9F (0 where the code page leaves a byte undefined).
constexpr char32_t kWindowsWestern[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

template <class CharacterOf> std::string ToUtf8Of(std::string_view bytes, CharacterOf characterOf)
{
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    for (const char byte : bytes)
        AppendUtf8(characterOf(static_cast<unsigned char>(byte)), out);
    return out;
}

}  // namespace

char32_t WindowsWesternCharacter(unsigned char byte)
{
    const char32_t windows = byte >= 0x80 && byte < 0xA0 ? kWindowsWestern[byte - 0x80] : 0;
    return windows != 0 ? windows : byte;
}

std::string Latin1ToUtf8(std::string_view bytes)
{
    return ToUtf8Of(bytes, [](unsigned char byte) { return static_cast<char32_t>(byte); });
}

std::string WindowsWesternToUtf8(std::string_view bytes)
{
    return ToUtf8Of(bytes, WindowsWesternCharacter);
}

}  // namespace Sonvia::Helpers
