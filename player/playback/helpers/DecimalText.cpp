#include "helpers/DecimalText.h"

#include <cerrno>
#include <climits>
#include <cwchar>

namespace Sonvia::Services {

long ReadDecimal(const std::wstring& text)
{
    if (text.empty())
        return 0;
    const wchar_t first = text[0];
    // wcstol would also take leading blanks and a "0x"-free base of its own choosing.
    if (first != L'-' && first != L'+' && (first < L'0' || first > L'9'))
        return 0;
    errno = 0;
    wchar_t* end = nullptr;
    const long value = std::wcstol(text.c_str(), &end, 10);
    if (end != text.c_str() + text.size() || errno == ERANGE)
        return 0;
    return value;
}

}  // namespace Sonvia::Services
