#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace sonvia::input::fuzz {

// Reads the ID3 tags of a file holding these bytes (written to scratchFile)
// and looks every frame of the key table up in them raw. Whatever the bytes,
// this must neither crash nor hang nor touch memory it does not own.
void RunOneTagInput(const uint8_t* data, size_t size, const std::string& scratchFile);

}  // namespace sonvia::input::fuzz
