#pragma once

#include "IModuleBase.h"
#include "IModuleInfo.h"
#include "ModuleGate.h"

#include <memory>
#include <string>

class CModuleInfo : public IModuleInfo {
public:
    CModuleInfo(int mid, int factoryId, std::wstring name) : mMid(mid), mFactoryId(factoryId), mName(std::move(name)) {}
    int GetMID() override { return mMid; }
    int GetFactoryID() override { return mFactoryId; }
    const std::wstring& GetName() override { return mName; }
    void SetName(const std::wstring& name) override { mName = name; }
    int GetState() override { return mState; }
    void SetState(int state) override
    {
        if (state >= -2 && state <= 2)
            mState = state;
    }

private:
    int mMid;
    int mFactoryId;
    int mState = 0;
    std::wstring mName;
};

// Wraps one module: every module call runs under the module's own mutex, and
// an exception thrown by a module is reported as an error, never let through.
class CModuleProxy : public IModuleBase, public IModuleInfo {
public:
    CModuleProxy(IModuleBase* module, std::unique_ptr<CModuleInfo> info);
    ~CModuleProxy() override;

    int Create() override;
    int Destroy() override;
    int InitializeRun() override;
    int Run() override;
    int ExitRun() override;

    int GetMID() override { return mInfo->GetMID(); }
    int GetFactoryID() override { return mInfo->GetFactoryID(); }
    const std::wstring& GetName() override { return mInfo->GetName(); }
    void SetName(const std::wstring& name) override { mInfo->SetName(name); }
    int GetState() override { return mInfo->GetState(); }
    void SetState(int state) override { mInfo->SetState(state); }

    IMutex* GetMutex() { return mGate->mutex.get(); }
    const std::shared_ptr<ModuleGate>& GetGate() const { return mGate; }
    // Destroy, then mark the module gone, both under its mutex.
    int DestroyAndClose();

private:
    template <typename Call>
    int Guarded(const wchar_t* operation, Call call);

    std::unique_ptr<IModuleBase> mModule;
    std::unique_ptr<CModuleInfo> mInfo;
    std::shared_ptr<ModuleGate> mGate;
};
