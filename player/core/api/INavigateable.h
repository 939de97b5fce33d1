#pragma once

#include "api/IBase.h"

namespace Sonvia::API {

// The page history of a task's view (the web views): Back and Forward of the
// task bar step through it before they step through the tasks.
class INavigateable : public IBase {
public:
    SONVIA_INTERFACE(IID_INavigateable, IBase)

    virtual bool CanGoBack() = 0;
    virtual bool CanGoForward() = 0;
    virtual void GoBack() = 0;
    virtual void GoForward() = 0;
};

}  // namespace Sonvia::API
