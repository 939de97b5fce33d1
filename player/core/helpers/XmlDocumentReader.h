#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>

class TiXmlDocument;

namespace Sonvia::Helpers {

// Turns outside bytes into a TinyXML document, or refuses them whole with a
// reason: larger than the limit, not UTF-8, not well formed (several roots,
// stray or missing end tags, unknown entities, text outside the root), or
// nested too deeply. Every reader of XML files and texts goes through it.
class XmlDocumentReader {
public:
    struct Limits {
        std::size_t maxBytes = 16u << 20;
        int maxDepth = 64;
        // Bytes that are not UTF-8 become U+FFFD instead of refusing the
        // document, for files written by hand or by other programs.
        bool replaceInvalidUtf8 = false;
    };

    // False, with the document in an unspecified state, when refused.
    static bool Parse(std::string_view bytes, TiXmlDocument& document, std::string& reason, const Limits& limits);
    static bool Parse(std::string_view bytes, TiXmlDocument& document, std::string& reason)
    {
        return Parse(bytes, document, reason, Limits());
    }
    // Reads the stream to its end first (at most maxBytes).
    static bool Read(std::istream& in, TiXmlDocument& document, std::string& reason, const Limits& limits);
    static bool Read(std::istream& in, TiXmlDocument& document, std::string& reason)
    {
        return Read(in, document, reason, Limits());
    }
};

}  // namespace Sonvia::Helpers
