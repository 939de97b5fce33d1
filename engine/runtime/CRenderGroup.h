#pragma once

#include "Event.h"
#include "IPortBase.h"
#include "IThread.h"

#include <atomic>
#include <map>
#include <memory>
#include <vector>

class CModuleProxy;
class CRenderManager;

// An ordered list of modules that one render thread runs block by block,
// paced by the events of the group's exclusive ports.
class CRenderGroup {
public:
    CRenderGroup(CRenderManager* manager, int id, int priority);
    ~CRenderGroup();
    CRenderGroup(const CRenderGroup&) = delete;
    CRenderGroup& operator=(const CRenderGroup&) = delete;

    void AddModule(int mid);
    void RemoveModule(int mid);
    bool HasModule(int mid) const;
    // False, with an error logged, when a module of the group no longer exists.
    bool Start();
    void Stop();
    int Initialize();
    int Run();
    int Exit();
    void SetInitializeState(bool state);
    void SetRenderState(bool state);
    // Lets the render thread out of both waits for good, whatever port
    // events still arrive from groups that are finishing their last block.
    void ReleaseForStop();
    void OnPortInitialized(IEventArgs* args);
    void OnPortStateUpdate(IEventArgs* args);

    // Render thread waits. WaitToInitialize: false when a stop released the
    // group before its inputs were initialized (it then neither starts nor
    // ends its modules' run); WaitToRender: false when the render state went
    // to stopped.
    bool WaitToInitialize();
    bool WaitToRender();

    int GetId() const { return mId; }
    int GetPriority() const { return mPriority; }
    const std::vector<int>& GetModuleIds() const { return mModuleIds; }
    const std::vector<int>& GetInputPorts() const { return mInputPorts; }
    const std::vector<int>& GetOutputPorts() const { return mOutputPorts; }

private:
    class OnPortStateUpdateHandler : public IEventHandler {
    public:
        int OnEvent(IEventArgs* args) override
        {
            owner->OnPortStateUpdate(args);
            return 0;
        }
        CRenderGroup* owner = nullptr;
    };
    class OnPortInitializedHandler : public IEventHandler {
    public:
        int OnEvent(IEventArgs* args) override
        {
            owner->OnPortInitialized(args);
            return 0;
        }
        CRenderGroup* owner = nullptr;
    };

    void RecomputePorts();
    // True when the group became ready (or was released) while spinning.
    bool SpinUntilReady();
    bool ReadyToRender() const;
    template <typename Call>
    int Pass(Call call, const wchar_t* message);

    int mId;
    std::vector<CModuleProxy*> mModules;
    [[maybe_unused]] CRenderManager* mRenderManager;  // the owner; kept for debugging
    int mPriority;
    int mInitCount = 0;
    int mReadyInputs = 0;
    int mReadyOutputs = 0;
    std::map<int, PORT_STATE> mInputStates;
    std::map<int, PORT_STATE> mOutputStates;
    int mInitializeFlag = 1;
    // Written under mRenderMutex; read without it while the thread spins.
    std::atomic<int> mRenderFlag{1};
    bool mInitReleased = false;                 // set by a stop, under mInitMutex
    std::atomic<bool> mRenderReleased{false};  // set by a stop, under mRenderMutex
    // How long the render thread may spin before it sleeps on its condition,
    // adapted to how long its waits turn out (render thread only).
    long long mSpinNanoseconds;
    std::unique_ptr<IMutex> mInitMutex;
    std::unique_ptr<IMutex> mRenderMutex;
    std::unique_ptr<ICondition> mInitCondition;
    std::unique_ptr<ICondition> mRenderCondition;
    std::vector<int> mModuleIds;
    std::vector<int> mInputPorts;
    std::vector<int> mOutputPorts;
    OnPortStateUpdateHandler mStateHandler;
    OnPortInitializedHandler mInitHandler;
};
