#include "helpers/XmlMarkupScanner.h"

namespace Sonvia::Helpers {
namespace {

bool StartsWith(std::string_view bytes, size_t at, std::string_view prefix)
{
    return bytes.substr(at, prefix.size()) == prefix;
}

bool IsXmlBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int HexValue(char c)
{
    return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

// The reference at bytes[at] == '&': one of the five predefined entities or a
// character reference to a character XML allows. Returns the index of its ';',
// or npos.
size_t CheckReference(std::string_view bytes, size_t at)
{
    for (std::string_view name : {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"}) {
        if (StartsWith(bytes, at, name))
            return at + name.size() - 1;
    }
    if (!StartsWith(bytes, at, "&#"))
        return std::string_view::npos;
    size_t i = at + 2;
    const bool hex = i < bytes.size() && bytes[i] == 'x';
    if (hex)
        ++i;
    const size_t firstDigit = i;
    unsigned long value = 0;
    for (; i < bytes.size() && (hex ? IsHexDigit(bytes[i]) : (bytes[i] >= '0' && bytes[i] <= '9')); ++i) {
        if (i - firstDigit >= 8)
            return std::string_view::npos;
        value = value * (hex ? 16 : 10) + static_cast<unsigned long>(hex ? HexValue(bytes[i]) : bytes[i] - '0');
    }
    if (i == firstDigit || i >= bytes.size() || bytes[i] != ';')
        return std::string_view::npos;
    if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return std::string_view::npos;
    return i;
}

// A tag's name: from `from` (after its "<" or "</") to a blank, '/' or '>'.
std::string_view TagName(std::string_view bytes, size_t from, size_t end)
{
    size_t stop = from;
    while (stop < end && !IsXmlBlank(bytes[stop]) && bytes[stop] != '/' && bytes[stop] != '>')
        ++stop;
    return bytes.substr(from, stop - from);
}

}  // namespace

bool XmlMarkupScanner::Check(std::string_view bytes, int maxDepth, std::string& reason, const Visitor& visit)
{
    constexpr size_t npos = std::string_view::npos;
    int depth = 0;
    bool rootSeen = false;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '&') {
            const size_t end = CheckReference(bytes, i);
            if (end == npos) {
                reason = "an unknown entity or a bad character reference";
                return false;
            }
            if (depth == 0) {
                reason = "text outside the root element";
                return false;
            }
            i = end;
            continue;
        }
        if (c != '<') {
            if (depth == 0 && !IsXmlBlank(c)) {
                reason = "text outside the root element";
                return false;
            }
            continue;
        }
        if (StartsWith(bytes, i, "<!--")) {
            const size_t end = bytes.find("-->", i + 4);
            if (end == npos) {
                reason = "a comment that is never closed";
                return false;
            }
            i = end + 2;
        } else if (StartsWith(bytes, i, "<![CDATA[")) {
            const size_t end = bytes.find("]]>", i + 9);
            if (end == npos || depth == 0) {
                reason = end == npos ? "a CDATA section that is never closed" : "text outside the root element";
                return false;
            }
            i = end + 2;
        } else if (StartsWith(bytes, i, "<?") || StartsWith(bytes, i, "<!")) {
            // Declarations, processing instructions and document types end at
            // the first '>', as TinyXML reads them.
            const size_t end = bytes.find('>', i + 2);
            if (end == npos) {
                reason = "a declaration that is never closed";
                return false;
            }
            i = end;
        } else if (StartsWith(bytes, i, "</")) {
            const size_t end = bytes.find('>', i + 2);
            if (depth == 0 || end == npos) {
                reason = depth == 0 ? "an end tag without a start tag" : "an end tag that is never closed";
                return false;
            }
            --depth;
            if (visit && !visit(Tag{Tag::Kind::End, TagName(bytes, i + 2, end), i, end + 1, depth}))
                return false;
            i = end;
        } else {
            // A start tag: up to the first '>' outside quoted attribute values.
            char quote = 0;
            size_t j = i + 1;
            for (; j < bytes.size(); ++j) {
                const char t = bytes[j];
                if (quote != 0) {
                    if (t == quote) {
                        quote = 0;
                    } else if (t == '&') {
                        const size_t end = CheckReference(bytes, j);
                        if (end == npos) {
                            reason = "an unknown entity or a bad character reference";
                            return false;
                        }
                        j = end;
                    } else if (t == '<') {
                        reason = "a '<' inside an attribute value";
                        return false;
                    }
                } else if (t == '"' || t == '\'') {
                    quote = t;
                } else if (t == '>' || t == '<') {
                    break;
                }
            }
            if (j >= bytes.size() || bytes[j] != '>') {
                reason = "a start tag that is never closed";
                return false;
            }
            if (depth == 0) {
                if (rootSeen) {
                    reason = "more than one root element";
                    return false;
                }
                rootSeen = true;
            }
            // An empty element is a level of its own for the parser too.
            if (depth + 1 > maxDepth) {
                reason = "elements nested deeper than " + std::to_string(maxDepth) + " levels";
                return false;
            }
            const bool empty = bytes[j - 1] == '/';
            if (visit && !visit(Tag{empty ? Tag::Kind::Empty : Tag::Kind::Start, TagName(bytes, i + 1, j), i, j + 1,
                                    depth}))
                return false;
            if (!empty)
                ++depth;
            i = j;
        }
    }
    if (depth != 0) {
        reason = "an element that is never closed";
        return false;
    }
    if (!rootSeen) {
        reason = "no element";
        return false;
    }
    return true;
}

}  // namespace Sonvia::Helpers
