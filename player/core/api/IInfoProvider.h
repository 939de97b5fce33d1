#pragma once

#include "api/IPlugin.h"

namespace Sonvia::API {

// Makes and destroys info records for code that cannot construct the
// program's objects itself (plug-ins above all). The core hands it out under
// its id.
class IInfoProvider : public IBase {
public:
    SONVIA_INTERFACE(IID_IInfoProvider, IBase)
    // A new empty record of that kind; the caller owns it until DestroyInfo.
    virtual IPlugin* CreateInfo(int kind) = 0;
    // Deletes a record made by CreateInfo; null is ignored.
    virtual void DestroyInfo(IInfo* info) = 0;
};

}  // namespace Sonvia::API
