/*
 * Works out which encoding an XML document is written in and rewrites its text as UTF-8. Decode
 * weighs the evidence in a fixed order: a byte-order mark, the look of unmarked UTF-16, the name
 * in the XML declaration, and UTF-8 as the default. The first that applies settles the matter, so
 * the declaration of a marked document is not read. DeclaredName cuts the name out, EncodingNamed
 * maps it to a known encoding, and Utf8Text checks or repairs bytes that count as UTF-8. No state
 * is kept between calls.
 */
#include "helpers/XmlTextEncoding.h"

#include "helpers/AsciiCase.h"
#include "helpers/Utf16Text.h"
#include "helpers/Utf8Text.h"
#include "helpers/WesternText.h"

namespace Sonvia::Helpers {
namespace {

enum class Encoding { Utf8, Ascii, Latin1, Windows1252, Utf16, Other };

bool IsXmlBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool IsNameCharacter(char c)
{
    // Covers the punctuation that registered names use, such as the dot in "ansi_x3.4-1968" and
    // the colon in "iso_8859-1:1987".
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-' || c == ':';
}

Encoding EncodingNamed(const std::string& name)
{
    // Entries must be in lower case, since the argument is lowered before the comparison:
    // "ISO-8859-1" becomes "iso-8859-1" and finds Latin1, while "utf-32" finds nothing and gives
    // Other.
    static const struct {
        const char* name;
        Encoding encoding;
    } known[] = {
        {"utf-8", Encoding::Utf8},          {"utf8", Encoding::Utf8},
        {"us-ascii", Encoding::Ascii},      {"ascii", Encoding::Ascii},
        {"iso646-us", Encoding::Ascii},     {"ansi_x3.4-1968", Encoding::Ascii},
        {"iso-8859-1", Encoding::Latin1},   {"iso_8859-1", Encoding::Latin1},
        {"iso8859-1", Encoding::Latin1},    {"iso_8859-1:1987", Encoding::Latin1},
        {"iso-ir-100", Encoding::Latin1},   {"latin1", Encoding::Latin1},
        {"l1", Encoding::Latin1},           {"ibm819", Encoding::Latin1},
        {"cp819", Encoding::Latin1},        {"csisolatin1", Encoding::Latin1},
        {"windows-1252", Encoding::Windows1252}, {"cp1252", Encoding::Windows1252},
        {"utf-16", Encoding::Utf16},        {"utf-16le", Encoding::Utf16},
        {"utf-16be", Encoding::Utf16},
    };
    const std::string lowered = AsciiLowered(name);
    for (const auto& entry : known) {
        if (lowered == entry.name)
            return entry.encoding;
    }
    return Encoding::Other;
}

// UTF-16 written without its mark: the document starts with '<' as a
// 16-bit unit (a NUL byte beside it).
bool LooksLikeUtf16(std::string_view bytes)
{
    return bytes.size() >= 2 && ((bytes[0] == '<' && bytes[1] == '\0') || (bytes[0] == '\0' && bytes[1] == '<'));
}

// On bad bytes without replaceBad, utf8 stays as the caller left it; name only words the reason.
XmlTextEncoding::Outcome Utf8Text(std::string_view bytes, bool replaceBad, const char* name, std::string& utf8,
                                  std::string& reason)
{
    if (IsValidUtf8(bytes)) {
        utf8.assign(bytes);
        return XmlTextEncoding::Outcome::Read;
    }
    if (replaceBad) {
        // The trip through wide text and back leaves valid UTF-8, with U+FFFD where bytes could
        // not be decoded.
        utf8 = ToUtf8(FromUtf8(bytes));
        return XmlTextEncoding::Outcome::Read;
    }
    reason = std::string("not ") + name;
    return XmlTextEncoding::Outcome::BadBytes;
}

// The name the declaration at the start of `bytes` gives; empty without one.
std::string DeclaredName(std::string_view bytes)
{
    size_t at = 0;
    while (at < bytes.size() && IsXmlBlank(bytes[at]))
        ++at;
    // The size test comes before the look at the sixth character, which must be a blank so that
    // "<?xml-stylesheet" is not taken for the declaration.
    if (bytes.substr(at, 5) != "<?xml" || at + 5 >= bytes.size() || !IsXmlBlank(bytes[at + 5]))
        return std::string();
    const size_t end = bytes.find("?>", at);
    if (end == std::string_view::npos)
        return std::string();
    const std::string_view declaration = bytes.substr(at, end - at);
    // The declaration starts with "<?xml" and a blank, so a match lies at 6 or later and looking
    // at the character before it stays in range.
    size_t key = declaration.find("encoding");
    // The pseudo-attribute, not a value that holds the word.
    while (key != std::string_view::npos && !IsXmlBlank(declaration[key - 1]))
        key = declaration.find("encoding", key + 1);
    if (key == std::string_view::npos)
        return std::string();
    size_t i = key + 8;
    while (i < declaration.size() && IsXmlBlank(declaration[i]))
        ++i;
    if (i >= declaration.size() || declaration[i] != '=')
        return std::string();
    ++i;
    while (i < declaration.size() && IsXmlBlank(declaration[i]))
        ++i;
    if (i >= declaration.size() || (declaration[i] != '"' && declaration[i] != '\''))
        return std::string();
    const size_t close = declaration.find(declaration[i], i + 1);
    if (close == std::string_view::npos)
        return std::string();
    return std::string(declaration.substr(i + 1, close - i - 1));
}

}  // namespace

XmlTextEncoding::Outcome XmlTextEncoding::Decode(std::string_view bytes, bool replaceBad, std::string& utf8,
                                                 std::string& reason)
{
    utf8.clear();
    size_t markLength = 0;
    const ByteOrderMark mark = ByteOrderMarkOf(bytes, markLength);
    const std::string_view text = bytes.substr(markLength);
    if (mark == ByteOrderMark::Utf8)
        return Utf8Text(text, replaceBad, "UTF-8", utf8, reason);
    if (mark == ByteOrderMark::Utf16Little || mark == ByteOrderMark::Utf16Big) {
        if (Utf16ToUtf8(text, mark == ByteOrderMark::Utf16Big, utf8) || replaceBad)
            return Outcome::Read;
        reason = "not UTF-16";
        return Outcome::BadBytes;
    }
    // Must come before the fallback to UTF-8: a NUL is a valid UTF-8 byte, so ASCII text in 16-bit
    // units could pass that check. replaceBad makes no difference here.
    if (LooksLikeUtf16(text)) {
        reason = "UTF-16 without a byte-order mark";
        return Outcome::BadBytes;
    }

    const std::string name = DeclaredName(text);
    if (name.empty())
        return Utf8Text(text, replaceBad, "UTF-8", utf8, reason);
    // The name is not empty here, so name[0] exists. The limits on length and characters also keep
    // the reasons below short, since they quote the name.
    bool wellFormedName = name.size() <= 40 && ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
    for (const char c : name)
        wellFormedName = wellFormedName && IsNameCharacter(c);
    if (!wellFormedName) {
        reason = "an encoding declaration that names no encoding";
        return Outcome::BadBytes;
    }
    switch (EncodingNamed(name)) {
    case Encoding::Utf8:
        return Utf8Text(text, replaceBad, "UTF-8", utf8, reason);
    case Encoding::Ascii:
        // Read as UTF-8, of which it is a part: a file that declares less
        // than it holds still reads as it always did.
        return Utf8Text(text, replaceBad, "US-ASCII", utf8, reason);
    case Encoding::Latin1:
        utf8 = Latin1ToUtf8(text);
        return Outcome::Read;
    case Encoding::Windows1252:
        utf8 = WindowsWesternToUtf8(text);
        return Outcome::Read;
    case Encoding::Utf16:
        // The declaration was readable as single bytes, so the text cannot be UTF-16.
        reason = "declares " + name + " but is not written in it";
        return Outcome::BadBytes;
    case Encoding::Other:
        break;
    }
    reason = "the encoding \"" + name + "\", which is not read";
    return Outcome::NotRead;
}

}  // namespace Sonvia::Helpers
