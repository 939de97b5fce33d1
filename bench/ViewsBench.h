#pragma once

#include "BenchContext.h"

// The library view of the program on a generated library (100,000 songs;
// 10,000 with --short), in a child process under a private X server: time to
// the first paint, to sort by "Artist" and by "Album", to apply a filter and
// to clear it, heap bytes per row, and the longest stall of the GUI thread
// during each; beside them the sqlite3 shell running the same ORDER BY over
// the same file, as the floor.
void RunViewsBench(const BenchContext& context);
