#pragma once

// The window tests of the scene panels: one process under a private X server
// (the shell's GUI test main) with the program's services started once in a
// private home (engine on the "Null" device, the Echoverse manager with its
// four handlers and a temporary skins folder, a real SONVIA.db, the built-in
// packages in a private copy of the application data folder), a marshaller
// that carries other threads' handler calls to the test's main thread, and
// a recording visualizer that the scene panel publishes in place of the
// movie's.
#include "FlashVisualizer.h"

#include "ICookieSource.h"
#include "api/IEventHandler.h"
#include "events/IEventMarshaller.h"
#include "events/SnEvent.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class wxFrame;

namespace Sonvia::IO {
class SkinManifest;
}

namespace Sonvia::Services {
class Engine;
class SkinManager;
}  // namespace Sonvia::Services

namespace Sonvia::Testing {

// The movie's part recorded: every IMovieVisualizer call as "Name(arguments)"
// in order (numbers with %g, texts as they are), with the thread it came on.
// It keeps what the real visualizer keeps (dirty flag, sound count, item
// icon, description, version); RequestMovieDescription answers at once with
// the description set here, raising FlashAsyncEvent as the movie's answer
// does.
class RecordingVisualizer : public UI::Controls::FlashVisualizer {
public:
    explicit RecordingVisualizer(wxWindow* parent);

    std::vector<std::wstring> Calls() const;
    // The calls since the last Clear.
    void Clear();
    // Whether every call came on the GUI thread.
    bool AllOnGuiThread() const;
    // Waits (running the GUI thread's events) until the call has come.
    bool WaitForCall(const std::wstring& call);

    // What the movie would answer.
    std::wstring description;
    int containsVideo = 0;
    float version = 0.0f;

    void Initialize() override;
    void Close() override;
    void SetPreLoad(int value) override;
    void SetDirty(int value) override;
    int IsDirty() override { return mDirtyFlag; }
    void SetItemIcon(const std::wstring& path) override;
    std::wstring GetItemIcon() override { return mIcon; }
    int ContainsVideo() override { return containsVideo; }
    void SetShowVisualProps(int value) override;
    void SetShowOptions(int value) override;
    void SetShowMotionProps(int value) override;
    void ToggleMenu(int value) override;
    void SetGripEnable(int value) override;
    void SetPlayEnable(int value) override;
    void SetRecordEnable(int value) override;
    void AddSound(const std::wstring& name) override;
    void DeleteSound(const std::wstring& name, int all) override;
    int GetSoundCount() override { return mSounds; }
    void SetCurrentTime(int time) override;
    void SetSoundPosition(float x, float y, int index) override;
    void SetListenerPosition(float x, float y) override;
    void SetListenerRotation(float degrees) override;
    float GetMovieVersion() override { return version; }
    void InitMovie(const std::wstring& movie) override;
    std::wstring GetMovieDescription() override { return mDescription; }
    void RequestMovieDescription() override;

    // The scene was changed by the user (as the movie's "SkinDirty").
    void MarkDirty() { mDirtyFlag = 1; }

private:
    void Record(const std::wstring& call);

    mutable std::mutex mLock;
    std::vector<std::wstring> mCalls;
    bool mOffThread = false;
    int mDirtyFlag = 0;
    int mSounds = 0;
    std::wstring mIcon;
    std::wstring mDescription;
};

// The login state the online service's cookies tell.
class FakeLogin : public Net::ICookieSource {
public:
    FakeLogin();
    ~FakeLogin() override;
    std::wstring GetCookieValue(const std::wstring& url, const std::wstring& name) override;

    std::wstring user;
    bool ssl = false;
};

// The program's services for the whole run (see above).
class SceneServices : public ::testing::Environment {
public:
    void SetUp() override;
    void TearDown() override;

    static SceneServices& Get();
    const std::filesystem::path& Root() const;
    std::filesystem::path AppData() const;
    std::filesystem::path SkinsFolder() const;
    std::filesystem::path VisualFolder() const;
    std::filesystem::path Files() const;

private:
    struct State;
    std::unique_ptr<State> mState;
};

Services::Engine& TheEngine();
Services::SkinManager& Skins();

// A frame with a recording visualizer as the scene panel's; puts the
// services back into their starting state (nothing playing, no creation,
// the default Echoverse's options) and the panel's maker back afterwards.
class PanelTest : public ::testing::Test {
protected:
    PanelTest();
    ~PanelTest() override;

    // Shows the frame with the panel laid out in it.
    void ShowInFrame(wxWindow* panel);
    // A recording visualizer on the frame published as the core's scene, as
    // the scene panel publishes its own (taken back at the end).
    RecordingVisualizer* PublishScene();
    // The last visualizer the scene panel made.
    RecordingVisualizer* Scene() const { return mScene; }

    wxFrame* frame;
    RecordingVisualizer* mScene = nullptr;
};

// A press and a release of the left button on the control, as its events.
void Press(wxWindow* control);

// Runs the GUI thread's events until the condition holds (false after 20 s).
bool Pump(const std::function<bool()>& condition);
// Runs `work` on a thread of its own while the GUI thread runs its events;
// returns once it has ended.
void OnWorkerThread(const std::function<void()>& work);

// A PCM WAV file of `seconds` with that many channels, into the test's files.
std::string WriteWav(const std::string& name, int channels, double seconds);
// The current Echoverse saved into the skins folder under `name` (which
// also becomes its "name") after `edit` changed its manifest; it is the
// current Echoverse then. Its path.
std::wstring SavePackage(const std::wstring& name, const std::function<void(IO::SkinManifest&)>& edit);

// A handler subscribed to an event for its life, counting the firings and
// running an optional reaction.
class EventCounter : public API::IEventHandler {
public:
    EventCounter(SnEvent& event, std::function<void(API::IEventArgs*)> reaction = nullptr);
    ~EventCounter() override;
    int Invoke(API::IBase*, API::IEventArgs* args) override;
    int count = 0;
    SONVIA_RESERVED_SLOTS

private:
    SnEvent& mEvent;
    std::function<void(API::IEventArgs*)> mReaction;
};

}  // namespace Sonvia::Testing
