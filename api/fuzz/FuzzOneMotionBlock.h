#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace sonvia::api::fuzz {

// Connects the engine with the compiled-in graph from the module libraries
// beside the program, in a private folder, with a short song loaded; false
// when it cannot. Nothing more while it is connected.
bool PrepareEngine();
// Disconnects it (a later PrepareEngine connects again); also done at exit.
void FinishEngine();

// One motion block through the flat API: byte 0 picks the block (the
// listener's rotation, the listener's or a source's translation) and whether
// it is played, byte 1 the source, bytes 2 to 5 the count (any int, up to a
// million samples used), the rest the samples as floats (NaN and infinity
// included), repeated to the count. The block is loaded, read back, and
// played through the graph with motion playback on. Returns what was broken,
// empty when nothing.
std::string RunOneMotionBlock(const uint8_t* data, size_t size);

}  // namespace sonvia::api::fuzz
