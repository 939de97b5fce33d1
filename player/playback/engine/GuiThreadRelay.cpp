#include "engine/GuiThreadRelay.h"

#include "api/IEventHandler.h"
#include "events/EventDelivery.h"
#include "events/IEventMarshaller.h"

#include <chrono>
#include <exception>

namespace Sonvia::Services {
namespace {

// The work as the marshaller sees it: a handler that runs it unless the relay
// closed while the call waited for the GUI thread.
class RelayedCall : public API::IEventHandler {
public:
    RelayedCall(const GuiThreadRelay& relay, const std::function<void()>& work) : mRelay(relay), mWork(work) {}

    int Invoke(API::IBase*, API::IEventArgs*) override
    {
        if (mRelay.IsClosed())
            return 0;
        try {
            mWork();
            mRan = true;
        } catch (...) {
            mError = std::current_exception();
        }
        return 0;
    }

    bool Ran() const { return mRan; }
    std::exception_ptr Error() const { return mError; }

    SONVIA_RESERVED_SLOTS

private:
    const GuiThreadRelay& mRelay;
    const std::function<void()>& mWork;
    bool mRan = false;
    std::exception_ptr mError;
};

}  // namespace

bool GuiThreadRelay::Run(const std::function<void()>& work)
{
    // While the program exits nothing reaches a handler: nothing to wait for.
    if (EventDelivery::IsExiting())
        return false;
    {
        std::lock_guard<std::mutex> guard(mLock);
        if (mClosed)
            return false;
        ++mWaiting;
    }
    RelayedCall call(*this, work);
    if (IEventMarshaller* marshaller = EventDelivery::GetMarshaller())
        marshaller->Marshal(&call, nullptr);
    else
        call.Invoke(nullptr, nullptr);
    {
        std::lock_guard<std::mutex> guard(mLock);
        --mWaiting;
        mIdle.notify_all();
    }
    if (call.Error())
        std::rethrow_exception(call.Error());
    return call.Ran();
}

void GuiThreadRelay::Close(const std::function<void()>& runPending)
{
    std::unique_lock<std::mutex> lock(mLock);
    mClosed = true;
    while (mWaiting > 0) {
        // A caller may be about to hand its call over: run what is pending,
        // then look again shortly.
        lock.unlock();
        runPending();
        lock.lock();
        mIdle.wait_for(lock, std::chrono::milliseconds(2), [this] { return mWaiting == 0; });
    }
}

bool GuiThreadRelay::IsClosed() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return mClosed;
}

}  // namespace Sonvia::Services
