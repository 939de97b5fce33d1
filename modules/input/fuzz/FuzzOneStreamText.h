#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace sonvia::input::fuzz {

// Any bytes as a station sends them: as a metadata text (its title), as
// header lines (the station's name and bit rate) and, decoded, as the
// stream's address for the logs. Returns what was broken, empty when nothing.
std::string RunOneStreamText(const uint8_t* data, size_t size);

}  // namespace sonvia::input::fuzz
