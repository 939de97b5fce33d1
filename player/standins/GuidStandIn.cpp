/*
 * Makes GUID text from random bytes or takes it from a string, in both cases as lower case without
 * braces, so equal GUIDs have equal text.
 */
#include "GuidStandIn.h"

#include <cwctype>
#include <stdexcept>
#include <sys/random.h>

namespace Sonvia {
namespace Standins {

Guid Guid::Generate()
{
    unsigned char bytes[16];
    std::size_t filled = 0;
    // getrandom may deliver fewer bytes than asked for, so the loop requests the rest.
    while (filled < sizeof bytes) {
        const ssize_t got = getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (got < 0)
            throw std::runtime_error("no random bytes");
        filled += static_cast<std::size_t>(got);
    }
    // Marks version 4 and the standard variant: 0xff becomes 0x4f in byte 6 and 0xbf in byte 8.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);
    static const wchar_t digits[] = L"0123456789abcdef";
    Guid guid;
    for (int i = 0; i < 16; ++i) {
        // Dashes before these bytes land at text positions 8, 13, 18 and 23, where Parse expects
        // them.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            guid.text_ += L'-';
        guid.text_ += digits[bytes[i] >> 4];
        guid.text_ += digits[bytes[i] & 15];
    }
    return guid;
}

bool Guid::Parse(const std::wstring& text)
{
    // 8-4-4-4-12 hexadecimal digits, optionally in braces.
    std::wstring body = text;
    if (body.size() == 38 && body.front() == L'{' && body.back() == L'}')
        body = body.substr(1, 36);
    if (body.size() != 36)
        return false;
    for (std::size_t i = 0; i < body.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? body[i] != L'-' : !std::iswxdigit(body[i]))
            return false;
    }
    // Reached only when the whole text has passed, so a rejected one leaves the old value.
    text_.clear();
    for (const wchar_t c : body)
        text_ += static_cast<wchar_t>(std::towlower(c));
    return true;
}

}  // namespace Standins
}  // namespace Sonvia
