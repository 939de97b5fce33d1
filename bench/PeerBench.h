#pragma once

#include "BenchContext.h"

// Side by side in one run: the room DSP core and the whole graph against
// OpenAL Soft's HRTF path rendering the same input with as many sources.
void RunPeerBench(const BenchContext& context);
