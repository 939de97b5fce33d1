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

// The two channels of the output file.
struct StereoSignal {
    std::vector<float> left;
    std::vector<float> right;
    int sampleRate = 0;
};

// The engine's compiled-in graph over a fresh folder tree: the module
// libraries named from bin/Modules, pass-through stand-ins for the rest, and
// the output module saving to <Temp>/output.wav only, as fast as it can.
class GraphSession {
public:
    // ourModules: library file names taken from bin/Modules ("libReverb.so").
    // replacements: (library file name, path of the library to use for it).
    explicit GraphSession(const std::vector<std::string>& ourModules,
                          const std::vector<std::pair<std::string, std::string>>& replacements = {});
    ~GraphSession();
    GraphSession(const GraphSession&) = delete;
    GraphSession& operator=(const GraphSession&) = delete;

    // Connected, the whole graph built and file-only output chosen.
    bool Ready() const { return mReady; }

    IAudioEngine& Engine() { return *mEngine; }
    IParameterEditor& Editor() { return *mEngine->GetParameterEditor(); }
    ITransportControls& Transport() { return *mEngine->GetTransportControls(); }
    IAudioStream& Stream() { return *mEngine->GetAudioStream(); }
    const wchar_t* LastError() { return mEngine->GetLastError(); }
    float Value(int id, int item = 0);

    // Starts playing with this sample rate (0 leaves the stream without one)
    // and block length; false when the transport did not start.
    bool Play(int sampleRate, int blockLength);
    // Frames saved to the output file so far (a lower bound while playing).
    long FramesSaved() const;
    // Waits until the output file holds at least this many frames.
    bool WaitForFrames(long frames);
    void Stop() { Transport().Stop(false); }

    // Plays, waits for the frames, stops and reads the output file.
    StereoSignal Render(long frames, int sampleRate, int blockLength);
    // The first maxFrames frames of the output file (all when negative).
    StereoSignal ReadOutput(long maxFrames = -1) const;
    std::string EngineLog() const { return mFolders.ReadLog("Engine.log"); }

    // Polls until the condition holds or the timeout passes.
    static bool WaitFor(const std::function<bool()>& condition,
                        std::chrono::milliseconds timeout = std::chrono::seconds(20));

private:
    std::string OutputPath() const { return mFolders.Temp() + "/output.wav"; }

    EngineFolders mFolders;
    IAudioEngine* mEngine = nullptr;
    bool mReady = false;
};
