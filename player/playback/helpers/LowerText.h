#pragma once

#include <string>

namespace Sonvia::Services {

// The text lower-cased character by character (Unicode's simple mappings),
// whatever locale the program runs in: search and sort compare these.
std::wstring LowerText(const std::wstring& text);

}  // namespace Sonvia::Services
