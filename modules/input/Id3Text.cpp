/*
 * Turns the raw bytes of ID3 text fields into wide strings, also where the bytes do not match the
 * encoding they are labelled with. Both entry points find the end of the text, pick a decoder and
 * cut the result to maxCharacters. DecodeId3Text goes by the encoding byte and lets the UTF-16 and
 * UTF-8 helpers correct it from the bytes, while DecodeId3v1Text has only the bytes to judge by.
 * Nothing is kept between calls.
 */
#include "Id3Text.h"

#include "TextConversions.h"

#include <vector>

namespace sonvia::input {

namespace {

constexpr wchar_t kReplacement = 0xFFFD;

std::wstring Latin1(const std::string& bytes)
{
    std::wstring text;
    text.reserve(bytes.size());
    for (unsigned char byte : bytes)
        text.push_back(static_cast<wchar_t>(byte));
    return text;
}

// Joins byte pairs from start on into 16-bit units; an odd byte at the end is dropped.
std::vector<unsigned> CodeUnits(const std::string& bytes, size_t start, bool bigEndian)
{
    std::vector<unsigned> units;
    for (size_t i = start; i + 1 < bytes.size(); i += 2) {
        const unsigned first = static_cast<unsigned char>(bytes[i]);
        const unsigned second = static_cast<unsigned char>(bytes[i + 1]);
        units.push_back(bigEndian ? (first << 8 | second) : (second << 8 | first));
    }
    return units;
}

size_t Latin1Units(const std::vector<unsigned>& units)
{
    size_t count = 0;
    // Counts units below 0x100, the measure by which Utf16 compares the two byte orders.
    for (unsigned unit : units)
        count += unit < 0x100;
    return count;
}

std::wstring FromUtf16(const std::vector<unsigned>& units)
{
    std::wstring text;
    for (size_t i = 0; i < units.size(); ++i) {
        const unsigned unit = units[i];
        // A surrogate pair becomes one character: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
        // 0x1F600. The second unit is consumed with it, and a surrogate without its partner
        // becomes the replacement character.
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] < 0xE000) {
            text.push_back(static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00)));
            ++i;
        } else if (unit >= 0xD800 && unit < 0xE000) {
            text.push_back(kReplacement);
        } else {
            text.push_back(static_cast<wchar_t>(unit));
        }
    }
    return text;
}

bool StartsWithByteOrderMark(const std::string& bytes, bool& bigEndian)
{
    if (bytes.size() < 2)
        return false;
    const unsigned char first = static_cast<unsigned char>(bytes[0]);
    const unsigned char second = static_cast<unsigned char>(bytes[1]);
    if (first == 0xFF && second == 0xFE)
        bigEndian = false;
    else if (first == 0xFE && second == 0xFF)
        bigEndian = true;
    else
        return false;
    return true;
}

std::wstring Utf16(const std::string& bytes, bool bigEndianWithoutMark)
{
    bool bigEndian = bigEndianWithoutMark;
    // A mark overrides the caller's byte order and is not part of the text.
    const size_t start = StartsWithByteOrderMark(bytes, bigEndian) ? 2 : 0;
    std::vector<unsigned> units = CodeUnits(bytes, start, bigEndian);
    // id3lib writes big-endian text behind a little-endian mark: text without
    // a Latin-1 character that is mostly Latin-1 the other way round was
    // written so.
    std::vector<unsigned> swapped = CodeUnits(bytes, start, !bigEndian);
    // For FF FE 00 41 00 42 the units read 4100 4200, none of them Latin-1, and swapped 0041 0042,
    // both Latin-1, so the swapped order wins. Empty text stays as it is, since 0 > 0 fails.
    if (Latin1Units(units) == 0 && 2 * Latin1Units(swapped) > swapped.size())
        units.swap(swapped);
    return FromUtf16(units);
}

