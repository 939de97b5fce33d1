#pragma once

#include "BenchContext.h"

// Real-time factor of the whole compiled-in graph (decoder, head tracker,
// room, reverb, tone, output to a file only) over sources, block sizes,
// rates, input formats and motion playback.
void RunGraphBench(const BenchContext& context);
