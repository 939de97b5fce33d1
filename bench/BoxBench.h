#pragma once

#include "BenchContext.h"

// The program's message box with a long text under a private X server
// (sonvia_box_probe, beside the benchmark) on a 1280 x 1024 display, for
// texts of 10,000 and 100,000 characters without blanks (an address), with
// blanks (words) and of emoji: the time to fit the text to the box (wrapped
// and shortened to the display, measured in the box's font), the time from
// making the box (text escaped, fitted and logged) to its being on the
// screen, and beside them the toolkit measuring the whole text once, as the
// floor of anything that measures every character as drawn.
void RunBoxBench(const BenchContext& context);
