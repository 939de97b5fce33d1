// A module library for engine tests. Compile definitions turn it into the
// broken variants the module scan must reject.
#include "IModuleBase.h"
#include "KdxApi.h"

#include <map>
#include <mutex>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

#include "TestProbe.h"

namespace {

// Guards the four variables below, which the module instances share with the TestProbe functions
// that a test calls.
std::mutex gProbeMutex;
std::vector<ProbeDelivery> gDeliveries;
// Entries outlive the module, so a result can be set before the module is created. A mid without
// an entry counts as 0.
std::map<int, int> gResults;        // mid -> UpdateParameter result
std::map<int, IParameter*> gGains;  // mid -> its own "Gain"
int gLiveModules = 0;

// Reports each parameter delivery to the probe and answers it with a result the test chose. The
// live count goes up in the constructor and down in the destructor, so a test can see whether
// instances were destroyed.
class TestModule : public IModuleBase, public IParameterUpdate {
public:
    explicit TestModule(int mid) : mMid(mid)
    {
        std::lock_guard<std::mutex> lock(gProbeMutex);
        ++gLiveModules;
    }
    ~TestModule() override
    {
        std::lock_guard<std::mutex> lock(gProbeMutex);
        --gLiveModules;
        // The pointer is withdrawn together with the module, so gGains does not keep an entry for
        // an instance that is gone.
        gGains.erase(mMid);
    }

    int Create() override
    {
#ifdef TEST_CREATE_FAILS
        KDX_Error(mMid, L"Test module refused to be created, MID=%d", mMid);
        return 1;
#else
        if (KDX_CreateParameter(mMid, L"Gain", 1.0f, this, mGain, true) != 0)
            return 1;
        KDX_CreateParameter(mMid, L"Label", std::wstring(L"none"), this, mLabel, true);
        KDX_GetParameter(mMid, 3, this, mShared);  // the engine's two-item gain control
        KDX_Log(mMid, 3, L"created %s with gain id %d", L"TestModule", mGain->GetParameterID());
        // Locked only after the KDX calls, so the mutex is not held while the engine runs.
        std::lock_guard<std::mutex> lock(gProbeMutex);
        gGains[mMid] = mGain;
        return 0;
#endif
    }
    int Destroy() override { return 0; }
    int InitializeRun() override { return 0; }
    int Run() override
    {
        std::lock_guard<std::mutex> lock(gProbeMutex);
        // A result of 99 makes Run throw an int instead of returning, which lets a test see how an
        // exception that is not a std::exception is handled.
        if (gResults[mMid] == 99)
            throw 42;
        return 0;
    }
    int ExitRun() override { return 0; }

    int UpdateParameter(int id) override
    {
        // An id that is neither Gain nor Label is taken to be the shared engine parameter.
        IParameter* parameter = id == mGain->GetParameterID() ? mGain : id == mLabel->GetParameterID() ? mLabel : mShared;
        // The value and the thread id are gathered before the lock is taken, so no call into the
        // parameter happens under gProbeMutex.
        ProbeDelivery delivery{mMid, id, parameter->GetChangedParameterIndex(), static_cast<long>(syscall(SYS_gettid)),
                               parameter->GetParameterValue(parameter->GetChangedParameterIndex())};
        std::lock_guard<std::mutex> lock(gProbeMutex);
        gDeliveries.push_back(delivery);
        return gResults[mMid];
    }

private:
    int mMid;
    IParameter* mGain = nullptr;
    IParameter* mLabel = nullptr;
    IParameter* mShared = nullptr;
};

}  // namespace

#ifndef TEST_NO_CHECKVERSION
// TEST_NO_CHECKVERSION leaves this entry point out of the library, while TEST_VERSION_FALSE keeps
// it but refuses the version. The two entry points below have similar switches for a missing
// function, an empty name and a null module.
SONVIA_MODULE_ENTRY bool CheckVersion()
{
#ifdef TEST_VERSION_FALSE
    return false;
#else
    return KDX_CheckVersion(1, 0);
#endif
}
#endif

#ifndef TEST_NO_REGISTER
SONVIA_MODULE_ENTRY const wchar_t* RegisterModule(SModuleFactoryInfo* info)
{
#ifdef TEST_EMPTY_NAME
    info->name = L"";
#else
    info->name = TEST_MODULE_NAME;
#endif
    info->description = L"Engine test module";
    info->date = L"01/01/26";
    return info->date;
}
#endif

#ifndef TEST_NO_CREATE
SONVIA_MODULE_ENTRY IModuleBase* CreateModule(int mid)
{
#ifdef TEST_CREATE_NULL
    (void)mid;
    return nullptr;
#else
    return new TestModule(mid);
#endif
}
#endif

SONVIA_MODULE_ENTRY std::vector<ProbeDelivery> TestProbe_TakeDeliveries()
{
    std::lock_guard<std::mutex> lock(gProbeMutex);
    std::vector<ProbeDelivery> taken;
    // The swap empties the shared list under the lock, so each delivery is handed out once.
    taken.swap(gDeliveries);
    return taken;
}

SONVIA_MODULE_ENTRY void TestProbe_SetResult(int mid, int result)
{
    std::lock_guard<std::mutex> lock(gProbeMutex);
    gResults[mid] = result;
}

// The mid must belong to a living module whose Create succeeded, because the pointer is used
// without a check. The lock is dropped before the value is set: a delivery made on this thread
// would enter UpdateParameter, which takes the same mutex.
SONVIA_MODULE_ENTRY void TestProbe_SetOwnGain(int mid, float value, bool notify)
{
    IParameter* gain;
    {
        std::lock_guard<std::mutex> lock(gProbeMutex);
        gain = gGains[mid];
    }
    gain->SetParameterValue(value, 0, notify, true);
}

SONVIA_MODULE_ENTRY int TestProbe_LiveModules()
{
    std::lock_guard<std::mutex> lock(gProbeMutex);
    return gLiveModules;
}
