#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace sonvia::bass::fuzz {

// Initialises BASS and loads the add-ons at these paths, unless that is done.
void prepare(const std::string& flacAddon, const std::string& aacAddon);

// Opens data as a memory stream and decodes it to the end, with seeks, checking
// the stream's promises on the way. Returns what was broken, empty when nothing.
std::string runOneInput(const uint8_t* data, size_t size);

} // namespace sonvia::bass::fuzz
