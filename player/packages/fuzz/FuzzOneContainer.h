#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Sonvia {
namespace IO {
namespace Fuzz {

// The first byte picks the way in: even, the rest is a package file (written
// to scratchFile and opened, cipher and all); odd, the rest is the archive
// itself, past the cipher. Every entry is then read, in turn through the raw,
// text and data readers, twice over with a rewind between. Whatever the
// bytes, this must neither crash nor hang nor touch memory it does not own.
void RunOneContainerInput(const uint8_t* data, size_t size, const std::string& scratchFile);

// Inputs that reach deep: a package and its archive with text, data and
// binary entries in folders (scratchFile is used to build them).
std::vector<std::string> ContainerSeeds(const std::string& scratchFile);

}  // namespace Fuzz
}  // namespace IO
}  // namespace Sonvia
