#pragma once

#include <wx/event.h>

#include <atomic>
#include <functional>
#include <memory>

namespace Sonvia::UI {

// Tells a window, on the GUI thread through its event queue, that the answer
// to whether the online service can be reached may have changed
// (Net::ServiceReachability): at each change, and once soon after it is made,
// for an answer that came in just before it listened. Nothing more reaches
// the window once the notice is gone. GUI thread only.
class ReachabilityNotice {
public:
    ReachabilityNotice(wxEvtHandler* owner, std::function<void()> changed);
    ~ReachabilityNotice();
    ReachabilityNotice(const ReachabilityNotice&) = delete;
    ReachabilityNotice& operator=(const ReachabilityNotice&) = delete;

private:
    int mListener = 0;
    std::shared_ptr<std::atomic<bool>> mAlive;
};

}  // namespace Sonvia::UI
