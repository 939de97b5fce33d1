#pragma once

#include "BenchContext.h"

// The room DSP core alone: CPU time per source and block, the most sources
// one core renders within the block period, and heap bytes per source.
void RunRoomBench(const BenchContext& context);
