#pragma once

// The engine service over the real engine, headless: a host that stands in
// for the core's services and records what the service asks of them, the
// core's queued marshaller with the test's main thread as the GUI thread, and
// a private home folder for the engine's logs, its temporary files and the
// test's own files.
#include "EngineParameterQueue.h"
#include "engine/Engine.h"
#include "engine/EngineHost.h"

#include "events/QueuedEventMarshaller.h"
#include "events/SnEvent.h"
#include "settings/PropertyCollection.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Sonvia::Testing {

// A private temporary home: HOME and the XDG folders point into it while it lives.
class TemporaryHome {
public:
    TemporaryHome();
    ~TemporaryHome();
    TemporaryHome(const TemporaryHome&) = delete;
    TemporaryHome& operator=(const TemporaryHome&) = delete;

    const std::string& Root() const { return mRoot; }
    std::string Path(const std::string& name) const { return mRoot + "/" + name; }

private:
    std::string mRoot;
    std::vector<std::pair<std::string, std::string>> mSaved;
};

// The core's services as far as the engine service uses them.
class TestEngineHost : public Services::EngineHost {
public:
    TestEngineHost(const std::string& logFolder, const std::string& tempFolder);

    std::wstring GetLogFolder() override { return mLogFolder; }
    std::wstring GetTempFolder() override { return mTempFolder; }
    PropertyCollection& GetConfiguration() override { return mConfiguration; }
    PropertyCollection& GetOptions() override { return mOptions; }
    int PushStatus(const std::wstring& text) override;
    void ClearStatus(int index) override;
    void BeginProgress() override;
    void EndProgress() override;
    void ShowMessage(const std::wstring& text) override;
    void RegisterCommandGroup(const std::string& prefix, Services::ICommandGroup& group) override;
    void PlayCurrentEntry(bool withSkin) override;
    void ChoosePlaying() override { ++choices; }
    bool GetCurrentEntry(std::wstring& location, bool& isProtected) override;
    // The location as it is: the tests' playlists are local files.
    std::wstring FetchRemotePlaylist(const std::wstring& location) override;
    // Null once skinManagerGone is set (the Echoverse manager closes first).
    API::IEvent* GetSkinPreLoadEvent() override { return skinManagerGone ? nullptr : &SkinPreLoad; }
    void ReloadCurrentSkin() override;
    void RunPendingCalls() override;

    // What the service asked, in order: "push:<text>=<index>", "clear:<index>",
    // "begin", "end".
    std::vector<std::wstring> StatusCalls();
    std::vector<std::wstring> Messages();
    std::vector<bool> PlayCurrentEntryCalls();
    int SkinReloads();

    Helpers::QueuedEventMarshaller* marshaller = nullptr;
    std::wstring currentLocation;
    bool currentProtected = false;
    bool hasCurrentEntry = false;
    // ChoosePlaying calls (GUI thread).
    int choices = 0;
    bool skinReloadFails = false;
    bool skinManagerGone = false;
    std::string registeredPrefix;
    Services::ICommandGroup* registeredGroup = nullptr;
    std::vector<std::wstring> fetched;
    SnEvent SkinPreLoad;

private:
    std::mutex mLock;
    std::wstring mLogFolder;
    std::wstring mTempFolder;
    PropertyCollection mConfiguration{L"configuration"};
    PropertyCollection mOptions{L"options"};
    std::vector<std::wstring> mStatusCalls;
    std::vector<std::wstring> mMessages;
    std::vector<bool> mPlayCurrentEntry;
    int mNextStatus = 0;
    int mSkinReloads = 0;
};

// Counts the firings of an event and keeps, for each, the thread it ran on
// and whatever `keep` takes from the arguments.
class EventRecorder : public API::IEventHandler {
public:
    using Keep = std::function<std::wstring(API::IEventArgs*)>;

    explicit EventRecorder(API::IEvent& event, Keep keep = nullptr);
    ~EventRecorder() override;

    int Invoke(API::IBase*, API::IEventArgs* args) override;
    int Count();
    std::vector<std::wstring> Values();
    // True when every firing ran on the given thread.
    bool AllOn(std::thread::id thread);

    SONVIA_RESERVED_SLOTS

private:
    API::IEvent& mEvent;
    Keep mKeep;
    std::mutex mLock;
    std::vector<std::wstring> mValues;
    std::vector<std::thread::id> mThreads;
};

// What the recorders keep of the service's argument classes.
std::wstring KeepState(API::IEventArgs* args);
std::wstring KeepSource(API::IEventArgs* args);
std::wstring KeepMessage(API::IEventArgs* args);
std::wstring KeepMotion(API::IEventArgs* args);
// "LOCATION|ARTIST=..|NAME=..|ALBUM=.." of a MetaEventArgs.
std::wstring KeepMeta(API::IEventArgs* args);

// The service over the real engine, with the graph's modules of the build.
class EngineTest : public ::testing::Test {
protected:
    EngineTest();
    ~EngineTest() override;

    // Initialize, then the output to the "Null" device.
    void Start();
    // The output into <Temp>/output.wav as fast as the graph renders.
    void RenderToFile();
    std::string OutputFile() const { return home.Path("Temp/output.wav"); }

    // Runs the engine's calls to the GUI thread until the condition holds
    // (true) or 20 s pass (false).
    bool PumpUntil(const std::function<bool()>& condition);
    // Runs them for as long as the engine's parameter update thread has
    // queued work (a marker change comes back through a callback).
    void PumpEngineQueue();
    // True once the update thread has delivered everything queued before the
    // call, without this thread running anything for it meanwhile.
    bool EngineQueueDrainsUnaided();

    // Files written into the private home.
    std::string WriteWav(const std::string& name, int channels, double seconds, float amplitude = 0.25f);
    std::string WriteTaggedMp3(const std::string& name, const std::string& title, const std::string& artist,
                               const std::string& album);

    std::thread::id mainThread = std::this_thread::get_id();
    TemporaryHome home;
    Helpers::QueuedEventMarshaller marshaller;
    TestEngineHost host;
    std::unique_ptr<Services::Engine> engine;
    bool started = false;
};

// Writes a text list into an engine parameter item as the module that owns
// it would (the callbacks hear it, the modules do not).
void WriteModuleTexts(int id, int item, const std::vector<std::wstring>& texts);
void WriteModuleText(int id, int item, const std::wstring& text);

}  // namespace Sonvia::Testing
