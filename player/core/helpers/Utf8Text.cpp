#include "helpers/Utf8Text.h"

#include "Utf8Sequence.h"

namespace Sonvia::Helpers {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsScalarValue(char32_t c)
{
    return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

// Decodes one sequence at bytes[at]. Returns its length, 0 when invalid.
size_t DecodeOne(std::string_view bytes, size_t at, char32_t& out)
{
    const size_t left = bytes.size() - at;
    return static_cast<size_t>(sonvia::utf8::Decode(reinterpret_cast<const unsigned char*>(bytes.data() + at),
                                                    left < 4 ? static_cast<int>(left) : 4, out));
}

}  // namespace

void AppendUtf8(char32_t c, std::string& out)
{
    if (!IsScalarValue(c))
        c = kReplacement;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool TryToUtf8(std::wstring_view text, std::string& out)
{
    out.clear();
    out.reserve(text.size());
    for (wchar_t w : text) {
        const auto c = static_cast<char32_t>(w);
        if (!IsScalarValue(c))
            return false;
        AppendUtf8(c, out);
    }
    return true;
}

bool TryFromUtf8(std::string_view bytes, std::wstring& out)
{
    out.clear();
    out.reserve(bytes.size());
    for (size_t at = 0; at < bytes.size();) {
        char32_t c;
        const size_t used = DecodeOne(bytes, at, c);
        if (used == 0)
            return false;
        out += static_cast<wchar_t>(c);
        at += used;
    }
    return true;
}

bool IsValidUtf8(std::string_view bytes)
{
    for (size_t at = 0; at < bytes.size();) {
        char32_t c;
        const size_t used = DecodeOne(bytes, at, c);
        if (used == 0)
            return false;
        at += used;
    }
    return true;
}

std::string ToUtf8(std::wstring_view text)
{
    std::string out;
    out.reserve(text.size());
    for (wchar_t w : text) {
        const auto c = static_cast<char32_t>(w);
        AppendUtf8(c, out);
    }
    return out;
}

std::wstring FromUtf8(std::string_view bytes)
{
    std::wstring out;
    out.reserve(bytes.size());
    for (size_t at = 0; at < bytes.size();) {
        char32_t c;
        const size_t used = DecodeOne(bytes, at, c);
        out += static_cast<wchar_t>(used == 0 ? kReplacement : c);
        at += used == 0 ? 1 : used;
    }
    return out;
}

}  // namespace Sonvia::Helpers
