#pragma once

class IRenderGraphBuilder;
class IParameterEditor;
class ITransportControls;
class IAudioStream;
class ISerializer;
class IConfiguration;
class ILogManager;

// The engine's outward interface, handed out by ConnectToAudioEngine.
class IAudioEngine {
public:
    virtual ~IAudioEngine() = default;
    virtual IRenderGraphBuilder* GetGraphBuilder() = 0;
    virtual IParameterEditor* GetParameterEditor() = 0;
    virtual ITransportControls* GetTransportControls() = 0;
    virtual IAudioStream* GetAudioStream() = 0;
    virtual ISerializer* GetSerializer() = 0;
    virtual IConfiguration* GetConfiguration() = 0;
    virtual ILogManager* GetLogManager() = 0;
    // Engine-owned text, valid on the calling thread until its next call.
    virtual const wchar_t* GetLastError() = 0;
};
