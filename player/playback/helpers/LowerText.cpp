#include "helpers/LowerText.h"

#include <cwctype>
#include <locale.h>
#include <wctype.h>

namespace Sonvia::Services {
namespace {

// A UTF-8 character table of its own: the process may run in the "C" locale,
// whose table lower-cases ASCII only.
locale_t CharacterTable()
{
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

}  // namespace Sonvia::Services
