#pragma once

#include "BenchContext.h"

// Peak resident size of a process that renders one file through the whole
// graph, for 1 and 6 sources; each in a child process of its own, so one
// peak does not hide the other.
void RunMemoryBench(const BenchContext& context);

// The child's side: "<sources> <path>"; prints "baseline_kb N peak_kb M".
int RunMemoryChild(const std::string& arguments, std::FILE* display);
