/*
 * Drops the part below a whole second before splitting, so 59999 gives " 0:59".
 */
#include "FormatTime.h"

#include <cwchar>

namespace Sonvia::UI::Panels {

std::wstring FormatTime(int milliseconds)
{
    const int seconds = milliseconds / 1000;
    wchar_t text[32];
    std::swprintf(text, sizeof text / sizeof text[0], L"%2d:%02d", seconds / 60, seconds % 60);
    return text;
}

}  // namespace Sonvia::UI::Panels
