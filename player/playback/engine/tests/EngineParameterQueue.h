#pragma once

#include <functional>

namespace Sonvia::Testing {

// Lets `waitUntil` (which runs or waits for whatever the test needs) go on
// until the engine's parameter update thread has delivered everything queued
// before the call: a marker change comes back through a callback. False when
// waitUntil gave up first. Needs a running engine.
bool DrainEngineParameterQueue(const std::function<bool(const std::function<bool()>&)>& waitUntil);

}  // namespace Sonvia::Testing
