#pragma once

#include <cstddef>
#include <functional>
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

    // Parse in steps, for a reader that parses a large document a piece at
    // a time (each piece made a document of its own) and looks at a stop
    // flag meanwhile. Read's first step: the stream's bytes, at most
    // maxBytes; false when refused, or (with an empty reason) once `stopped`,
    // asked between blocks, answers true.
    static bool ReadBytes(std::istream& in, std::string& bytes, std::string& reason, const Limits& limits,
                          const std::function<bool()>& stopped = {});
    // The bytes as UTF-8 text (`text`) within the limits, in an encoding
    // that is read and without a NUL; the markup is for XmlMarkupScanner to
    // check next.
    static bool DecodeText(std::string_view bytes, std::string& text, std::string& reason, const Limits& limits,
                           Refusal* refusal = nullptr);
    // The last step: TinyXML's parse of text whose markup passed the check
    // (or of a piece of it). False with TinyXML's reason and where it
    // stopped ("... at line 3, column 7", given to `place` first, which may
    // move it to where the piece lies in the whole), or "no element".
    static bool ParseChecked(const std::string& text, TiXmlDocument& document, std::string& reason,
                             const std::function<void(int& line, int& column)>& place = {});
    // Where TinyXML places an offset of a text it parses: the 1-based line
    // and column its errors tell (a tab moves to the next multiple of 4, a
    // character of several bytes is one column).
    static void PositionOf(std::string_view text, size_t offset, int& line, int& column);
};

}  // namespace Sonvia::Helpers
