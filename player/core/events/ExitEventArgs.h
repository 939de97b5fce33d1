#pragma once

#include "events/EventArgs.h"

namespace Sonvia {

// Argument of the core's player-exit event.
class ExitEventArgs : public EventArgs {
public:
    // 0 when fired; a handler sets 1 to keep the program open.
    int Cancel = 0;
};

}  // namespace Sonvia
