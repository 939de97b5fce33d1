/*
 * Writes a text as an escaped literal, and reads arrays of strings back with a small hand-written
 * parser. Quote goes through its text character by character and needs no parser. ParseStrings
 * drives a Reader, whose one position moves forward through the input, so the order of its calls
 * is the grammar it accepts. The first thing that does not fit ends the parse with no list, even
 * when earlier items were read.
 */
#include "JsonText.h"

#include "helpers/Utf8Text.h"

namespace Sonvia::Web {
namespace {

void AppendUnit(std::string& out, unsigned unit)
{
    static const char* const digits = "0123456789abcdef";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4)
        out += digits[(unit >> shift) & 15];
}

// A forward-only cursor over text it does not own: the bytes behind the view must outlive it. The
// position never passes the end, which substr relies on, as it throws beyond that. After a failed
// Take or TakeWord only blanks are skipped and another token can be tried; a failed ReadString may
// stop inside the literal, so the parse has to end there.
class Reader {
public:
    explicit Reader(std::string_view text) : mText(text) {}

    void SkipBlanks()
    {
        while (mAt < mText.size() && (mText[mAt] == ' ' || mText[mAt] == '\t' || mText[mAt] == '\n' || mText[mAt] == '\r'))
            ++mAt;
    }
    bool Take(char c)
    {
        SkipBlanks();
        if (mAt < mText.size() && mText[mAt] == c) {
            ++mAt;
            return true;
        }
        return false;
    }
    // Compares a prefix only: "nullx" passes here, and the "x" then fails the caller's test for
    // "," or "]".
    bool TakeWord(std::string_view word)
    {
        SkipBlanks();
        if (mText.substr(mAt, word.size()) != word)
            return false;
        mAt += word.size();
        return true;
    }
    bool AtEnd()
    {
        SkipBlanks();
        return mAt == mText.size();
    }
    // Each digit moves the earlier ones up four bits: "00e9" runs through 0, 0, 0xE and 0xE9.
    bool ReadHex4(unsigned& value)
    {
        if (mAt + 4 > mText.size())
            return false;
        value = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = mText[mAt++];
            value <<= 4;
            if (c >= '0' && c <= '9')
                value |= static_cast<unsigned>(c - '0');
            else if (c >= 'a' && c <= 'f')
                value |= static_cast<unsigned>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                value |= static_cast<unsigned>(c - 'A' + 10);
            else
                return false;
        }
        return true;
    }
    // A string literal as UTF-8 bytes.
    bool ReadString(std::string& out)
    {
        if (!Take('"'))
            return false;
        while (mAt < mText.size()) {
            const char c = mText[mAt++];
            if (c == '"')
                return true;
            // JSON allows control characters in a string only as escapes, so a raw line break
            // fails the literal.
            if (static_cast<unsigned char>(c) < 0x20)
                return false;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (mAt >= mText.size())
                return false;
            const char escape = mText[mAt++];
            switch (escape) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                unsigned unit = 0;
                if (!ReadHex4(unit))
                    return false;
                unsigned code = unit;
                if (unit >= 0xD800 && unit < 0xDC00) {
                    unsigned low = 0;
                    if (mText.substr(mAt, 2) != "\\u")
                        return false;
                    mAt += 2;
                    if (!ReadHex4(low) || low < 0xDC00 || low >= 0xE000)
                        return false;
                    code = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                } else if (unit >= 0xDC00 && unit < 0xE000) {
                    return false;
                }
                // One wchar_t takes the whole code, which needs the 32-bit wchar_t of Linux for
                // codes above 0xFFFF.
                out += Helpers::ToUtf8(std::wstring(1, static_cast<wchar_t>(code)));
                break;
            }
            default:
                return false;
            }
        }
        return false;
    }

private:
    std::string_view mText;
    size_t mAt = 0;
};

}  // namespace

std::string JsonText::Quote(std::wstring_view text)
{
    std::string out = "\"";
    for (wchar_t wide : text) {
        const auto c = static_cast<unsigned long>(wide);
        if (c == '"') {
            out += "\\\"";
        } else if (c == '\\') {
            out += "\\\\";
        } else if (c >= 0x20 && c < 0x7F && c != '<' && c != '>' && c != '&') {
            out += static_cast<char>(c);
        } else if (c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) {
            // A lone surrogate or a value beyond Unicode is no character; the replacement
            // character U+FFFD takes its place.
            AppendUnit(out, 0xFFFD);
        } else if (c >= 0x10000) {
            // The reverse of the pairing in ReadString: 0x1F600 leaves v = 0xF600, whose upper
            // bits 0x3D give 0xD83D and whose low ten bits 0x200 give 0xDE00.
            const unsigned long v = c - 0x10000;
            AppendUnit(out, static_cast<unsigned>(0xD800 + (v >> 10)));
            AppendUnit(out, static_cast<unsigned>(0xDC00 + (v & 0x3FF)));
        } else {
            AppendUnit(out, static_cast<unsigned>(c));
        }
    }
    out += '"';
    return out;
}

std::optional<std::vector<std::wstring>> JsonText::ParseStrings(std::string_view json)
{
    Reader reader(json);
    std::vector<std::wstring> items;
    if (!reader.Take('['))
        return std::nullopt;
    if (!reader.Take(']')) {
        // After a comma another item must follow, so ["a",] is refused.
        do {
            std::string item;
            if (reader.TakeWord("null"))
                items.emplace_back();
            else if (reader.ReadString(item))
                items.push_back(Helpers::FromUtf8(item));
            else
                return std::nullopt;
        } while (reader.Take(','));
        if (!reader.Take(']'))
            return std::nullopt;
    }
    if (!reader.AtEnd())
        return std::nullopt;
    return items;
}

}  // namespace Sonvia::Web
