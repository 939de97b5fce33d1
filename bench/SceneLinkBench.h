#pragma once

#include "BenchContext.h"

// The scene movie's link on 127.0.0.1 against a test peer: calls per second
// out (an invoke document built and sent, as FlashControl::CallFunction does)
// and movie messages dispatched per second in (to the engine's group on the
// link thread, and to the GUI thread through the marshaller), each beside a
// raw loopback socket moving the same bytes the same way as the floor.
void RunSceneLinkBench(const BenchContext& context);
