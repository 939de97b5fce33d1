/*
 * Converts between bytes and hexadecimal text so that tests can state binary data readably,
 * throwing on malformed input rather than guessing.
 */
#include "HexBytes.h"

#include <stdexcept>

Bytes FromHex(const std::string& text)
{
    Bytes bytes;
    // -1 means that no first digit is waiting. For "1f" it becomes 1, then 1 * 16 + 15 gives the
    // byte 31.
    int high = -1;
    for (const char c : text) {
        // A space leaves a waiting digit as it is, so it may even split a pair.
        if (c == ' ')
            continue;
        int value;
        if (c >= '0' && c <= '9')
            value = c - '0';
        else if (c >= 'a' && c <= 'f')
            value = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            value = c - 'A' + 10;
        else
            throw std::invalid_argument("not hexadecimal");
        if (high < 0) {
            high = value;
        } else {
            bytes.push_back(static_cast<unsigned char>(high * 16 + value));
            high = -1;
        }
    }
    if (high >= 0)
        throw std::invalid_argument("odd number of digits");
    return bytes;
}

std::string ToHex(const unsigned char* data, std::size_t length)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < length; ++i) {
        // The high half comes first, so 0x0a gives "0a" with its leading zero.
        text += digits[data[i] >> 4];
        text += digits[data[i] & 15];
    }
    return text;
}

std::string ToHex(const Bytes& bytes)
{
    return ToHex(bytes.data(), bytes.size());
}
