#pragma once

// The largest audio buffer size: the decoder's ring block is 32768 frames,
// and no block of the graph may be larger.
constexpr int MAX_AUDIO_BUFFER_SIZE = 32768;

// Whether a size is a power of two from 1 to MAX_AUDIO_BUFFER_SIZE. Checked
// on the integer itself, so no rounding of a logarithm lets 2^k + 1 through.
bool IsValidAudioBufferSize(int size);
