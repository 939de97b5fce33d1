#pragma once

// An engine connected through the flat API, with a folder tree of its own and
// the graph's module libraries taken from the build: each real one that is
// built, else its pass-through stand-in; for a graph that plays, all real
// ones or all stand-ins (with the real output module). Disconnects when it
// goes.
#include "SonviaAPI.h"

#include "EngineFolders.h"
#include "IParameterEditor.h"
#include "RecordedDelivery.h"

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

struct ApiEngineOptions {
    bool initialize = true;      // SNV_Initialize after connecting
    bool recordingRoom = false;  // the recording double in place of the room module
    bool playable = false;       // real modules only when all of them are built
};

inline ApiEngineOptions WithoutGraph()
{
    ApiEngineOptions options;
    options.initialize = false;
    return options;
}

inline ApiEngineOptions Playable()
{
    ApiEngineOptions options;
    options.playable = true;
    return options;
}

inline ApiEngineOptions WithRecordingRoom()
{
    ApiEngineOptions options;
    options.recordingRoom = true;
    return options;
}

class ApiEngine {
public:
    explicit ApiEngine(ApiEngineOptions options = {});
    ~ApiEngine();
    ApiEngine(const ApiEngine&) = delete;
    ApiEngine& operator=(const ApiEngine&) = delete;

    // True when the real module library (e.g. "libHesper.so") is built.
    static bool IsBuilt(const std::string& library);
    static bool IsRealGraphBuilt();
    // Those of the libraries that are not built, for a skip message ("" when
    // all are there).
    static std::string Missing(std::initializer_list<const char*> libraries);

    IParameterEditor& Editor() const { return *pEngine->GetParameterEditor(); }
    float Value(int id, int item = 0) const;

    // The output devices as SNV_GetOutputDeviceNames joins them.
    static std::vector<std::wstring> OutputDeviceNames();
    // Picks the output device of that name; false when there is none.
    static bool SelectOutputDevice(const std::wstring& name);
    // "Save Output Mode" 2: the output goes to <Temp>/output.wav as fast as
    // the graph renders.
    void RenderToFile() const;
    std::string OutputFile() const { return folders.Temp() + "/output.wav"; }

    // Everything the recording room heard since the last call.
    std::vector<RecordedDelivery> TakeRoomDeliveries() const;
    // Waits until every change queued before the call has reached the
    // modules; returns what the recording room heard meanwhile.
    std::vector<RecordedDelivery> DrainRoomDeliveries() const;

    EngineFolders folders;
    int connectResult = -1;
    int initializeResult = -1;

private:
    std::string mRecordingRoomPath;
};

// Polls until the condition holds (true) or 20 s pass (false).
bool WaitFor(const std::function<bool()>& condition);

// Skips the running test unless the whole real graph is built.
#define REQUIRE_REAL_GRAPH()                                                                              \
    do {                                                                                                  \
        if (!ApiEngine::IsRealGraphBuilt())                                                               \
            GTEST_SKIP() << "needs the real module libraries; missing: "                                 \
                         << ApiEngine::Missing({"libPennat.so", "libOrvane.so", "libTrundel.so", "libReverb.so", \
                                                "libEQ.so", "libHesper.so"});                              \
    } while (false)

// Skips the running test unless these real module libraries are built.
#define REQUIRE_MODULES(...)                                                 \
    do {                                                                     \
        const std::string missingModules = ApiEngine::Missing({__VA_ARGS__}); \
        if (!missingModules.empty())                                         \
            GTEST_SKIP() << "needs the module libraries " << missingModules;  \
    } while (false)
