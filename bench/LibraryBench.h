#pragma once

#include "BenchContext.h"

// The media library: bulk AddSong inside one session and the library panel's
// query, each against the sqlite3 shell running the same statements.
void RunLibraryBench(const BenchContext& context);
