#pragma once

#include "api/IBase.h"

namespace Sonvia::API {

// The core object as plug-ins see it.
class ICore : public IBase {
public:
    SONVIA_INTERFACE(IID_ICore, IBase)
    // The sub-object registered for the id, null when none. Id 40 yields a new
    // web client on every call, which the caller owns.
    virtual IBase* GetService(int id) = 0;
};

}  // namespace Sonvia::API
