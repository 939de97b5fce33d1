#pragma once

#include "api/IBase.h"

namespace Sonvia::API {

// A web client as plug-ins receive it from ICore::GetService(IID_IWebClient):
// a new quiet client per call, which the caller ends with Release. Its
// transfer operations are appended by the online services.
class IWebClient : public IBase {
public:
    SONVIA_INTERFACE(IID_IWebClient, IBase)
};

}  // namespace Sonvia::API
