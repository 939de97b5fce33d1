#pragma once

#include "api/IEventArgs.h"

namespace Sonvia {

// Base of every event-argument class. Arguments are built by the publisher,
// usually on its stack, and live until Fire returns; handlers only read them,
// except for fields meant for an answer.
class EventArgs : public API::IEventArgs {
public:
    SONVIA_RESERVED_SLOTS
};

}  // namespace Sonvia
