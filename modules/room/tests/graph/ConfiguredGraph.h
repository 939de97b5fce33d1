#pragma once

#include "EngineEntryPoints.h"
#include "EngineFolders.h"
#include "GraphProbes.h"

#include <functional>
#include <string>
#include <vector>

class IParameterEditor;
class ITransportControls;

// The engine's compiled-in graph over a fresh folder tree, with the real room
// and head tracker libraries, a step source as the input library and either
// pass-through reverb and tone stand-ins with a capturing sink as the output
// library (rendering goes one permitted block at a time) or the real reverb,
// tone and output libraries (rendering runs freely).
class ConfiguredGraph {
public:
    enum class Downstream { StandIns, RealModules };

    explicit ConfiguredGraph(Downstream downstream = Downstream::StandIns);
    ~ConfiguredGraph();
    ConfiguredGraph(const ConfiguredGraph&) = delete;
    ConfiguredGraph& operator=(const ConfiguredGraph&) = delete;

    // Parameters through the engine's editor.
    float Value(int id, int index = 0);
    std::vector<float> Values(int id, int index);
    int Items(int id);
    int SetAndWait(int id, float value, int index = 0);
    int SetVectorAndWait(int id, const std::vector<float>& values, int index);
    void Set(int id, float value, int index = 0);
    // Returns once every change queued so far has been delivered (with the
    // real output module only while stopped).
    bool Settle();
    std::wstring LastError();

    // Channels of the source and where its clicks go (see GraphProbes.h);
    // takes effect at the next play. One silent channel unless set.
    void Source(int channels, int clickChannel = 0, long clickFrame = -1, long clickPeriod = 0);
    // With the capturing sink: starts playback and waits until every module
    // has initialised; no block is rendered until Render permits it.
    bool Play();
    // Lets this many blocks through the graph and waits until the sink has
    // them and the parameter changes they made have been delivered.
    bool Render(int blocks);
    // Starts playback with every block let through.
    bool PlayFreely();
    void Stop();
    // What the capturing sink received since the last play.
    std::vector<float> Output(int channel);

    static bool WaitFor(const std::function<bool()>& condition);

    EngineFolders folders;
    IAudioEngine* engine = nullptr;
    IParameterEditor* editor = nullptr;
    ITransportControls* transport = nullptr;
    int connectResult = -1;
    int loadResult = -1;

private:
    void* Probe(const char* library, const char* symbol) const;

    StepSourceConfigureFunction configureSource = nullptr;
    StepSourcePermitFunction permitSource = nullptr;
    StepSourceOpenFunction openSource = nullptr;
    StepSourceSentinelFunction sourceSentinel = nullptr;
    CaptureSinkBlocksFunction sinkBlocks = nullptr;
    CaptureSinkInitializedFunction sinkInitialized = nullptr;
    CaptureSinkCopyFunction sinkCopy = nullptr;
    CaptureSinkSentinelFunction sinkSentinel = nullptr;
    struct SourceSetting {
        int channels = 1;
        int clickChannel = 0;
        long clickFrame = -1;
        long clickPeriod = 0;
    } source;
    long blocksRendered = 0;
    float sentinel = 0.0f;
};
