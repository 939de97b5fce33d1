#pragma once

#include "helpers/GuiThreadGuard.h"

namespace Sonvia::Net {

// The web client's name for the core's guard: transfers and reachability
// checks are the waits it was first made for.
using GuiThreadGuard = Helpers::GuiThreadGuard;

}  // namespace Sonvia::Net
