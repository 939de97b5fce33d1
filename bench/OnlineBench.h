#pragma once

#include "BenchContext.h"

// Usage events against the fake online service on 127.0.0.1: posting a
// document of 10,000 events (its size, the time to write it and to post it),
// and the longest wait of AddEvent on the recording thread while a post hangs.
void RunOnlineBench(const BenchContext& context);
