#pragma once

#include "EngineFolders.h"
#include "IAudioEngine.h"
#include "IParameterEditor.h"
#include "ITransportControls.h"

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

// The two channels of the output module's file.
struct StereoSignal {
    std::vector<float> left;
    std::vector<float> right;
    int sampleRate = 0;
};

// The engine's compiled-in graph over a fresh folder tree with the real
// decoder input module (libPennat) and output module (libHesper), the
// pass-through stand-ins for room, rotation, reverb and tone, and the
// output saved to <Temp>/output.wav only, as fast as the graph goes.
class InputGraph {
public:
    // withAddOns: the FLAC and AAC add-ons are in the application folder,
    // which is named appFolder.
    explicit InputGraph(bool withAddOns = true, const std::string& appFolder = "App");
    ~InputGraph();
    InputGraph(const InputGraph&) = delete;
    InputGraph& operator=(const InputGraph&) = delete;

    // Connected, the graph built, the source slots settled, file-only output.
    bool Ready() const { return mReady; }

    IAudioEngine& Engine() { return *mEngine; }
    IParameterEditor& Editor() { return *mEngine->GetParameterEditor(); }
    ITransportControls& Transport() { return *mEngine->GetTransportControls(); }
    IAudioStream& Stream() { return *mEngine->GetAudioStream(); }
    std::wstring LastError();
    std::string EngineLog() const { return mFolders.ReadLog("Engine.log"); }
    const EngineFolders& Folders() const { return mFolders; }

    // A path for test media, outside the engine's folders.
    std::string Media(const std::string& name) const;
    void CopyAddOn(const std::string& fileName) const;

    // "Source FullName" item index, through the waiting setter: its result.
    int Load(int index, const std::string& path);
    int LoadName(int index, const std::wstring& name);
    // A float parameter item through the waiting setter, forced.
    int Set(int id, float value, int item = 0);

    float Value(int id, int item = 0);
    std::wstring Text(int id, int item = 0);
    std::vector<std::wstring> Texts(int id, int item = 0);
    int ItemCount(int id);

    // Plays; false when the transport did not start.
    bool Play();
    // Waits until "RuntimeError" reads non-zero; returns it.
    float WaitForRuntimeError();
    // Waits until the play clock reaches the milliseconds.
    bool WaitForPlayTime(int milliseconds);
    // Waits until the output file holds at least this many frames.
    bool WaitForOutputFrames(long frames);
    // Waits until the output module has asked for the next file (the song
    // has ended) this many times since the graph was made.
    bool WaitForSongEnd(int times = 1);
    StereoSignal ReadOutput() const;

    // Host callbacks seen for the parameter id, as (id, item) pairs.
    void Watch(int id);
    int CallbacksFor(int id, int item);

    static bool WaitFor(const std::function<bool()>& condition,
                        std::chrono::milliseconds timeout = std::chrono::seconds(30));

private:
    void CopyModule(const std::string& from) const;

    EngineFolders mFolders;
    std::string mApp;
    IAudioEngine* mEngine = nullptr;
    bool mReady = false;
};
