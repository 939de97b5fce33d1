#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace Sonvia::Helpers {

// What a text's byte-order mark says it is written in, and the mark's length
// in bytes (0 without one).
enum class ByteOrderMark { None, Utf8, Utf16Little, Utf16Big };
ByteOrderMark ByteOrderMarkOf(std::string_view start, std::size_t& length);

// UTF-16 code units to UTF-8, one unit at a time, so that a reader can
// convert as it goes: a pair of surrogates makes one character; a surrogate
// that is not part of a pair becomes U+FFFD and is told.
class Utf16Decoder {
public:
    // Appends what the unit completes; false when it showed a surrogate
    // without its partner.
    bool Put(char16_t unit, std::string& utf8);
    // At the end of the text: false when a first surrogate was left waiting.
    bool Finish(std::string& utf8);

private:
    char16_t mHigh = 0;
};

// A whole UTF-16 text (without its mark) as UTF-8; false when it has an odd
// number of bytes or a surrogate without its partner (U+FFFD stands for
// either in `utf8`).
bool Utf16ToUtf8(std::string_view bytes, bool bigEndian, std::string& utf8);

}  // namespace Sonvia::Helpers
