#pragma once

#include "api/IBase.h"
#include "api/IEventArgs.h"

namespace Sonvia::API {

// One subscription: subscribers declare a small nested class per event that
// calls one operation of its owner.
class IEventHandler : public IBase {
public:
    SONVIA_INTERFACE(IID_IEventHandler, IBase)
    // sender is always null; args may be null. Answers 0; nobody looks at it.
    virtual int Invoke(IBase* sender, IEventArgs* args) = 0;
};

}  // namespace Sonvia::API
