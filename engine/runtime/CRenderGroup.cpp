#include "CRenderGroup.h"

#include "CDirector.h"
#include "CModuleManager.h"
#include "CPortManager.h"
#include "CRenderManager.h"
#include "KovaErrors.h"
#include "KovaLog.h"
#include "KovaThread.h"
#include "PortEventArgs.h"

#include <algorithm>
#include <chrono>
#include <sched.h>

namespace {
CPortManager* ports()
{
    return CDirector::GetInstance()->GetPortManager();
}

// Groups that hand blocks to one another as fast as they render wait a few
// microseconds for each other; sleeping and being woken costs the kernel
// more than that. Spinning stops after the longest wait worth it and shrinks
// toward the shortest while the waits are longer (a real-time device).
constexpr long long kLongestSpin = 200000;  // ns
constexpr long long kShortestSpin = 1000;  // ns

long long Now()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void Relax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}
}  // namespace

CRenderGroup::CRenderGroup(CRenderManager* manager, int id, int priority)
    : mId(id), mRenderManager(manager), mPriority(priority), mSpinNanoseconds(kLongestSpin)
{
    mInitMutex.reset(kova::thread::CreateMutex());
    mRenderMutex.reset(kova::thread::CreateMutex());
    mInitCondition.reset(kova::thread::CreateCondition(mInitMutex.get()));
    mRenderCondition.reset(kova::thread::CreateCondition(mRenderMutex.get()));
}

CRenderGroup::~CRenderGroup()
{
    // Conditions go before the mutexes they are bound to.
    mInitCondition.reset();
    mRenderCondition.reset();
}

void CRenderGroup::RecomputePorts()
{
    if (CPortManager* manager = ports()) {
        manager->GetExclusivePorts(mModuleIds, mInputPorts, mOutputPorts);
        manager->GetModuleOrder(mModuleIds);
    }
}

void CRenderGroup::AddModule(int mid)
{
    if (HasModule(mid))
        return;
    mModuleIds.push_back(mid);
    RecomputePorts();
}

void CRenderGroup::RemoveModule(int mid)
{
    auto found = std::find(mModuleIds.begin(), mModuleIds.end(), mid);
    if (found == mModuleIds.end())
        return;
    mModuleIds.erase(found);
    RecomputePorts();
}

bool CRenderGroup::HasModule(int mid) const
{
    return std::find(mModuleIds.begin(), mModuleIds.end(), mid) != mModuleIds.end();
}

bool CRenderGroup::Start()
{
    CModuleManager* modules = CDirector::GetInstance()->GetModuleManager();
    mModules.clear();
    for (int mid : mModuleIds) {
        CModuleProxy* proxy = modules != nullptr ? modules->GetModule(mid) : nullptr;
        if (proxy == nullptr) {
            kova::log::Error(L"Render group " + std::to_wstring(mId) + L" names a module that does not exist, MID=" +
                             std::to_wstring(mid));
            mModules.clear();
            return false;
        }
        mModules.push_back(proxy);
    }
    mInitMutex->Lock();
    mInitReleased = false;
    mInitMutex->Unlock();
    mRenderMutex->Lock();
    mRenderReleased = false;
    mRenderMutex->Unlock();
    CPortManager* manager = ports();
    mStateHandler.owner = this;
    mInitHandler.owner = this;
    for (int pid : mInputPorts) {
        mInputStates[pid] = PORT_NOT_READY;
        if (CPortProxy* port = manager->GetPort(pid)) {
            port->mPortStateUpdate.AddHandler(&mStateHandler);
            port->mPortInitialized.AddHandler(&mInitHandler);
        }
        mRenderFlag = 0;
        mInitializeFlag = 0;
        mInitCount = 0;
    }
    for (int pid : mOutputPorts) {
        mOutputStates[pid] = PORT_READY;
        ++mReadyOutputs;
        if (CPortProxy* port = manager->GetPort(pid))
            port->mPortStateUpdate.AddHandler(&mStateHandler);
    }
    return true;
}

void CRenderGroup::Stop()
{
    mModules.clear();
    if (CPortManager* manager = ports()) {
        for (int pid : mInputPorts) {
            if (CPortProxy* port = manager->GetPort(pid)) {
                port->mPortStateUpdate.RemoveHandler(&mStateHandler);
                port->mPortInitialized.RemoveHandler(&mInitHandler);
            }
        }
        for (int pid : mOutputPorts) {
            if (CPortProxy* port = manager->GetPort(pid))
                port->mPortStateUpdate.RemoveHandler(&mStateHandler);
        }
    }
    mInitMutex->Lock();
    mInitCount = 0;
    mInitializeFlag = 1;
    mInitMutex->Unlock();
    mRenderMutex->Lock();
    mReadyInputs = 0;
    mReadyOutputs = 0;
    mRenderFlag = 1;
    mRenderMutex->Unlock();
}

template <typename Call>
int CRenderGroup::Pass(Call call, const wchar_t* message)
{
    for (CModuleProxy* module : mModules) {
        if (call(module) != 0)
            throw kova::error::general(message + std::to_wstring(module->GetMID()));
    }
    return 0;
}

int CRenderGroup::Initialize()
{
    return Pass([](CModuleProxy* m) { return m->InitializeRun(); }, L"Module returned an error while initializing, MID=");
}

int CRenderGroup::Run()
{
    return Pass([](CModuleProxy* m) { return m->Run(); }, L"Module returned an error while running, MID=");
}

