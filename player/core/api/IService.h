#pragma once

#include "api/IComponent.h"

namespace Sonvia::API {

// A service owned by the core: Initialize subscribes and starts, Close
// unsubscribes and stops; both may throw Sonvia::Exception.
class IService : public IComponent {
public:
    SONVIA_INTERFACE(IID_IService, IComponent)
    // Display name used in the core's log lines, e.g. "Library Manager".
    virtual const char* GetName() = 0;
};

}  // namespace Sonvia::API
