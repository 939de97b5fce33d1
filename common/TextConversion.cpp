#include "TextConversion.h"

#include <cstring>
#include <cwchar>

namespace {

// Decodes one UTF-8 sequence strictly (no overlongs, no surrogates, at most
// U+10FFFF). Returns the bytes used, 0 for an invalid sequence.
int decodeUtf8(const unsigned char* p, int available, char32_t& out)
{
    const unsigned char lead = p[0];
    int length;
    char32_t value;
    if (lead < 0x80) {
        out = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        value = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        value = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        value = lead & 0x07;
    } else {
        return 0;
    }
    if (length > available)
        return 0;
    for (int i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (p[i] & 0x3F);
    }
    static const char32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < minimum[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    out = value;
    return length;
}

int encodeUtf8(char32_t c, char* out)
{
    if (c < 0x80) {
        out[0] = static_cast<char>(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = static_cast<char>(0xC0 | (c >> 6));
        out[1] = static_cast<char>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (c >> 12));
        out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (c >> 18));
    out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (c & 0x3F));
    return 4;
}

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
        int used = codePage == CP_UTF8 ? decodeUtf8(bytes + i, length - i, c) : (bytes[i] < 0x80 ? (c = bytes[i], 1) : 0);
        if (used == 0)
            return 0;
        i += used;
        ++count;
    }
    if (destination == nullptr || destinationBytes <= 0)
        return count;

    const int capacity = destinationBytes / static_cast<int>(sizeof(wchar_t));
    int written = 0;
    for (int i = 0; i < length && written < capacity;) {
        char32_t c = bytes[i];
        i += codePage == CP_UTF8 ? decodeUtf8(bytes + i, length - i, c) : 1;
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
            size = codePage == CP_UTF8 ? encodeUtf8(c, encoded) : (encoded[0] = static_cast<char>(c), 1);
        } else if (defaultChar != nullptr && *defaultChar != '\0') {
            encoded[0] = *defaultChar;
            size = 1;
        } else {
            break;
        }
        if (!counting) {
            if (produced + size > destinationBytes)
                break;
            std::memcpy(destination + produced, encoded, static_cast<size_t>(size));
        }
        produced += size;
    }
    if (produced == 0)
        return 0;
    if (!counting && produced < destinationBytes)
        destination[produced] = '\0';
    return produced + 1;
}
