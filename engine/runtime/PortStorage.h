#pragma once

#include <memory>

// Zeroed sample storage for `blocks` blocks of channels x channel size
// floats. Null when the numbers are not positive, when a block would not
// fit an int (block sizes are ints everywhere) or when memory runs out.
std::unique_ptr<float[]> AllocateBlocks(int blocks, int channels, int channelSize);
