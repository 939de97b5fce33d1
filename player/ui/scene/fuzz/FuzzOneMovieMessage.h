#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Sonvia::UI::Controls::Fuzz {

// Any bytes as the scene movie might send them: cut into receives at points
// the first bytes choose, through the framer, each message through the
// name and argument split, and the whole text through both reply rules.
// Returns what was broken, empty when nothing.
std::string RunOneMovieMessage(const uint8_t* data, size_t size);

}  // namespace Sonvia::UI::Controls::Fuzz
