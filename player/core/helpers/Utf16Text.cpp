#include "helpers/Utf16Text.h"

#include "helpers/Utf8Text.h"

namespace Sonvia::Helpers {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsHigh(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLow(char16_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

}  // namespace

ByteOrderMark ByteOrderMarkOf(std::string_view start, std::size_t& length)
{
    length = 0;
    if (start.substr(0, 3) == "\xEF\xBB\xBF") {
        length = 3;
        return ByteOrderMark::Utf8;
    }
    if (start.substr(0, 2) == "\xFF\xFE") {
        length = 2;
        return ByteOrderMark::Utf16Little;
    }
    if (start.substr(0, 2) == "\xFE\xFF") {
        length = 2;
        return ByteOrderMark::Utf16Big;
    }
    return ByteOrderMark::None;
}

bool Utf16Decoder::Put(char16_t unit, std::string& utf8)
{
    bool whole = true;
    if (mHigh != 0) {
        if (IsLow(unit)) {
            AppendUtf8(0x10000 + ((static_cast<char32_t>(mHigh) - 0xD800) << 10) + (unit - 0xDC00), utf8);
            mHigh = 0;
            return true;
        }
        AppendUtf8(kReplacement, utf8);
        mHigh = 0;
        whole = false;
    }
    if (IsHigh(unit)) {
        mHigh = unit;
        return whole;
    }
    if (IsLow(unit)) {
        AppendUtf8(kReplacement, utf8);
        return false;
    }
    AppendUtf8(unit, utf8);
    return whole;
}

bool Utf16Decoder::Finish(std::string& utf8)
{
    if (mHigh == 0)
        return true;
    AppendUtf8(kReplacement, utf8);
    mHigh = 0;
    return false;
}

bool Utf16ToUtf8(std::string_view bytes, bool bigEndian, std::string& utf8)
{
    utf8.clear();
    utf8.reserve(bytes.size() / 2 + bytes.size() / 8);
    Utf16Decoder decoder;
    bool whole = true;
    for (std::size_t at = 0; at + 1 < bytes.size(); at += 2) {
        const auto first = static_cast<unsigned char>(bytes[at]);
        const auto second = static_cast<unsigned char>(bytes[at + 1]);
        const auto unit = static_cast<char16_t>(bigEndian ? (first << 8) | second : (second << 8) | first);
        whole = decoder.Put(unit, utf8) && whole;
    }
    whole = decoder.Finish(utf8) && whole;
    if (bytes.size() % 2 != 0) {
        AppendUtf8(kReplacement, utf8);
        whole = false;
    }
    return whole;
}

}  // namespace Sonvia::Helpers
