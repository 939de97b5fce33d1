#pragma once

#include "BenchContext.h"

// The soak run: many connect, load, play, seek, stop and disconnect cycles
// with random parameter changes between and during plays. Fails (non-zero)
// on a step that hangs (a watchdog ends the process), an unexpected error,
// or threads or open files left over; reports the resident size over the run.
int RunSoak(const BenchContext& context);
