#pragma once

#include "BenchContext.h"

// Start-up: a fresh process from its start to its first played block (the
// engine, the compiled-in graph, the Null device, a 1 s WAV), CPU and wall
// time and the shared objects loaded by then.
void RunStartupBench(const BenchContext& context);

// The whole sonvia_play process rendering a WAV file to a WAV file, start-up
// included: audio seconds per CPU second and the kernel's share, beside the
// graph's own figures.
void AddWholeProcessFigure(const BenchContext& context);
