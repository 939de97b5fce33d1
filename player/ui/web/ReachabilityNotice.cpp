#include "ReachabilityNotice.h"

#include "ServiceReachability.h"

namespace Sonvia::UI {

ReachabilityNotice::ReachabilityNotice(wxEvtHandler* owner, std::function<void()> changed)
    : mAlive(std::make_shared<std::atomic<bool>>(true))
{
    std::shared_ptr<std::atomic<bool>> alive = mAlive;
    // Heard on the thread that checked; the window only gets an event.
    const auto tell = [owner, alive, changed = std::move(changed)] {
        owner->CallAfter([alive, changed] {
            if (alive->load())
                changed();
        });
    };
    mListener = Net::ServiceReachability::AddListener([tell](Net::ServiceReachability::State) { tell(); });
    tell();
}

ReachabilityNotice::~ReachabilityNotice()
{
    // Waits for a call under way: after it, no event is posted to the owner.
    Net::ServiceReachability::RemoveListener(mListener);
    mAlive->store(false);
}

}  // namespace Sonvia::UI
