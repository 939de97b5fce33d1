/*
 * Converts text between byte strings, as UTF-8 or 7-bit ASCII, and wide strings, one character at
 * a time. Each direction only counts when it gets no destination, and otherwise fills it up to its
 * capacity. They differ on bad input: bytes to wide rejects the whole source, while wide to bytes
 * keeps what came before the bad character.
 */
#include "TextConversion.h"

#include "Utf8Sequence.h"

#include <cstring>
#include <cwchar>

namespace {

using sonvia::utf8::Decode;
using sonvia::utf8::Encode;

bool representable(unsigned int codePage, char32_t c)
{
    if (c >= 0xD800 && c <= 0xDFFF)
        return false;
    return codePage == CP_UTF8 ? c <= 0x10FFFF : c < 0x80;
}

}  // namespace

int MultiByteToWideChar(unsigned int codePage, unsigned int /*flags*/, const char* source, int sourceLength,
                        wchar_t* destination, int destinationBytes)
{
    if (source == nullptr)
        return 0;
    const int length = sourceLength < 0 ? static_cast<int>(std::strlen(source)) : sourceLength;
    const auto* bytes = reinterpret_cast<const unsigned char*>(source);

    // Validate the whole source first: an invalid source converts nothing.
    int count = 0;
    for (int i = 0; i < length;) {
        char32_t c;
        // Any code page other than CP_UTF8 is handled as 7-bit ASCII; 0 marks bytes that cannot be
        // converted.
        int used = codePage == CP_UTF8 ? Decode(bytes + i, length - i, c) : (bytes[i] < 0x80 ? (c = bytes[i], 1) : 0);
        if (used == 0)
            return 0;
        i += used;
        ++count;
    }
    if (destination == nullptr || destinationBytes <= 0)
        return count;

    // The capacity arrives in bytes: with 4-byte characters, 10 bytes hold 2 and the rest stays
    // unused.
    const int capacity = destinationBytes / static_cast<int>(sizeof(wchar_t));
    int written = 0;
    for (int i = 0; i < length && written < capacity;) {
        char32_t c = bytes[i];
        // The first pass has accepted every sequence, so Decode does not return 0 here and the
        // loop always advances.
        i += codePage == CP_UTF8 ? Decode(bytes + i, length - i, c) : 1;
        destination[written++] = static_cast<wchar_t>(c);
    }
    return written;
}

int WideCharToMultiByte(unsigned int codePage, unsigned int /*flags*/, const wchar_t* source, int sourceLength,
                        char* destination, int destinationBytes, const char* defaultChar, int* /*usedDefaultChar*/)
{
    if (source == nullptr)
        return 0;
    const int length = sourceLength < 0 ? static_cast<int>(std::wcslen(source)) : sourceLength;
    const bool counting = destination == nullptr || destinationBytes <= 0;

    int produced = 0;
    char encoded[4];
    for (int i = 0; i < length; ++i) {
        const auto c = static_cast<char32_t>(source[i]);
        int size;
        if (representable(codePage, c)) {
            size = codePage == CP_UTF8 ? Encode(c, encoded) : (encoded[0] = static_cast<char>(c), 1);
        } else if (defaultChar != nullptr && *defaultChar != '\0') {
            encoded[0] = *defaultChar;
            size = 1;
        } else {
            break;
        }
        if (!counting) {
            // A character goes in whole or not at all: with 1 byte written and room for 2, a
            // 2-byte character ends the loop.
            if (produced + size > destinationBytes)
                break;
            std::memcpy(destination + produced, encoded, static_cast<size_t>(size));
        }
        produced += size;
    }
    if (produced == 0)
        return 0;
    // A buffer filled exactly gets no NUL, yet the result still counts one.
    if (!counting && produced < destinationBytes)
        destination[produced] = '\0';
    return produced + 1;
}
