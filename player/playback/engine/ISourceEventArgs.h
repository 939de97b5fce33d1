#pragma once

#include "api/IEventArgs.h"

namespace Sonvia::API {

// Arguments of the engine service's source events.
class ISourceEventArgs : public IEventArgs {
public:
    SONVIA_INTERFACE(IID_ISourceEventArgs, IEventArgs)
    // The source's path as UTF-8, valid while the event runs.
    virtual const char* GetSourceName() = 0;
};

}  // namespace Sonvia::API
