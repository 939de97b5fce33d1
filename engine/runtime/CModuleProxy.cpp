/*
 * Runs the module's lifecycle calls through Guarded, which takes the module's mutex, checks that
 * the gate is still open and turns an exception into result 31. The gate is shared, so whoever
 * holds it can still lock the mutex and see that the module is gone after the proxy is deleted.
 */
#include "CModuleProxy.h"

#include "KovaLog.h"
#include "KovaThread.h"

CModuleProxy::CModuleProxy(IModuleBase* module, std::unique_ptr<CModuleInfo> info)
    : mModule(module), mInfo(std::move(info)), mGate(std::make_shared<ModuleGate>())
{
    mGate->mutex.reset(kova::thread::CreateMutex());
}

CModuleProxy::~CModuleProxy()
{
    // The module object goes while its library is still loaded.
    mModule.reset();
}

template <typename Call>
int CModuleProxy::Guarded(const wchar_t* operation, Call call)
{
    mGate->mutex->Lock();
    int result;
    try {
        // Once the gate is closed the module is not called and the result is 0.
        result = mGate->alive ? call() : 0;
    } catch (...) {
        result = 31;
    }
    // Unlocked before logging, so the module's mutex is not held during the log call.
    mGate->mutex->Unlock();
    if (result == 31)
        kova::log::Error(std::wstring(L"Module threw an exception in ") + operation + L", MID=" +
                         std::to_wstring(GetMID()));
    return result;
}

int CModuleProxy::Create()
{
    return Guarded(L"Create", [this] { return mModule->Create(); });
}

int CModuleProxy::Destroy()
{
    return Guarded(L"Destroy", [this] { return mModule->Destroy(); });
}

int CModuleProxy::InitializeRun()
{
    return Guarded(L"InitializeRun", [this] { return mModule->InitializeRun(); });
}

int CModuleProxy::Run()
{
    return Guarded(L"Run", [this] { return mModule->Run(); });
}

int CModuleProxy::ExitRun()
{
    return Guarded(L"ExitRun", [this] { return mModule->ExitRun(); });
}

int CModuleProxy::DestroyAndClose()
{
    // Closing the gate inside the guarded call leaves no gap between Destroy and the mark in which
    // another thread could enter the module. On a closed gate Destroy is not repeated.
    const int result = Guarded(L"Destroy", [this] {
        const int destroyed = mModule->Destroy();
        mGate->alive = false;
        return destroyed;
    });
    if (mGate->alive) {  // Destroy threw before the gate closed
        mGate->mutex->Lock();
        mGate->alive = false;
        mGate->mutex->Unlock();
    }
    return result;
}
