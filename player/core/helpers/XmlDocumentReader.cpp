/*
 * Takes XML from a stream or from bytes to a TinyXML document in fixed steps: ReadBytes,
 * DecodeText, the markup check, then ParseChecked. Each step returns false with a reason, and the
 * later ones are then skipped. Read and Parse chain the steps, which can also be called singly for
 * a document parsed in pieces. PositionOf counts lines and columns the way TinyXML does, so that
 * positions from other checks agree with the parser's.
 */
#include "helpers/XmlDocumentReader.h"

#include "helpers/XmlMarkupScanner.h"
#include "helpers/XmlTextEncoding.h"

#include <algorithm>
#include <istream>
#include <tinyxml.h>

namespace Sonvia::Helpers {

bool XmlDocumentReader::DecodeText(std::string_view bytes, std::string& text, std::string& reason, const Limits& limits,
                                   Refusal* refusal)
{
    // Set ahead of the checks, so that only an encoding that is not read has to change it.
    if (refusal != nullptr)
        *refusal = Refusal::Document;
    const auto tooLarge = [&] {
        reason = "larger than " + std::to_string(limits.maxBytes) + " bytes";
        return false;
    };
    if (bytes.size() > limits.maxBytes)
        return tooLarge();
    switch (XmlTextEncoding::Decode(bytes, limits.replaceInvalidUtf8, text, reason)) {
    case XmlTextEncoding::Outcome::Read:
        break;
    case XmlTextEncoding::Outcome::NotRead:
        if (refusal != nullptr)
            *refusal = Refusal::Encoding;
        return false;
    case XmlTextEncoding::Outcome::BadBytes:
        return false;
    }
    // Text in an 8-bit code page grows as UTF-8.
    if (text.size() > limits.maxBytes)
        return tooLarge();
    // ParseChecked hands the text over as a C string, which would end at the NUL and silently drop
    // the rest.
    if (text.find('\0') != std::string::npos) {
        reason = "a NUL byte";
        return false;
    }
    return true;
}

bool XmlDocumentReader::ParseChecked(const std::string& text, TiXmlDocument& document, std::string& reason,
                                     const std::function<void(int& line, int& column)>& place)
{
    document.Clear();
    document.ClearError();
    // UTF-8 now, whatever the declaration says.
    document.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
    if (document.Error()) {
        int line = document.ErrorRow();
        int column = document.ErrorCol();
        if (place)
            place(line, column);
        reason = std::string(document.ErrorDesc()) + " at line " + std::to_string(line) + ", column " +
                 std::to_string(column);
        return false;
    }
    // Text holding only a comment, for example, parses without an error yet has no root.
    if (document.RootElement() == nullptr) {
        reason = "no element";
        return false;
    }
    return true;
}

void XmlDocumentReader::PositionOf(std::string_view text, size_t offset, int& line, int& column)
{
    constexpr int tab = 4;
    int row = 0;
    int col = 0;
    size_t at = 0;
    const size_t end = std::min(offset, text.size());
    while (at < end) {
        const auto c = static_cast<unsigned char>(text[at]);
        if (c == 0)
            break;
        if (c == '\r' || c == '\n') {
            ++row;
            col = 0;
            ++at;
            // "\r\n" and "\n\r" are one line end.
            if (at < text.size() && text[at] == (c == '\r' ? '\n' : '\r'))
                ++at;
        } else if (c == '\t') {
            ++at;
            col = (col / tab + 1) * tab;
        } else if (c == 0xEF && (text.substr(at, 3) == "\xEF\xBB\xBF" || text.substr(at, 3) == "\xEF\xBF\xBE" ||
                                 text.substr(at, 3) == "\xEF\xBF\xBF")) {
            // Marks of no width.
            at += 3;
        } else {
            // The lead byte tells the character's length: 0xC3 steps over two bytes. Stray
            // continuation bytes and values from 0xF5 step by one, so the loop moves on whatever
            // the text holds.
            at += c < 0xC0 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : c < 0xF5 ? 4 : 1;
            ++col;
        }
    }
    line = row + 1;
    column = col + 1;
}

bool XmlDocumentReader::Parse(std::string_view bytes, TiXmlDocument& document, std::string& reason,
                              const Limits& limits, Refusal* refusal)
{
    std::string text;
    if (!DecodeText(bytes, text, reason, limits, refusal))
        return false;
    // Runs before TinyXML because its parser recurses into nested elements: maxDepth has to be
    // enforced before it starts.
    if (!XmlMarkupScanner::Check(text, limits.maxDepth, reason))
        return false;
    return ParseChecked(text, document, reason);
}

bool XmlDocumentReader::ReadBytes(std::istream& in, std::string& bytes, std::string& reason, const Limits& limits,
                                  const std::function<bool()>& stopped)
{
    reason.clear();
    char chunk[16384];
    while (in.good()) {
        if (stopped && stopped())
            return false;
        in.read(chunk, sizeof chunk);
        // The last read usually comes up short and sets the fail bit, but gcount still tells how
        // much arrived. Bytes are appended, so whatever the caller's string held before counts
        // towards the limit.
        bytes.append(chunk, static_cast<size_t>(in.gcount()));
        if (bytes.size() > limits.maxBytes) {
            reason = "larger than " + std::to_string(limits.maxBytes) + " bytes";
            return false;
        }
    }
    // Reaching the end also stops the loop; only the bad bit marks a real read error.
    if (in.bad()) {
        reason = "the stream could not be read";
        return false;
    }
    return true;
}

bool XmlDocumentReader::Read(std::istream& in, TiXmlDocument& document, std::string& reason, const Limits& limits,
                             Refusal* refusal)
{
    // ReadBytes can fail before DecodeText gets to set this.
    if (refusal != nullptr)
        *refusal = Refusal::Document;
    std::string bytes;
    if (!ReadBytes(in, bytes, reason, limits))
        return false;
    return Parse(bytes, document, reason, limits, refusal);
}

}  // namespace Sonvia::Helpers
