#pragma once

#include <cstddef>

namespace Sonvia::Helpers {

// Copies a NUL-terminated UTF-8 text into a fixed field of `size` bytes,
// always terminated. A text too long for the field is cut at a character
// boundary, never inside a UTF-8 sequence. Null copies the empty text.
void CopyFixedText(char* field, std::size_t size, const char* text);

}  // namespace Sonvia::Helpers
