#pragma once

#include "BenchContext.h"

// A long motion entry of an Echoverse package loaded into the engine by the
// motion handler (the engine service on the Null device), and saved back:
// the peak resident size of each, and what the engine holds afterwards,
// against the bytes of the samples.
void RunMotionBench(const BenchContext& context);
