#pragma once

#include "api/IEventArgs.h"

namespace Sonvia::API {

// Argument of the engine service's state-change event.
class IStateChangeEventArgs : public IEventArgs {
public:
    SONVIA_INTERFACE(IID_IStateChangeEventArgs, IEventArgs)
    // 0 stopped, 1 playing, 2 paused.
    virtual int GetState() = 0;
};

}  // namespace Sonvia::API
