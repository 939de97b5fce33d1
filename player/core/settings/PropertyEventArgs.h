#pragma once

#include "events/EventArgs.h"

namespace Sonvia {

// Argument of a settings collection's change event. On the "options"
// collection: 0 the options were loaded (read your section), 1 they are about
// to be saved (store your section).
class PropertyEventArgs : public EventArgs {
public:
    explicit PropertyEventArgs(int reason) : Reason(reason) {}

    int Reason;
};

}  // namespace Sonvia
