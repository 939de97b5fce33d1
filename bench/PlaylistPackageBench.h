#pragma once

#include "BenchContext.h"

// A playlist of 20 songs of 5 MB each (2 songs of 1 MB with --short) exported
// as a playlist package and installed again through the playlist manager, each
// job in a child process of its own: time and peak resident size, against the
// package's size and the time `cp` takes to copy the same songs.
void RunPlaylistPackageBench(const BenchContext& context);
