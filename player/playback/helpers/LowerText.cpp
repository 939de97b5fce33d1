/*
 * Lower-cases wide text character by character, and UTF-8 text by way of a shortcut: LowerUtf8
 * lets LowerAscii try the bytes first and widens the text only when a byte beyond ASCII turns up.
 */
#include "helpers/LowerText.h"

#include "helpers/Utf8Text.h"

#include <cwctype>
#include <locale.h>
#include <wctype.h>

namespace Sonvia::Services {
namespace {

// A UTF-8 character table of its own: the process may run in the "C" locale,
// whose table lower-cases ASCII only.
locale_t CharacterTable()
{
    // Made once, at the first call, and never freed. If it cannot be made it is null, and
    // LowerText falls back to the process's own locale.
    static const locale_t table = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return table;
}

}  // namespace

std::wstring LowerText(const std::wstring& text)
{
    std::wstring lower(text);
    const locale_t table = CharacterTable();
    for (wchar_t& c : lower) {
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
        else if (c >= 0x80)
            c = static_cast<wchar_t>(table != nullptr ? towlower_l(static_cast<wint_t>(c), table)
                                                      : std::towlower(static_cast<wint_t>(c)));
    }
    return lower;
}

bool LowerAscii(const char* text, std::string& out)
{
    // Cleared before the text is read, so the text must not lie in out's own buffer.
    out.clear();
    for (const char* c = text; *c != '\0'; ++c) {
        const unsigned char byte = static_cast<unsigned char>(*c);
        if (byte >= 0x80)
            return false;
        out.push_back(byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : static_cast<char>(byte));
    }
    return true;
}

void LowerUtf8(const char* text, std::string& out)
{
    if (!LowerAscii(text, out))
        out = Helpers::ToUtf8(LowerText(Helpers::FromUtf8(text)));
}

}  // namespace Sonvia::Services
