#pragma once

#include "BenchContext.h"

// The import: a generated tree of tagged MP3 files imported into an empty
// library through the import manager with the engine reading the tags, then
// imported again unchanged; the longest wait of a GUI-thread library call
// meanwhile; and as floors, the engine's tag reading alone over the same
// files and the sqlite3 shell inserting the same rows.
void RunImportBench(const BenchContext& context);
