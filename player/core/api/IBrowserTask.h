#pragma once

#include "api/ITask.h"

#include <string>

class wxWindow;

namespace Sonvia::API {

// A task whose view is a web page (the "Web" task and the other browser
// tasks). Operations after ITask's, in this order.
class IBrowserTask : public ITask {
public:
    SONVIA_INTERFACE(IID_IBrowserTask, ITask)
    // The start address as UTF-8, valid until the next call.
    virtual const char* GetUrlUtf8() = 0;
    virtual void NavigateUtf8(const char* address) = 0;
    // Makes the task's view under the parent.
    virtual wxWindow* CreateView(wxWindow* parent) = 0;
    // The task whose view this one borrows when it has none of its own.
    virtual int GetHostTaskId() = 0;
    virtual bool UsesHostView() = 0;
    virtual std::wstring GetUrl() = 0;
    // Loads the address in the task's view; nothing while it has none.
    virtual void Navigate(const std::wstring& address) = 0;
    virtual bool ReservedFlag() = 0;
};

}  // namespace Sonvia::API