int CRenderGroup::Exit()
{
    return Pass([](CModuleProxy* m) { return m->ExitRun(); }, L"Module returned an error while exiting, MID=");
}

void CRenderGroup::SetInitializeState(bool state)
{
    mInitMutex->Lock();
    mInitializeFlag = state ? 1 : 0;
    if (state)
        mInitCondition->Broadcast();
    mInitMutex->Unlock();
}

void CRenderGroup::SetRenderState(bool state)
{
    mRenderMutex->Lock();
    mRenderFlag = state ? 1 : 0;
    if (state)
        mRenderCondition->Broadcast();
    mRenderMutex->Unlock();
}

void CRenderGroup::ReleaseForStop()
{
    mInitMutex->Lock();
    mInitReleased = true;
    mInitializeFlag = 1;
    mInitCondition->Broadcast();
    mInitMutex->Unlock();
    mRenderMutex->Lock();
    mRenderReleased = true;
    mRenderFlag = 1;
    mRenderCondition->Broadcast();
    mRenderMutex->Unlock();
}

bool CRenderGroup::WaitToInitialize()
{
    mInitMutex->Lock();
    if (mInitializeFlag != 1 && !mInitReleased) {
        kova::log::Trace(L"group " + std::to_wstring(mId) + L" WAITING to INITIALIZE\n");
        while (mInitializeFlag != 1 && !mInitReleased)
            mInitCondition->Wait();
    }
    // A stop may have come first: the group still starts and ends its run
    // when its inputs did theirs (a group without inputs always does), so
    // that what its modules took on before the play (a stream opened by its
    // load) is let go at the end of every play, however soon the stop came.
    const bool inputsStarted = mInitCount == static_cast<int>(mInputPorts.size());
    mInitMutex->Unlock();
    return inputsStarted;
}

bool CRenderGroup::ReadyToRender() const
{
    return mRenderFlag.load(std::memory_order_acquire) == 1 || mRenderReleased.load(std::memory_order_acquire);
}

bool CRenderGroup::SpinUntilReady()
{
    const long long start = Now();
    for (unsigned round = 1;; ++round) {
        if (ReadyToRender())
            return true;
        Relax();
        if (round % 16 != 0)
            continue;
        if (Now() - start > mSpinNanoseconds)
            return false;
        // The group this one waits for may share the processor.
        if (round % 256 == 0)
            sched_yield();
    }
}

bool CRenderGroup::WaitToRender()
{
    if (!ReadyToRender()) {
        const long long start = Now();
        if (SpinUntilReady()) {
            mSpinNanoseconds = std::min(2 * mSpinNanoseconds, kLongestSpin);
        } else {
            // A port event from a group finishing its last block may clear the
            // flag again after a stop released it; the release flag stays.
            mRenderMutex->Lock();
            while (!ReadyToRender())
                mRenderCondition->Wait();
            mRenderMutex->Unlock();
            // Woken soon after the spin gave up: a longer spin would have done.
            const bool shortWait = Now() - start <= kLongestSpin;
            mSpinNanoseconds = shortWait ? std::min(2 * mSpinNanoseconds, kLongestSpin)
                                         : std::max(mSpinNanoseconds / 4, kShortestSpin);
        }
    }
    // The flag is stored after the port states it stands for, and read with
    // acquire: this block sees what made the group ready.
    return CRenderManager::GetRenderState() != RENDER_STATE_STOPPED;
}

void CRenderGroup::OnPortInitialized(IEventArgs* args)
{
    auto* portArgs = static_cast<PortEventArgs*>(args);
    if (std::find(mInputPorts.begin(), mInputPorts.end(), portArgs->mPID) == mInputPorts.end())
        return;
    const int total = static_cast<int>(mInputPorts.size());
    mInitMutex->Lock();
    ++mInitCount;
    const int count = mInitCount;
    const bool release = count == total && mInitializeFlag == 0;
    if (release) {
        mInitializeFlag = 1;
        mInitCondition->Signal();
    }
    mInitMutex->Unlock();
    if (kova::log::Passes(0, 1)) {
        kova::log::Trace(L"port " + std::to_wstring(portArgs->mPID) + L" has initialized, render group " +
                         std::to_wstring(mId) + L" init count = " + std::to_wstring(count) + L"/" +
                         std::to_wstring(total));
        if (release)
            kova::log::Trace(L"initialize condition signaled for render group " + std::to_wstring(mId));
    }
}

void CRenderGroup::OnPortStateUpdate(IEventArgs* args)
{
    auto* portArgs = static_cast<PortEventArgs*>(args);
    CPortManager* manager = ports();
    const bool input = manager != nullptr && manager->GetInputPortProxy(portArgs->mPID) != nullptr;
    bool wake = false;
    mRenderMutex->Lock();
    auto& states = input ? mInputStates : mOutputStates;
    int& ready = input ? mReadyInputs : mReadyOutputs;
    auto found = states.find(portArgs->mPID);
    if (found != states.end() && found->second != portArgs->mState) {
        found->second = portArgs->mState;
        ready += portArgs->mState == PORT_READY ? 1 : -1;
        const int needed = static_cast<int>(mInputPorts.size() + mOutputPorts.size());
        wake = mReadyInputs + mReadyOutputs == needed;
        mRenderFlag = wake ? 1 : 0;
    }
    mRenderMutex->Unlock();
    // Woken after the unlock, the render thread does not run straight into
    // the mutex still held here. It checks the flag under the mutex before
    // it sleeps, so no signal is lost.
    if (wake)
        mRenderCondition->Signal();
}
