/*
 * Converts between wxString and UTF-8 byte strings by hand, code point by code point. One
 * direction feeds each character to a shared encoder; the other decodes a zero-terminated string
 * and checks each sequence itself. Neither direction fails: malformed input turns into U+FFFD and
 * the conversion goes on.
 */
#include "LibraryText.h"

namespace Sonvia::Services::LibraryText
{

namespace
{

void AppendUtf8(std::string& out, char32_t code)
{
    // Surrogates and values above 0x10FFFF have no UTF-8 form, so they are replaced before the
    // length is chosen; U+FFFD then takes the three-byte branch.
    if ((code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
        code = 0xFFFD;
    if (code < 0x80)
    {
        out += static_cast<char>(code);
    }
    else if (code < 0x800)
    {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
    else if (code < 0x10000)
    {
        // U+20AC, for example, gives E2, 82, AC: the top 4 bits, then two groups of 6.
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
    else
    {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

} // namespace

std::string ToUtf8(const wxString& text)
{
    std::string out;
    out.reserve(text.length());
    for (wxString::const_iterator it = text.begin(); it != text.end(); ++it)
        AppendUtf8(out, static_cast<char32_t>(static_cast<wxUniChar>(*it).GetValue()));
    return out;
}

wxString FromUtf8(const char* text)
{
    wxString out;
    if (!text)
        return out;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    while (*bytes)
    {
        unsigned char lead = *bytes;
        char32_t code;
        int extra;
        if (lead < 0x80)
        {
            code = lead;
            extra = 0;
        }
        else if (lead >= 0xC2 && lead <= 0xDF)
        {
            code = lead & 0x1F;
            extra = 1;
        }
        else if (lead >= 0xE0 && lead <= 0xEF)
        {
            code = lead & 0x0F;
            extra = 2;
        }
        else if (lead >= 0xF0 && lead <= 0xF4)
        {
            code = lead & 0x07;
            extra = 3;
        }
        else
        {
            // Bytes 80 to C1 and F5 upward cannot begin a character, so each becomes its own
            // U+FFFD.
            out += wxUniChar(0xFFFD);
            ++bytes;
            continue;
        }
        int used = 1;
        bool valid = true;
        for (; used <= extra; ++used)
        {
            unsigned char next = bytes[used];
            // The terminating zero also fails this test, so a sequence cut off at the end never
            // reads past it. The failing byte is not consumed: C3 41 gives U+FFFD and then "A".
            if ((next & 0xC0) != 0x80)
            {
                valid = false;
                break;
            }
            code = (code << 6) | (next & 0x3F);
        }
        if (valid)
        {
            // The smallest code each length may carry, indexed by the count of continuation bytes.
            // E0 80 80 decodes to 0, below 0x800, and so becomes a single U+FFFD for all three
            // bytes.
            const char32_t smallest[] = {0, 0x80, 0x800, 0x10000};
            if (code < smallest[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
                valid = false;
        }
        out += wxUniChar(valid ? code : 0xFFFD);
        bytes += valid ? used : (used > 1 ? used : 1);
    }
    return out;
}

} // namespace Sonvia::Services::LibraryText
