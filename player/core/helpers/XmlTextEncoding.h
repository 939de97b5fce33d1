#pragma once

#include <string>
#include <string_view>

namespace Sonvia::Helpers {

// The bytes of an XML document as UTF-8, read in the encoding XML gives
// them: a byte-order mark decides (UTF-8, or UTF-16 of either byte order);
// without one the encoding declaration does (UTF-8, US-ASCII, ISO-8859-1 or
// windows-1252, under their registered names and aliases, in any letter
// case); without a declaration the document is UTF-8. Any other encoding is
// refused by its name.
class XmlTextEncoding {
public:
    enum class Outcome {
        Read,
        // Bytes that are not in the document's encoding (a U+FFFD stands for
        // each in `utf8` when replaceBad).
        BadBytes,
        // An encoding that is not read.
        NotRead,
    };
    // `utf8` gets the text without its byte-order mark; `reason` tells
    // what is wrong unless Read. With replaceBad, bad bytes are read as
    // U+FFFD and the outcome is Read.
    static Outcome Decode(std::string_view bytes, bool replaceBad, std::string& utf8, std::string& reason);
};

}  // namespace Sonvia::Helpers
