/*
 * Carries a handler call from another thread to the GUI thread. Marshal enters a request from its
 * own stack in a numbered map, posts the number and waits; RunRequest takes the number out and
 * runs the request. Whoever removes a number from the map, under the lock, settles what becomes of
 * its request.
 */
#include "EventMarshaller.h"

#include "MarshalEvent.h"
#include "MarshalRequest.h"

#include "events/EventDelivery.h"

#include <wx/thread.h>

namespace Sonvia::UI {

EventMarshaller::EventMarshaller(wxEvtHandler* target) : mTarget(target), mGuiThread(std::this_thread::get_id()) {}

EventMarshaller::~EventMarshaller()
{
    Shutdown();
}

void EventMarshaller::SetGuiThread(std::thread::id id)
{
    std::lock_guard<std::mutex> guard(mLock);
    mGuiThread = id;
}

bool EventMarshaller::IsGuiThread() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return std::this_thread::get_id() == mGuiThread;
}

void EventMarshaller::Marshal(API::IEventHandler* handler, API::IEventArgs* args)
{
    if (IsGuiThread() || wxThread::IsMain()) {
        if (handler != nullptr)
            handler->Invoke(nullptr, args);
        return;
    }
    MarshalRequest request(handler, args);
    std::uint64_t number = 0;
    {
        std::lock_guard<std::mutex> guard(mLock);
        if (mShutDown || EventDelivery::IsExiting())
            return;
        number = ++mNextNumber;
        mPending[number] = &request;
        // Posted under the lock, so Shutdown on the GUI thread cannot slip in
        // between and let the window go while this post is on its way.
        auto* event = new wxCommandEvent(MarshalEventType, 0);
        event->SetInt(MarshalRequestValue);
        // The event carries the number, not the pointer: one that arrives after its request was
        // released or forgotten finds no entry, instead of a stack object that is gone.
        event->SetExtraLong(static_cast<long>(number));
        wxQueueEvent(mTarget, event);
    }
    // Forget succeeds only while the number is still in the map. Once RunRequest has taken it, the
    // request is in use and must not be given up.
    request.Wait([this, number] { return EventDelivery::IsExiting() && Forget(number); });
}

bool EventMarshaller::Forget(std::uint64_t number)
{
    std::lock_guard<std::mutex> guard(mLock);
    return mPending.erase(number) == 1;
}

void EventMarshaller::RunRequest(std::uint64_t number)
{
    MarshalRequest* request = nullptr;
    {
        std::lock_guard<std::mutex> guard(mLock);
        const auto found = mPending.find(number);
        if (found == mPending.end())
            return;
        request = found->second;
        mPending.erase(found);
    }
    // Run outside the lock: the handler may come back into Marshal or IsGuiThread, which lock the
    // same non-recursive mutex.
    request->Run();
}

void EventMarshaller::Shutdown()
{
    std::lock_guard<std::mutex> guard(mLock);
    mShutDown = true;
    for (const auto& [number, request] : mPending)
        request->Release();
    mPending.clear();
}

bool EventMarshaller::IsShutDown() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return mShutDown;
}

size_t EventMarshaller::GetPendingCount() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return mPending.size();
}

}  // namespace Sonvia::UI
