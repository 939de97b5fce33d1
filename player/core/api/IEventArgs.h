#pragma once

#include "api/IBase.h"

namespace Sonvia::API {

// Arguments of an event. No operation of its own; concrete classes derive from
// Sonvia::EventArgs.
class IEventArgs : public IBase {
public:
    SONVIA_INTERFACE(IID_IEventArgs, IBase)
};

}  // namespace Sonvia::API
