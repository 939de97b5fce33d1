#pragma once

#include <string>

namespace Sonvia::UI::Panels {

// A play time in milliseconds as the play bar shows it: minutes padded to
// two places with a blank (never capped), a colon, seconds with a leading
// zero. 65432 gives " 1:05", 7500000 gives "125:00".
std::wstring FormatTime(int milliseconds);

}  // namespace Sonvia::UI::Panels
