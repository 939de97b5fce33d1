#pragma once

#include "BenchContext.h"

// A playlist file of 10,000 existing songs imported through the playlist
// manager with the engine service opening each song: the way it goes now
// (checked and written on a thread of its own, the benchmark's thread
// playing the GUI thread) beside the way it went before (read and written
// on the GUI thread, every statement committed alone, nothing opened),
// alternately, each into an empty library: the time until the playlist is
// there, and the longest stretch the GUI thread was held.
void RunListImportBench(const BenchContext& context);
