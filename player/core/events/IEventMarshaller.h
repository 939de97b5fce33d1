#pragma once

#include "api/IEventArgs.h"
#include "api/IEventHandler.h"

namespace Sonvia {

// Runs event handlers on the GUI thread. The main window implements it and
// registers itself (EventDelivery::SetMarshaller). Not an IBase.
class IEventMarshaller {
public:
    virtual ~IEventMarshaller() {}
    // On the GUI thread: handler->Invoke(null, args) at once (an exception passes
    // to the caller). On any other thread: runs it on the GUI thread and blocks
    // until it has run; the calling thread is released whatever the handler does.
    virtual void Marshal(API::IEventHandler* handler, API::IEventArgs* args) = 0;
};

}  // namespace Sonvia
