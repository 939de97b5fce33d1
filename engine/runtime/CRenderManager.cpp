/*
 * Runs each render group on a thread of its own and steers them all through one shared state:
 * running, paused or stopped. A thread initializes its group, renders block after block until a
 * stop or an error, then exits the group. One static mutex guards the state and the count of
 * blocks in progress, and its condition serves both paused threads and a Pause waiting for blocks
 * to end. Errors go from the render thread to the transport and the runtime error parameter.
 */
#include "CRenderManager.h"

#include "CDirector.h"
#include "CParameterManager.h"
#include "CRenderGroup.h"
#include "CSystemParameters.h"
#include "ITransportControls.h"
#include "KovaErrors.h"
#include "KovaLog.h"
#include "KovaThread.h"

IMutex* CRenderManager::mRenderStateMutex = kova::thread::CreateMutex();
// Must stay below the mutex: statics in one file are initialized from top to bottom, and the
// condition needs the finished mutex.
ICondition* CRenderManager::mRenderStateCond = kova::thread::CreateCondition(CRenderManager::mRenderStateMutex);
int CRenderManager::mRenderState = RENDER_STATE_STOPPED;
// Number of threads inside a group's Run, guarded by mRenderStateMutex.
int CRenderManager::mBlocksRendering = 0;

namespace {
std::wstring groupText(const wchar_t* before, int id, const wchar_t* after = L"")
{
    return before + std::to_wstring(id) + after;
}
}  // namespace

CRenderManager::CRenderManager()
{
    CDirector::GetInstance()->GetParameterManager()->CreateParameter(
        L"RuntimeError", 0.0f, this, pIRuntimeError, sonvia::parameters::kRuntimeError, true);
    pIRuntimeError->SetDescription(L"Signals a runtime error has occurred");
}

CRenderManager::~CRenderManager()
{
    Stop();
    mRenderGroups.clear();
}

// Takes the lock itself; code that already holds it reads mRenderState directly, as the render
// loop does.
int CRenderManager::GetRenderState()
{
    mRenderStateMutex->Lock();
    const int state = mRenderState;
    mRenderStateMutex->Unlock();
    return state;
}

// Takes the lowest free id from 1 upwards: with groups 1 and 3 present, the new one becomes 2.
int CRenderManager::CreateRenderGroup(int priority)
{
    int id = 1;
    while (mRenderGroups.count(id) != 0)
        ++id;
    mRenderGroups[id] = std::make_shared<CRenderGroup>(this, id, priority);
    return id;
}

void CRenderManager::DeleteRenderGroup(int id)
{
    mRenderGroups.erase(id);
}

void CRenderManager::DeleteAllRenderGroups()
{
    mRenderGroups.clear();
}

CRenderGroup* CRenderManager::GetRenderGroup(int id)
{
    auto found = mRenderGroups.find(id);
    return found != mRenderGroups.end() ? found->second.get() : nullptr;
}

// The index is a position, not a group id. With two groups, -4 counts as 0 and gives the first,
// while 2 gives nullptr.
CRenderGroup* CRenderManager::GetRenderGroupByIndex(int index)
{
    if (index < 0)
        index = 0;
    if (index >= static_cast<int>(mRenderGroups.size()))
        return nullptr;
    auto it = mRenderGroups.begin();
    std::advance(it, index);
    return it->second.get();
}

void CRenderManager::RemoveModuleFromGroups(int mid)
{
    for (auto& entry : mRenderGroups) {
        if (entry.second->HasModule(mid))
            entry.second->RemoveModule(mid);
    }
}

// Starts all groups before creating the first thread, so their port handlers are in place when
// events begin. The state is set first because a thread that finds it stopped leaves its loop.
// Returns 0, or 1 if a group could not start.
int CRenderManager::Start()
{
    mRenderStateMutex->Lock();
    mRenderState = RENDER_STATE_RUNNING;
    mRenderStateMutex->Unlock();

    for (auto& entry : mRenderGroups) {
        if (!entry.second->Start()) {
            // Undo: leave nothing half started.
            mRenderStateMutex->Lock();
            mRenderState = RENDER_STATE_STOPPED;
            mRenderStateMutex->Unlock();
            for (auto& started : mRenderGroups)
                started.second->Stop();
            return 1;
        }
    }
    for (auto& entry : mRenderGroups) {
        CRenderGroup* group = entry.second.get();
        std::unique_ptr<IThread> thread(kova::thread::CreateThread(&CRenderManager::RenderThreadFunc, group));
        thread->SetPriority(group->GetPriority());
        if (kova::log::Passes(0, 2)) {
            kova::log::Debug(L"Thread " + std::to_wstring(thread->GetId()) + L" created with priority " +
                             std::to_wstring(thread->GetPriority()) + L" for render group " +
                             std::to_wstring(group->GetId()));
        }
        mRenderThreads.push_back(std::move(thread));
    }
    return 0;
}

