#pragma once

#include "CompiledGraph.h"

#include <string>
#include <vector>

// The compiled-in graph with the real decoder input module (libPennat) and
// output module, the pass-through stand-ins for room, rotation, reverb and
// tone, and the output saved to <Temp>/output.wav only, as fast as the graph
// goes; with what the input module's tests ask of it.
class InputGraph : public CompiledGraph {
public:
    // withAddOns: the FLAC and AAC add-ons are in the application folder,
    // which is named appFolder.
    explicit InputGraph(bool withAddOns = true, const std::string& appFolder = "App");

    // A path for test media, outside the engine's folders.
    std::string Media(const std::string& name) const;
    void CopyAddOn(const std::string& fileName) const;

    // "Source FullName" item index, through the waiting setter: its result.
    int Load(int index, const std::string& path);
    int LoadName(int index, const std::wstring& name);
    // A float parameter item through the waiting setter, forced.
    int Set(int id, float value, int item = 0);

    std::wstring Text(int id, int item = 0);
    std::vector<std::wstring> Texts(int id, int item = 0);
    int ItemCount(int id);

    // Waits until "RuntimeError" reads non-zero; returns it.
    float WaitForRuntimeError();
    // Waits until the play clock reaches the milliseconds.
    bool WaitForPlayTime(int milliseconds);
    // Waits until the output file holds at least this many frames.
    bool WaitForOutputFrames(long frames) { return WaitForFrames(frames); }
    // Waits until the output module has asked for the next file (the song
    // has ended) this many times since the graph was made.
    bool WaitForSongEnd(int times = 1);

    // Host callbacks seen for the parameter id, as (id, item) pairs.
    void Watch(int id);
    int CallbacksFor(int id, int item);
};
