/*
 * Builds the engine's parts in dependency order, hands out pointers to them and takes them down
 * again. Initialize sets up folders and logging, then the managers, and refreshes ports and
 * modules last. Close stops the threads, destroys modules while the other managers still exist,
 * and shuts logging down at the end. Both return 0 on success and 31 for an unknown exception, and
 * Initialize returns 1 for an engine exception. The destructor repeats the teardown for anything
 * Close did not reach.
 */
#include "CDirector.h"

#include "CConfigManager.h"
#include "CConsoleAppender.h"
#include "CErrorManager.h"
#include "CFileAppender.h"
#include "CGraphBuilder.h"
#include "CLogManager.h"
#include "CMediaManager.h"
#include "CPortManager.h"
#include "PortApiHost.h"
#include "CModuleManager.h"
#include "CParameterManager.h"
#include "CRenderManager.h"
#include "CSystemParameters.h"
#include "KovaErrors.h"
#include "KovaLog.h"

CDirector* CDirector::mpInstance = nullptr;

CDirector::CDirector() = default;

CDirector::~CDirector()
{
    // Whatever a failed Close left behind, threads first.
    if (mMediaManager)
        mMediaManager->StopThread();
    if (mParameterManager)
        mParameterManager->StopUpdateThread();
    mModuleManager.reset();
    ClearPortApiHost();
    mPortManager.reset();
    mGraphBuilder.reset();
    mRenderManager.reset();
    mSystemParameters.reset();
    mParameterManager.reset();
    mMediaManager.reset();
    mConfigManager.reset();
}

CDirector* CDirector::GetInstance()
{
    // Creates the director on first use without a lock. A fresh one has no parts yet, so its
    // getters for them return null until Initialize has run.
    if (mpInstance == nullptr)
        mpInstance = new CDirector();
    return mpInstance;
}

int CDirector::Destroy()
{
    int result = 0;
    if (mpInstance != nullptr) {
        result = mpInstance->Close();
        delete mpInstance;
    }
    // Cleared only after the delete, so code that calls GetInstance during teardown gets this
    // director and does not create a second one.
    mpInstance = nullptr;
    return result;
}

int CDirector::Initialize(const EnginePaths& paths)
{
    try {
        // The old part is destroyed before its replacement is built. Assigning alone would
        // construct the new one while the old one still existed. The same pattern is used for the
        // other parts.
        mConfigManager.reset();
        mConfigManager = std::make_unique<CConfigManager>(paths);
        mConfigManager->SetFileName(L"KOVA Files\\Untitled");
        mConfigManager->SetPaths(paths);

        // Logger 0 is the engine's own; Close closes it by the same number.
        CLogger* engineLogger = CLogManager::Instance()->CreateLogger(0, L"Engine");
        engineLogger->AddAppender(new CConsoleAppender(4));
        engineLogger->AddAppender(new CFileAppender(4, L"Engine"));

        mParameterManager.reset();
        mParameterManager = std::make_unique<CParameterManager>();
        mMediaManager.reset();
        mMediaManager = std::make_unique<CMediaManager>();
        mModuleManager.reset();
        mModuleManager = std::make_unique<CModuleManager>();
        mPortManager.reset();
        mPortManager = std::make_unique<CPortManager>();
        PortApiHost host;
        host.portManager = mPortManager.get();
        // The callbacks look up mMediaManager when they run, so they follow a replaced manager and
        // tolerate a missing one.
        host.isPlaying = [this] { return mMediaManager && mMediaManager->GetState() == CMediaManager::PLAYING; };
        host.requestStop = [this] {
            if (mMediaManager)
                mMediaManager->Stop(true);
        };
        SetPortApiHost(std::move(host));
        mRenderManager.reset();
        mRenderManager = std::make_unique<CRenderManager>();
        mGraphBuilder.reset();
        mGraphBuilder = std::make_unique<CGraphBuilder>();
        // Init takes the module manager, and the system parameters take the parameter manager, so
        // both must exist by this point.
        mParameterManager->Init(mModuleManager.get());
        mSystemParameters.reset();
        mSystemParameters = std::make_unique<CSystemParameters>(mParameterManager.get());
        mPortManager->Refresh();
        mModuleManager->Refresh();
        return 0;
    } catch (kova::error::IKovaException& e) {
        kova::log::Error(e.GetMessage());
        return 1;
    } catch (...) {
        // Also reached by kova::error::general, which is not an IKovaException.
        kova::log::Error(L"An unknown error ocurred while initializing the Engine Director");
        return 31;
    }
}

int CDirector::Close()
{
    try {
        // Threads first: nothing may deliver to a module or a manager that is
        // being torn down.
        if (mMediaManager) {
            mMediaManager->Stop(false);
            mMediaManager->StopThread();
        }
        if (mParameterManager)
            mParameterManager->StopUpdateThread();
        // reset() empties the pointer before deleting the object, so GetModuleManager already
        // returns null while the modules are being destroyed, though the port and parameter
        // managers can still be reached.
        mModuleManager.reset();
        // The host holds a raw pointer to the port manager, so it has to go first.
        ClearPortApiHost();
        mPortManager.reset();
        mGraphBuilder.reset();
        mRenderManager.reset();
        mSystemParameters.reset();
        mParameterManager.reset();
        mMediaManager.reset();
        mConfigManager.reset();
        CErrorManager::DestroyInstance();
        // The last message must be written before the logger is closed.
        kova::log::Trace(L"Engine has been shutdown");
        CLogManager::Instance()->CloseLogger(0);
        CLogManager::Instance()->Destroy();
        return 0;
    } catch (...) {
        kova::log::Trace(L"An unknown error occurred while shutting down the engine");
        return 31;
    }
}

IRenderGraphBuilder* CDirector::GetGraphBuilder()
{
    return mGraphBuilder.get();
}

IParameterEditor* CDirector::GetParameterEditor()
{
    return mParameterManager.get();
}

ITransportControls* CDirector::GetTransportControls()
{
    return mMediaManager.get();
}

IAudioStream* CDirector::GetAudioStream()
{
    // The stream is obtained from the media manager, so there is none before Initialize or after
    // Close.
    return mMediaManager ? mMediaManager->GetAudioStream() : nullptr;
}

ISerializer* CDirector::GetSerializer()
{
    return mConfigManager.get();
}

IConfiguration* CDirector::GetConfiguration()
{
    return mConfigManager.get();
}

ILogManager* CDirector::GetLogManager()
{
    return CLogManager::Instance();
}

const wchar_t* CDirector::GetLastError()
{
    return CErrorManager::Instance()->GetLastErrorCopy();
}
