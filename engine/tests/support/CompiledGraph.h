#pragma once

#include "EngineFolders.h"
#include "IAudioEngine.h"
#include "IParameterEditor.h"
#include "ITransportControls.h"

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// The two channels of a stereo WAV file.
struct StereoSignal {
    std::vector<float> left;
    std::vector<float> right;
    int sampleRate = 0;
};

// The first maxFrames frames of a two-channel file (all when negative); a
// missing file or another channel count fails the running test.
StereoSignal ReadStereoWav(const std::string& path, long maxFrames = -1);

// Which module library the compiled-in graph gets for each of its modules.
struct GraphLibraries {
    GraphLibraries() = default;
    explicit GraphLibraries(std::vector<std::string> realOnes,
                            std::vector<std::pair<std::string, std::string>> replacedOnes = {})
        : real(std::move(realOnes)), replacements(std::move(replacedOnes))
    {
    }

    // Library file names ("libReverb.so") taken from bin/Modules; the other
    // modules get their pass-through stand-ins, except the output module,
    // which is always the real one unless replaced.
    std::vector<std::string> real;
    // (library file name, path of the library to use for it).
    std::vector<std::pair<std::string, std::string>> replacements;
    // Files from bin/ put into the application folder (the decoder's add-ons).
    std::vector<std::string> addOns;
    // The application folder's name under the tree's root.
    std::string appFolder = "App";
};

// Puts the graph's module libraries into `modules`, as `libraries` says.
void LayOutGraphLibraries(const std::string& modules, const GraphLibraries& libraries);

// The engine's compiled-in graph over a fresh folder tree, laid out as asked,
// with the output module saving to <Temp>/output.wav only, as fast as the
// graph renders.
class CompiledGraph {
public:
    explicit CompiledGraph(const GraphLibraries& libraries);
    virtual ~CompiledGraph();
    CompiledGraph(const CompiledGraph&) = delete;
    CompiledGraph& operator=(const CompiledGraph&) = delete;

    // Connected, the whole graph built and file-only output chosen.
    bool Ready() const { return mReady; }

    IAudioEngine& Engine() { return *mEngine; }
    IParameterEditor& Editor() { return *mEngine->GetParameterEditor(); }
    ITransportControls& Transport() { return *mEngine->GetTransportControls(); }
    IAudioStream& Stream() { return *mEngine->GetAudioStream(); }
    std::wstring LastError();
    float Value(int id, int item = 0);
    const EngineFolders& Folders() const { return mFolders; }
    std::string App() const { return mApp; }
    std::string EngineLog() const { return mFolders.ReadLog("Engine.log"); }

    // Starts playing with this sample rate (0 leaves the stream without one)
    // and block length (0 leaves it); false when the transport did not start.
    bool Play(int sampleRate = 0, int blockLength = 0);
    void Stop() { Transport().Stop(false); }
    // Frames saved to the output file so far (a lower bound while playing).
    long FramesSaved() const;
    // How far the render may be ahead of FramesSaved() while playing: the
    // output module writes its file a batch of blocks at a time.
    static constexpr long kUnsavedFramesBound = 32768;
    // Waits until the output file holds at least this many frames; false
    // when the transport stopped first.
    bool WaitForFrames(long frames);
    // Plays, waits for the frames, stops and reads the output file.
    StereoSignal Render(long frames, int sampleRate, int blockLength);
    // The first maxFrames frames of the output file (all when negative).
    StereoSignal ReadOutput(long maxFrames = -1) const { return ReadStereoWav(OutputPath(), maxFrames); }
    std::string OutputPath() const { return mFolders.Temp() + "/output.wav"; }

    // Polls until the condition holds or the timeout passes.
    static bool WaitFor(const std::function<bool()>& condition,
                        std::chrono::milliseconds timeout = std::chrono::seconds(30));

private:
    EngineFolders mFolders;
    std::string mApp;
    IAudioEngine* mEngine = nullptr;
    bool mReady = false;
};
