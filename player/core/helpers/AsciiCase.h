#pragma once

#include <string>

namespace Sonvia::Helpers {

// The text with its ASCII capitals made small and everything else kept:
// schemes, hosts, extensions and other names compared without regard to
// case, whatever locale the program runs in.
std::string AsciiLowered(std::string text);
std::wstring AsciiLowered(std::wstring text);

}  // namespace Sonvia::Helpers
