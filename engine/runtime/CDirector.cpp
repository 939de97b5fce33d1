#include "CDirector.h"

#include "CConfigManager.h"
#include "CConsoleAppender.h"
#include "CErrorManager.h"
#include "CFileAppender.h"
#include "CLogManager.h"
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
    mConfigManager.reset();
    mSystemParameters.reset();
    mRenderManager.reset();
    mParameterManager.reset();
    mModuleManager.reset();
}

CDirector* CDirector::GetInstance()
{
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
    mpInstance = nullptr;
    return result;
}

int CDirector::Initialize(const EnginePaths& paths)
{
    try {
        mConfigManager.reset();
        mConfigManager = std::make_unique<CConfigManager>(paths);
        mConfigManager->SetFileName(L"KOVA Files\\Untitled");
        mConfigManager->SetPaths(paths);

        CLogger* engineLogger = CLogManager::Instance()->CreateLogger(0, L"Engine");
        engineLogger->AddAppender(new CConsoleAppender(4));
        engineLogger->AddAppender(new CFileAppender(4, L"Engine"));

        mParameterManager.reset();
        mParameterManager = std::make_unique<CParameterManager>();
        mModuleManager.reset();
        mModuleManager = std::make_unique<CModuleManager>();
        mRenderManager.reset();
        mRenderManager = std::make_unique<CRenderManager>();
        mParameterManager->Init(mModuleManager.get());
        mSystemParameters.reset();
        mSystemParameters = std::make_unique<CSystemParameters>(mParameterManager.get());
        mModuleManager->Refresh();
        return 0;
    } catch (kova::error::IKovaException& e) {
        kova::log::Error(e.GetMessage());
        return 1;
    } catch (...) {
        kova::log::Error(L"An unknown error ocurred while initializing the Engine Director");
        return 31;
    }
}

int CDirector::Close()
{
    try {
        // Threads first: nothing may deliver to a module or a manager that is
        // being torn down.
        if (mParameterManager)
            mParameterManager->StopUpdateThread();
        mModuleManager.reset();
        mRenderManager.reset();
        mSystemParameters.reset();
        mParameterManager.reset();
        mConfigManager.reset();
        CErrorManager::DestroyInstance();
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
    return nullptr;
}

IParameterEditor* CDirector::GetParameterEditor()
{
    return mParameterManager.get();
}

ITransportControls* CDirector::GetTransportControls()
{
    return nullptr;
}

IAudioStream* CDirector::GetAudioStream()
{
    return nullptr;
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
