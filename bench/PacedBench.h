#pragma once

#include "BenchContext.h"

// Plays on the Null device at the real-time pace with one other core kept
// busy and counts the blocks that missed their period.
void RunPacedBench(const BenchContext& context);
