#pragma once

#include "EnginePaths.h"
#include "IAudioEngine.h"

#include <memory>

class CConfigManager;

// The engine object: creates, owns and tears down the engine's parts and is
// the hub through which every part finds the others.
class CDirector : public IAudioEngine {
public:
    static CDirector* GetInstance();
    // Closes and deletes the one director; the result of its Close.
    static int Destroy();

    ~CDirector() override;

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

    static CDirector* mpInstance;

private:
    CDirector();

    std::unique_ptr<CConfigManager> mConfigManager;
};
