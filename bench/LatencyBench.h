#pragma once

#include "BenchContext.h"

// Latencies while playing on the Null device at the real-time pace: Play to
// the first output block, Stop to every render thread joined, a queued
// parameter change to the room module's answer, and a seek to the first
// block counted from the new position.
void RunLatencyBench(const BenchContext& context);
