#pragma once

#include "api/IBase.h"

namespace Sonvia::API {

// Something with a start and a stop step: every panel, and through IService
// every service.
class IComponent : public IBase {
public:
    SONVIA_INTERFACE(IID_IComponent, IBase)
    virtual void Initialize() = 0;
    virtual void Close() = 0;
};

}  // namespace Sonvia::API
