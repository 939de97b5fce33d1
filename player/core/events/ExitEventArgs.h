#pragma once

#include "events/EventArgs.h"

namespace Sonvia {

// Argument of the core's player-exit event.
class ExitEventArgs : public EventArgs {
public:
    // 0 when fired; a handler sets 1 to keep the program open, which counts
    // only while the close may be refused.
    int Cancel = 0;
    // False for a close that does not come from the user at the window (a
    // signal): nobody is asked, and the program ends whatever a handler says.
    // It may turn false while a handler waits on the user.
    bool Refusable = true;
};

}  // namespace Sonvia
