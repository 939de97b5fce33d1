#pragma once

#include "BenchContext.h"

// The main window's play bar under a private X server (sonvia_playbar_probe):
// from a real click on Play to the engine playing and to the pause look, and
// the GUI-thread time of one engine time tick (UpdateTime and UpdateButtons).
void RunPlayBarBench(const BenchContext& context);
