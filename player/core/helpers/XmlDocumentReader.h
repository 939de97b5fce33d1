#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>

class TiXmlDocument;

namespace Sonvia::Helpers {

// Turns outside bytes into a TinyXML document, or refuses them whole with a
// reason: larger than the limit, in an encoding that is not read or with
// bytes that are not in its encoding (XmlTextEncoding: UTF-8, UTF-16 with its
// mark, US-ASCII, ISO-8859-1 and windows-1252 are read), not well formed
// (several roots, stray or missing end tags, unknown entities, text outside
// the root), or nested too deeply. Every reader of XML files and texts goes
// through it.
class XmlDocumentReader {
public:
    struct Limits {
        std::size_t maxBytes = 16u << 20;
        int maxDepth = 64;
        // Bytes that are not in the document's encoding become U+FFFD
        // instead of refusing it, for files written by hand or by other programs.
        bool replaceInvalidUtf8 = false;
    };

    // What a refusal was about: a document in an encoding that is not read
    // (it may be well-formed), or the document itself.
    enum class Refusal { Document, Encoding };

    // False, with the document in an unspecified state, when refused;
    // `refusal` (when given) then tells of what kind.
    static bool Parse(std::string_view bytes, TiXmlDocument& document, std::string& reason, const Limits& limits,
                      Refusal* refusal = nullptr);
    static bool Parse(std::string_view bytes, TiXmlDocument& document, std::string& reason)
    {
        return Parse(bytes, document, reason, Limits());
    }
    // Reads the stream to its end first (at most maxBytes).
    static bool Read(std::istream& in, TiXmlDocument& document, std::string& reason, const Limits& limits,
                     Refusal* refusal = nullptr);
    static bool Read(std::istream& in, TiXmlDocument& document, std::string& reason)
    {
        return Read(in, document, reason, Limits());
    }
};

}  // namespace Sonvia::Helpers
