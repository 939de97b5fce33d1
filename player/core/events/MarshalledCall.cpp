#include "events/MarshalledCall.h"

#include "errors/Exception.h"
#include "events/EventDelivery.h"
#include "helpers/CoreLog.h"
#include "helpers/Utf8Text.h"

#include <exception>

namespace Sonvia {
namespace {

// Releases the waiting thread on every way out of Run.
class ReleaseOnExit {
public:
    explicit ReleaseOnExit(MarshalledCall& call) : mCall(call) {}
    ~ReleaseOnExit() { mCall.Cancel(); }

private:
    MarshalledCall& mCall;
};

void LogFailure(const std::wstring& reason)
{
    Helpers::CoreLog::LogError(L"An event handler failed on the GUI thread: " + reason);
}

}  // namespace

MarshalledCall::MarshalledCall(API::IEventHandler* handler, API::IEventArgs* args) : mHandler(handler), mArgs(args) {}

void MarshalledCall::Run()
{
    ReleaseOnExit release(*this);
    if (EventDelivery::IsExiting() || mHandler == nullptr)
        return;
    try {
        mHandler->Invoke(nullptr, mArgs);
    } catch (const Exception& error) {
        LogFailure(error.GetMessage());
    } catch (const std::exception& error) {
        LogFailure(Helpers::FromUtf8(error.what()));
    } catch (...) {
        LogFailure(L"unknown exception");
    }
}

void MarshalledCall::Cancel()
{
    Release();
}

void MarshalledCall::Wait()
{
    std::unique_lock<std::mutex> lock(mLock);
    mDone.wait(lock, [this] { return mReleased; });
}

void MarshalledCall::Release()
{
    // Notified under the lock: once the waiter sees the flag it may free this object.
    std::lock_guard<std::mutex> guard(mLock);
    mReleased = true;
    mDone.notify_all();
}

}  // namespace Sonvia
