#pragma once

#include "BenchContext.h"

// The playlist manager on a generated library (100,000 songs; 10,000 with
// --short): start-up, a three-key sort, a filter keystroke, moving an entry to
// the end, a reload, Next and Previous through a shuffled, filtered playlist;
// SQLite doing the same jobs side by side in the same run; heap bytes per entry.
void RunPlaylistManagerBench(const BenchContext& context);
