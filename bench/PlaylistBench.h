#pragma once

#include "BenchContext.h"

// The playlist readers: ReadPlaylistFile of a large M3U, PLS and XSPF file,
// whole and for its first 500 entries (what the found-music scan reads);
// XSPF against Python's xml.etree reading the same file. Then the playlist
// manager (PlaylistManagerBench.h).
void RunPlaylistBench(const BenchContext& context);
