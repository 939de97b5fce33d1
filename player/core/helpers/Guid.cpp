#include "helpers/Guid.h"

#include <sys/random.h>

namespace Sonvia {
namespace {

const wchar_t kHex[] = L"0123456789abcdef";

int HexValue(wchar_t c)
{
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    return -1;
}

std::wstring TextOf(const std::array<uint8_t, 16>& bytes)
{
    std::wstring text;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text += L'-';
        text += kHex[bytes[i] >> 4];
        text += kHex[bytes[i] & 0x0F];
    }
    return text;
}

// The UUID of a canonical text (8-4-4-4-12 hexadecimal digits); false otherwise.
bool BytesOf(const std::wstring& text, std::array<uint8_t, 16>& bytes)
{
    if (text.size() != 36)
        return false;
    size_t at = 0;
    for (size_t i = 0; i < 16; ++i) {
        if (at == 8 || at == 13 || at == 18 || at == 23) {
            if (text[at] != L'-')
                return false;
            ++at;
        }
        const int high = HexValue(text[at]);
        const int low = HexValue(text[at + 1]);
        if (high < 0 || low < 0)
            return false;
        bytes[i] = static_cast<uint8_t>(high * 16 + low);
        at += 2;
    }
    return true;
}

void RandomBytes(uint8_t* out, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t got = getrandom(out + done, size - done, 0);
        if (got > 0)
            done += static_cast<size_t>(got);
    }
}

}  // namespace

void Guid::Generate()
{
    std::array<uint8_t, 16> bytes;
    RandomBytes(bytes.data(), bytes.size());
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    mBytes = bytes;
    mText = TextOf(bytes);
}

bool Guid::Parse(const wchar_t* text)
{
    const std::wstring given = text != nullptr ? text : L"";
    size_t hyphens = 0;
    for (wchar_t c : given)
        hyphens += c == L'-' ? 1 : 0;
    if (hyphens != 4)
        return false;
    std::array<uint8_t, 16> bytes{};
    if (!BytesOf(given, bytes))
        bytes.fill(0);
    mBytes = bytes;
    mText = given;
    for (wchar_t& c : mText) {
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
    }
    return true;
}

bool Guid::IsNull() const
{
    for (uint8_t b : mBytes) {
        if (b != 0)
            return false;
    }
    return true;
}

}  // namespace Sonvia