// Toggles between pause and resume. Pausing blocks until the running blocks have ended, so a call
// from inside a block would wait for itself.
void CRenderManager::Pause()
{
    mRenderStateMutex->Lock();
    if (mRenderState == RENDER_STATE_PAUSED) {
        mRenderState = RENDER_STATE_RUNNING;
        mRenderStateCond->Broadcast();
    } else {
        mRenderState = RENDER_STATE_PAUSED;
        while (mBlocksRendering > 0)
            mRenderStateCond->Wait();
    }
    mRenderStateMutex->Unlock();
}

bool CRenderManager::IsPaused()
{
    return GetRenderState() == RENDER_STATE_PAUSED;
}

void CRenderManager::Stop()
{
    mRenderStateMutex->Lock();
    if (mRenderState != RENDER_STATE_RUNNING && mRenderState != RENDER_STATE_PAUSED) {
        mRenderStateMutex->Unlock();
        return;
    }
    const bool wasPaused = mRenderState == RENDER_STATE_PAUSED;
    // Set before the groups are released: a thread let out of WaitToRender reads this state to
    // learn that it must leave.
    mRenderState = RENDER_STATE_STOPPED;
    // Paused threads sleep on this condition, which ReleaseForStop does not signal.
    if (wasPaused)
        mRenderStateCond->Broadcast();
    mRenderStateMutex->Unlock();

    for (auto& entry : mRenderGroups)
        entry.second->ReleaseForStop();
    // The threads must end before the groups are stopped, since a group's Stop clears the module
    // list that its thread walks.
    for (auto& thread : mRenderThreads) {
        kova::log::Trace(L"Waiting for thread " + std::to_wstring(thread->GetId()) + L" to exit");
        thread->Wait();
    }
    mRenderThreads.clear();
    for (auto& entry : mRenderGroups)
        entry.second->Stop();
}

void CRenderManager::RenderError(RenderErrorType type)
{
    if (ITransportControls* transport = CDirector::GetInstance()->GetTransportControls())
        transport->Stop(true);
    if (pIRuntimeError != nullptr)
        pIRuntimeError->SetParameterValue(static_cast<float>(type), 0, false, true);
}

// Body of a render thread. Exit follows a normal stop and a failed Run, but not a failed
// Initialize.
void* CRenderManager::RenderThreadFunc(void* argument)
{
    auto* group = static_cast<CRenderGroup*>(argument);
    CRenderManager* manager = CDirector::GetInstance()->GetRenderManager();
    const int id = group->GetId();
    kova::log::Trace(L"Rendering thread started.");
    if (!group->WaitToInitialize())
        return nullptr;

    kova::log::Trace(groupText(L"group ", id, L" INITIALIZING\n"));
    try {
        group->Initialize();
    } catch (kova::error::general& e) {
        kova::log::Error(e.mMessage);
        manager->RenderError(RENDER_ERROR_INITIALIZE);
        return nullptr;
    } catch (...) {
        kova::log::Error(groupText(L"Render group ", id, L" returned an error while initializing"));
        manager->RenderError(RENDER_ERROR_INITIALIZE);
        return nullptr;
    }

    for (;;) {
        mRenderStateMutex->Lock();
        if (mRenderState == RENDER_STATE_PAUSED) {
            kova::log::Trace(groupText(L"group ", id, L" RENDERING PAUSED"));
            while (mRenderState == RENDER_STATE_PAUSED)
                mRenderStateCond->Wait();
        }
        const bool stopped = mRenderState == RENDER_STATE_STOPPED;
        mRenderStateMutex->Unlock();
        if (stopped)
            break;
        // Released by a stop: run no further block on ports that are not ready.
        if (!group->WaitToRender())
            break;
        // Paused while waiting for the ports: the block waits for the resume.
        mRenderStateMutex->Lock();
        // The check and the increment share one lock, so Pause either finds this block counted and
        // waits for it, or the thread sees the pause and holds back. Apart, a block could begin
        // just after Pause returned.
        const bool held = mRenderState != RENDER_STATE_RUNNING;
        if (!held)
            ++mBlocksRendering;
        mRenderStateMutex->Unlock();
        if (held)
            continue;
        bool failed = false;
        try {
            group->Run();
        } catch (kova::error::general& e) {
            kova::log::Error(e.mMessage);
            failed = true;
        } catch (...) {
            kova::log::Error(groupText(L"An unknown exception occurred during run, render group ", id));
            failed = true;
        }
        mRenderStateMutex->Lock();
        // Reached after a failed block too, as the handlers above swallow the exception; otherwise
        // Pause would wait forever. With two blocks running, the first to end leaves 1 and the
        // second reaches 0 and wakes the waiters.
        if (--mBlocksRendering == 0)
            mRenderStateCond->Broadcast();
        mRenderStateMutex->Unlock();
        if (failed) {
            manager->RenderError(RENDER_ERROR_RUN);
            break;
        }
    }

    kova::log::Trace(groupText(L"group ", id, L" EXITING"));
    try {
        group->Exit();
    } catch (kova::error::general& e) {
        kova::log::Error(e.mMessage);
        manager->RenderError(RENDER_ERROR_EXIT);
    } catch (...) {
        manager->RenderError(RENDER_ERROR_EXIT);
    }
    kova::log::Trace(groupText(L"group ", id, L", TERMINATING THREAD"));
    return nullptr;
}
