#include "helpers/XmlMarkupScanner.h"

#include "helpers/XmlDocumentReader.h"

#include <algorithm>
#include <vector>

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

// TinyXML's rules follow, so that nothing it would refuse passes here: a
// reader that parses only part of a document must refuse what a parse of it
// whole refuses.

// TinyXML's blank: isspace in the C locale.
bool IsParserBlank(char c)
{
    return IsXmlBlank(c) || c == '\v' || c == '\f';
}

// Blanks and the byte-order marks TinyXML passes over between markup.
size_t SkipBlanks(std::string_view bytes, size_t at)
{
    while (at < bytes.size()) {
        if (IsParserBlank(bytes[at]))
            ++at;
        else if (StartsWith(bytes, at, "\xEF\xBB\xBF") || StartsWith(bytes, at, "\xEF\xBF\xBE") ||
                 StartsWith(bytes, at, "\xEF\xBF\xBF"))
            at += 3;
        else
            break;
    }
    return at;
}

bool IsNameStart(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 127 || (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || c == '_';
}

bool IsNameByte(char c)
{
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ':';
}

// A name at `at`; its end, or npos when none starts there.
size_t NameEnd(std::string_view bytes, size_t at)
{
    if (at >= bytes.size() || !IsNameStart(bytes[at]))
        return std::string_view::npos;
    while (at < bytes.size() && IsNameByte(bytes[at]))
        ++at;
    return at;
}

bool StartsWithIgnoringCase(std::string_view bytes, size_t at, std::string_view lowered)
{
    if (bytes.size() - std::min(at, bytes.size()) < lowered.size())
        return false;
    for (size_t i = 0; i < lowered.size(); ++i) {
        const char c = bytes[at + i];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != lowered[i])
            return false;
    }
    return true;
}

// An attribute at `at` (blanks before it passed over) as TinyXML reads it:
// a name, '=', and a value in quotes or, without them, up to a blank, '/' or
// '>'. Its end, or npos with the reason; `name` is its name.
size_t AttributeEnd(std::string_view bytes, size_t at, std::string_view& name, const char*& reason)
{
    constexpr size_t npos = std::string_view::npos;
    reason = "an attribute that cannot be read";
    at = SkipBlanks(bytes, at);
    const size_t nameEnd = NameEnd(bytes, at);
    if (nameEnd == npos)
        return npos;
    name = bytes.substr(at, nameEnd - at);
    at = SkipBlanks(bytes, nameEnd);
    if (at >= bytes.size() || bytes[at] != '=')
        return npos;
    at = SkipBlanks(bytes, at + 1);
    if (at >= bytes.size())
        return npos;
    const char quote = bytes[at];
    if (quote == '"' || quote == '\'') {
        for (++at; at < bytes.size() && bytes[at] != quote; ++at) {
            if (bytes[at] == '&') {
                at = CheckReference(bytes, at);
                if (at == npos) {
                    reason = "an unknown entity or a bad character reference";
                    return npos;
                }
            } else if (bytes[at] == '<') {
                reason = "a '<' inside an attribute value";
                return npos;
            }
        }
        return at < bytes.size() ? at + 1 : npos;
    }
    for (; at < bytes.size() && !IsParserBlank(bytes[at]) && bytes[at] != '/' && bytes[at] != '>'; ++at) {
        if (bytes[at] == '"' || bytes[at] == '\'')
            return npos;
    }
    return at;
}

// An XML declaration ("<?xml" in any letter case) at `at`, read as TinyXML
// reads one: its version, encoding and standalone pseudo-attributes must
// read as attributes, the rest is passed over. The index of its '>', or npos.
size_t DeclarationEnd(std::string_view bytes, size_t at)
{
    constexpr size_t npos = std::string_view::npos;
    at += 5;
    while (at < bytes.size()) {
        if (bytes[at] == '>')
            return at;
        at = SkipBlanks(bytes, at);
        if (StartsWithIgnoringCase(bytes, at, "version") || StartsWithIgnoringCase(bytes, at, "encoding") ||
            StartsWithIgnoringCase(bytes, at, "standalone")) {
            std::string_view name;
            const char* reason = nullptr;
            at = AttributeEnd(bytes, at, name, reason);
            if (at == npos)
                return npos;
        } else {
            while (at < bytes.size() && bytes[at] != '>' && !IsParserBlank(bytes[at]))
                ++at;
        }
    }
    return npos;
}

}  // namespace

