#pragma once

#include <string>

namespace Sonvia::UI::Panels {

// How the song list writes a stored value of a playlist-view column: bit
// rate "192 kbps", sample rate "44.100 kHz" (or "unknown"), size "5.0 MB",
// time " 3:35" (or "stream" for a negative length); any other column as
// stored.
std::wstring FormatCell(int columnId, const std::wstring& text);

// The number the leading decimal digits of the text give (an optional sign
// first); 0 when there are none. Values beyond the range of long are clamped.
long ReadLeadingNumber(const std::wstring& text);

}  // namespace Sonvia::UI::Panels
