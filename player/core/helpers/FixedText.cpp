#include "helpers/FixedText.h"

#include <cstring>

namespace Sonvia::Helpers {

void CopyFixedText(char* field, std::size_t size, const char* text)
{
    if (field == nullptr || size == 0)
        return;
    if (text == nullptr) {
        field[0] = '\0';
        return;
    }
    std::size_t length = strnlen(text, size);
    if (length >= size) {
        length = size - 1;
        // Back off over continuation bytes so a sequence is never split.
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
            --length;
    }
    std::memmove(field, text, length);
    field[length] = '\0';
}

}  // namespace Sonvia::Helpers