bool XmlMarkupScanner::Check(std::string_view bytes, int maxDepth, std::string& reason, const Visitor& visit)
{
    constexpr size_t npos = std::string_view::npos;
    // The names of the open elements, each end tag to match its own.
    std::vector<std::string_view> open;
    std::vector<std::string_view> attributes;
    bool rootSeen = false;
    // Faults the parser finds are told where it finds them.
    const auto refuse = [&](const char* what, size_t at) {
        int line = 0;
        int column = 0;
        XmlDocumentReader::PositionOf(bytes, at, line, column);
        reason = std::string(what) + " at line " + std::to_string(line) + ", column " + std::to_string(column);
        return false;
    };
    for (size_t i = 0; i < bytes.size(); ++i) {
        const int depth = static_cast<int>(open.size());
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
        } else if (StartsWithIgnoringCase(bytes, i, "<?xml")) {
            const size_t end = DeclarationEnd(bytes, i);
            if (end == npos)
                return refuse("an XML declaration that cannot be read", i);
            i = end;
        } else if (StartsWith(bytes, i, "<?") || StartsWith(bytes, i, "<!")) {
            // Processing instructions and document types end at the first
            // '>', as TinyXML reads them.
            const size_t end = bytes.find('>', i + 2);
            if (end == npos) {
                reason = "a declaration that is never closed";
                return false;
            }
            i = end;
        } else if (StartsWith(bytes, i, "</")) {
            if (depth == 0) {
                reason = "an end tag without a start tag";
                return false;
            }
            // The open element's name, then blanks, then '>'.
            const std::string_view name = open.back();
            const size_t end = SkipBlanks(bytes, i + 2 + name.size());
            if (bytes.substr(i + 2, name.size()) != name || end >= bytes.size() || bytes[end] != '>') {
                if (bytes.find('>', i + 2) == npos) {
                    reason = "an end tag that is never closed";
                    return false;
                }
                return refuse("an end tag that does not match its start tag", i);
            }
            open.pop_back();
            if (visit && !visit(Tag{Tag::Kind::End, name, i, end + 1, depth - 1}))
                return false;
            i = end;
        } else {
            // A start tag: a name, attributes, then "/>" or '>'. TinyXML
            // passes over byte-order marks before the name.
            const size_t nameBegin = i + 1 < bytes.size() && IsNameStart(bytes[i + 1]) ? SkipBlanks(bytes, i + 1) : i + 1;
            const size_t nameEnd = NameEnd(bytes, nameBegin);
            if (nameEnd == npos)
                return refuse("a tag whose name cannot be read", i);
            attributes.clear();
            size_t j = nameEnd;
            for (;;) {
                j = SkipBlanks(bytes, j);
                if (j >= bytes.size() || bytes[j] == '>' || bytes[j] == '/')
                    break;
                std::string_view attribute;
                const char* why = nullptr;
                const size_t at = j;
                j = AttributeEnd(bytes, j, attribute, why);
                if (j == npos)
                    return refuse(why, at);
                attributes.push_back(attribute);
            }
            const bool empty = j < bytes.size() && bytes[j] == '/';
            if (empty)
                ++j;
            if (j >= bytes.size()) {
                reason = "a start tag that is never closed";
                return false;
            }
            if (bytes[j] != '>')
                return refuse("a '/' in a start tag that does not end it", j - 1);
            std::sort(attributes.begin(), attributes.end());
            if (std::adjacent_find(attributes.begin(), attributes.end()) != attributes.end())
                return refuse("an attribute given twice in one tag", i);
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
            const std::string_view name = bytes.substr(nameBegin, nameEnd - nameBegin);
            if (visit && !visit(Tag{empty ? Tag::Kind::Empty : Tag::Kind::Start, name, i, j + 1, depth}))
                return false;
            if (!empty)
                open.push_back(name);
            i = j;
        }
    }
    if (!open.empty()) {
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
