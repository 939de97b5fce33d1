/*
 * Writes a movie call as one XML string by walking the type letters and the arguments side by
 * side. The helpers append to the same string, so nothing is joined afterwards. The wide form is
 * the UTF-8 form decoded again, which gives both the same escaping and number format.
 */
#include "InvokeDocument.h"

#include "helpers/Utf8Text.h"

#include <charconv>
#include <cmath>

namespace Sonvia::UI::Controls {
namespace {

// The gap from D800 to DFFF is the surrogates, which are no characters on their own; FFFE and FFFF
// are out as well.
bool IsXmlCharacter(unsigned long code)
{
    return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
           (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

void AppendInteger(std::string& out, int value)
{
    // An int takes at most 11 characters with its sign, so the conversion cannot run out of room.
    char digits[16];
    const std::to_chars_result result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, result.ptr);
}

// Single precision, six decimals, a point whatever the locale; 0 for what is not finite.
void AppendFloat(std::string& out, double value)
{
    // Narrowed before printing, so the digits are those of the float: 16777217 is written as
    // 16777216.000000.
    float single = static_cast<float>(value);
    if (!std::isfinite(single))
        single = 0.0f;
    // Up to 39 integer digits, the point and six decimals.
    char digits[64];
    const std::to_chars_result result =
        std::to_chars(digits, digits + sizeof digits, static_cast<double>(single), std::chars_format::fixed, 6);
    out.append(digits, result.ptr);
}

// The text escaped for XML and encoded as UTF-8; characters XML cannot carry are left out.
void AppendText(std::string& out, const std::wstring& text)
{
    for (const wchar_t c : text) {
        const auto code = static_cast<unsigned long>(c);
        switch (code) {
        case '&':
            out += "&amp;";
            // Goes on with the loop's next character, past the encoding below, so an escaped
            // character is not written twice.
            continue;
        case '<':
            out += "&lt;";
            continue;
        case '>':
            out += "&gt;";
            continue;
        case '"':
            out += "&quot;";
            continue;
        default:
            break;
        }
        if (!IsXmlCharacter(code))
            continue;
        // One to four bytes by size. The euro sign, 0x20AC, takes the third branch: 0xE0 | 2, 0x80
        // | 2 and 0x80 | 0x2C give E2 82 AC.
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
}

// The function's name as UTF-8 (names are ASCII: no conversion for them).
void AppendName(std::string& out, const std::wstring& name)
{
    // Looks through the whole name before writing, so a name is either converted whole or copied
    // whole. It is not escaped, so it must hold none of XML's special characters.
    for (const wchar_t c : name) {
        if (static_cast<unsigned long>(c) >= 0x80) {
            out += Helpers::ToUtf8(name);
            return;
        }
    }
    for (const wchar_t c : name)
        out += static_cast<char>(c);
}

}  // namespace

std::string InvokeDocument::BuildUtf8(const std::wstring& name, const std::string& types,
                                      const InvokeArgument* arguments, size_t count)
{
    std::string document;
    // A first guess that saves regrowing; a long text simply makes the string grow.
    document.reserve(96 + name.size() + 40 * count);
    document += "<invoke name=\"";
    AppendName(document, name);
    document += "\"returntype=\"xml\"><arguments>";
    size_t next = 0;
    for (const char letter : types) {
        if (letter != 'i' && letter != 'f' && letter != 's')
            continue;
        if (next == count)
            break;
        // Advances for a known letter alone: types "ixs" with two arguments give the first to "i"
        // and the second to "s".
        const InvokeArgument& argument = arguments[next++];
        if (letter == 'i') {
            document += "<number>";
            // The letter decides, not the argument's own kind: a text under "i" comes out as 0, a
            // number under "s" as an empty string.
            AppendInteger(document, argument.AsInteger());
            document += "</number>";
        } else if (letter == 'f') {
            document += "<number>";
            AppendFloat(document, argument.AsNumber());
            document += "</number>";
        } else {
            document += "<string>";
            AppendText(document, argument.AsText());
            document += "</string>";
        }
    }
    document += "</arguments></invoke>";
    return document;
}

std::wstring InvokeDocument::Build(const std::wstring& name, const std::string& types,
                                   const std::vector<InvokeArgument>& arguments)
{
    return Helpers::FromUtf8(BuildUtf8(name, types, arguments));
}

}  // namespace Sonvia::UI::Controls
