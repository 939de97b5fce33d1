/*
 * Declares the single owner of the engine's managers. The accessors return plain pointers that
 * stay owned here: they are null before Initialize and go stale when Close, Destroy or another
 * Initialize replaces the parts, so fetch them again and never delete them.
 */
#pragma once

#include "EnginePaths.h"
#include "IAudioEngine.h"

#include <memory>

// Forward declarations are enough for the unique_ptr members, because the constructor and
// destructor are defined in the source file, where the types are complete.
class CConfigManager;
class CGraphBuilder;
class CMediaManager;
class CModuleManager;
class CPortManager;
class CParameterManager;
class CRenderManager;
class CSystemParameters;

// The engine object: creates, owns and tears down the engine's parts and is
// the hub through which every part finds the others.
class CDirector : public IAudioEngine {
public:
    static CDirector* GetInstance();
    // Closes and deletes the one director; the result of its Close.
    static int Destroy();

    ~CDirector() override;

    // May be called again on the same director; parts left from the previous run are replaced.
    int Initialize(const EnginePaths& paths);
    int Close();

    IRenderGraphBuilder* GetGraphBuilder() override;
    IParameterEditor* GetParameterEditor() override;
    ITransportControls* GetTransportControls() override;
    IAudioStream* GetAudioStream() override;
    ISerializer* GetSerializer() override;
    IConfiguration* GetConfiguration() override;
    ILogManager* GetLogManager() override;
    const wchar_t* GetLastError() override;

    CParameterManager* GetParameterManager() { return mParameterManager.get(); }
    CModuleManager* GetModuleManager() { return mModuleManager.get(); }
    CRenderManager* GetRenderManager() { return mRenderManager.get(); }
    CPortManager* GetPortManager() { return mPortManager.get(); }
    CMediaManager* GetMediaManager() { return mMediaManager.get(); }

    static CDirector* mpInstance;

private:
    // Private so that GetInstance remains the way to obtain a director.
    CDirector();

    // The order of these members does not decide the teardown order; Close and the destructor
    // reset them explicitly.
    std::unique_ptr<CGraphBuilder> mGraphBuilder;
    std::unique_ptr<CMediaManager> mMediaManager;
    std::unique_ptr<CModuleManager> mModuleManager;
    std::unique_ptr<CPortManager> mPortManager;
    std::unique_ptr<CParameterManager> mParameterManager;
    std::unique_ptr<CRenderManager> mRenderManager;
    std::unique_ptr<CSystemParameters> mSystemParameters;
    std::unique_ptr<CConfigManager> mConfigManager;
};