std::wstring Utf8(std::string bytes)
{
    bool bigEndian = false;
    if (StartsWithByteOrderMark(bytes, bigEndian)) {
        // id3lib writes UTF-8 as byte pairs of UTF-16 code units behind a mark.
        std::string pairs;
        // High byte first: the unit C3A9 gives back the bytes C3 A9, which are the UTF-8 form of
        // U+00E9.
        for (unsigned unit : CodeUnits(bytes, 2, bigEndian)) {
            pairs.push_back(static_cast<char>(unit >> 8));
            pairs.push_back(static_cast<char>(unit & 0xFF));
        }
        bytes.swap(pairs);
    }
    const std::wstring text = Utf8ToUtf16(bytes.data(), static_cast<int>(bytes.size()));
    // Not UTF-8 after all: every byte stands for itself.
    return text.empty() && !bytes.empty() ? Latin1(bytes) : text;
}

// Steps in whole units, so zeros that belong to two neighbours do not end the text: in 41 00 00
// 01, little-endian U+0041 U+0100, the two middle zeros are no terminator.
std::string UpToNul(const std::string& bytes, size_t unitBytes)
{
    for (size_t i = 0; i + unitBytes <= bytes.size(); i += unitBytes) {
        bool nul = true;
        for (size_t k = 0; k < unitBytes; ++k)
            nul = nul && bytes[i + k] == 0;
        if (nul)
            return bytes.substr(0, i);
    }
    return bytes;
}

// How much of text is whole UTF-8: npos when a sequence is malformed (a
// stray continuation byte, an overlong form, a surrogate, beyond U+10FFFF),
// else where an unfinished sequence at the very end starts (the size when
// there is none). beyondAscii: a whole sequence of more than one byte came.
size_t WholeUtf8(const std::string& text, bool& beyondAscii)
{
    beyondAscii = false;
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        size_t length = 0;
        unsigned char low = 0x80;  // the bounds of the second byte
        unsigned char high = 0xBF;
        // C0 and C1 could only start overlong forms, so they count as malformed.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            // Only the second byte needs narrower bounds: after E0 a value below A0 would be
            // overlong, and after ED one above 9F would be a surrogate. F0 and F4 below are
            // bounded likewise, against overlong forms and values past U+10FFFF.
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return std::string::npos;
        }
        for (size_t k = 1; k < length; ++k) {
            // The bytes so far were valid but the text ends inside the sequence, so the caller
            // learns where to cut.
            if (i + k == text.size())
                return i;
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF))
                return std::string::npos;
        }
        beyondAscii = true;
        i += length;
    }
    return i;
}

}  // namespace

std::wstring DecodeId3v1Text(const std::string& bytes, size_t maxCharacters)
{
    // Text fields are 30 bytes, a comment beside a track number 28.
    constexpr size_t kFullField = 28;
    const std::string text = UpToNul(bytes, 1);
    bool beyondAscii = false;
    const size_t whole = WholeUtf8(text, beyondAscii);
    // An unfinished last character is accepted only where the field was full. With 30 bytes ending
    // in a lone C3, whole is 29 and that byte is dropped; a 10-byte text ending so is read as
    // Latin-1.
    const bool cutByTheField = whole == text.size() || text.size() >= kFullField;
    // The npos test is needed because cutByTheField is also true for malformed text of 28 bytes or
    // more. Plain ASCII takes the Latin-1 way with the same result.
    std::wstring decoded = whole != std::string::npos && cutByTheField && beyondAscii
                               ? Utf8ToUtf16(text.data(), static_cast<int>(whole))
                               : Latin1(text);
    if (decoded.size() > maxCharacters)
        decoded.erase(maxCharacters);
    return decoded;
}

std::wstring DecodeId3Text(int encoding, const std::string& bytes, size_t maxCharacters)
{
    std::wstring text;
    switch (encoding) {
    case 0: text = Latin1(UpToNul(bytes, 1)); break;
    // UTF-16 is searched for a two-byte NUL, as a single zero byte is half of every ASCII
    // character.
    case 1: text = Utf16(UpToNul(bytes, 2), false); break;
    case 2: text = Utf16(UpToNul(bytes, 2), true); break;
    case 3: text = Utf8(bytes); break;
    default: break;
    }
    // This ends the UTF-8 case, which was decoded uncut; the other encodings were already cut as
    // bytes.
    const size_t nul = text.find(L'\0');
    if (nul != std::wstring::npos)
        text.erase(nul);
    if (text.size() > maxCharacters)
        text.erase(maxCharacters);
    return text;
}

}  // namespace sonvia::input
