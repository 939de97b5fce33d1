#pragma once

#include "events/IEventMarshaller.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <thread>

class wxEvtHandler;

namespace Sonvia::UI {

class MarshalRequest;

// Runs event handlers on the GUI thread for the main window. A call from the
// GUI thread runs at once; a call from any other thread is posted to the
// window as a request (MarshalEventType, value 102) and the caller blocks
// until the window has run it. Requests run one at a time, in posting order.
//
// Shutdown cannot hang: the marshaller keeps its outstanding requests, and
// Shutdown (the window closing) releases them without running them and
// refuses new ones; a waiting thread also gives up its request once the
// core is exiting and the window has not taken it yet. Nothing is posted
// after Shutdown, so nothing reaches a destroyed window.
class EventMarshaller : public IEventMarshaller {
public:
    // `target` receives the requests; it must outlive the marshaller or call
    // Shutdown before it goes.
    explicit EventMarshaller(wxEvtHandler* target);
    ~EventMarshaller() override;

    // The GUI thread (the one that made the window).
    void SetGuiThread(std::thread::id id);
    bool IsGuiThread() const;

    void Marshal(API::IEventHandler* handler, API::IEventArgs* args) override;

    // GUI thread: runs the request posted under this number, if it is still
    // waiting; the handler's exception, if any, passes to the caller.
    void RunRequest(std::uint64_t number);
    // Releases every waiting request and refuses new ones.
    void Shutdown();
    bool IsShutDown() const;
    // Requests posted and not yet run or released.
    size_t GetPendingCount() const;

private:
    bool Forget(std::uint64_t number);

    wxEvtHandler* mTarget;
    std::thread::id mGuiThread;
    mutable std::mutex mLock;
    std::map<std::uint64_t, MarshalRequest*> mPending;
    std::uint64_t mNextNumber = 0;
    bool mShutDown = false;
};

}  // namespace Sonvia::UI
