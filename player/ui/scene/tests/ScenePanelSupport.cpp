/*
 * Gives the panel tests a running program to work against: services started in a private home, a
 * scene that writes down the calls made on it, a login the test can choose, and helpers that press
 * controls and run work on other threads. SceneServices publishes itself in SetUp, so whatever
 * reaches for it or for the core's services works only until TearDown. Because those services are
 * shared by the tests, PanelTest puts their state back after each one and waits until loads and
 * queued engine updates have ended.
 */
#include "FileSystemPath.h"
#include "ScenePanelSupport.h"

#include "AnimationPanel.h"
#include "FlashHostStandIn.h"

#include "CoreTestSupport.h"
#include "EngineParameterQueue.h"
#include "EventMarshaller.h"
#include "FrameParts.h"
#include "GuiTesting.h"
#include "InfoProvider.h"
#include "LoginCookies.h"
#include "MarshalEvent.h"
#include "ServiceCatalog.h"
#include "SkinManager.h"
#include "SkinManifest.h"
#include "UIResources.h"
#include "VisualStreamHandler.h"
#include "core/CoreImp.h"
#include "engine/Engine.h"
#include "manager/PlaylistManager.h"
#include "errors/Exception.h"
#include "helpers/Utf8Text.h"
#include "services/ConfigurationManagerImpl.h"
#include "services/PathManager.h"
#include "settings/PropertyMap.h"

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/thread.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <fstream>

namespace Sonvia::Testing {
namespace {

namespace fs = std::filesystem;

// "%g" writes whole numbers without a decimal point, so 1.0f and 1 are both recorded as "1" and
// 0.5 as "0.5". It keeps six significant digits: 1234567 becomes "1.23457e+06", which matters when
// a test spells out an expected call.
std::wstring Number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return Helpers::FromUtf8(text);
}

// The marshaller's requests reach the GUI thread as the main window's do.
class MarshalTarget : public wxEvtHandler {
public:
    // Has to be made on the GUI thread, because the current thread is the one the marshaller is
    // told to deliver on.
    MarshalTarget() : marshaller(this)
    {
        marshaller.SetGuiThread(std::this_thread::get_id());
        Bind(UI::MarshalEventType, [this](wxCommandEvent& event) {
            // The event carries only the number of the request; the marshaller keeps the call
            // itself and runs it here. Events with another value are ignored.
            if (event.GetInt() == UI::MarshalRequestValue)
                marshaller.RunRequest(static_cast<std::uint64_t>(event.GetExtraLong()));
        });
    }
    // Runs before the marshaller and the event handler beneath it are destroyed, so the shutdown
    // still has both.
    ~MarshalTarget() override { marshaller.Shutdown(); }

    UI::EventMarshaller marshaller;
};

// Not owned: set in SetUp and cleared in TearDown. Get dereferences it without a check.
SceneServices* gServices = nullptr;

}  // namespace

// ---- the recording visualizer ---------------------------------------------------------

RecordingVisualizer::RecordingVisualizer(wxWindow* parent)
    : FlashVisualizer(parent, 0, std::make_unique<UI::Controls::FlashHostStandIn>())
{
    // The default Echoverse's scene as the movie describes it: a save keeps it.
    description = mDescription = L"room.png";
}

// Calls may come from any thread, hence the lock. One call away from the main thread sets
// mOffThread for the rest of this object's life; Clear empties the list but leaves the flag.
void RecordingVisualizer::Record(const std::wstring& call)
{
    std::lock_guard<std::mutex> guard(mLock);
    mCalls.push_back(call);
    if (!wxThread::IsMain())
        mOffThread = true;
}

// Returns a copy made under the lock, so the caller can walk through it while further calls are
// being recorded.
std::vector<std::wstring> RecordingVisualizer::Calls() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return mCalls;
}

void RecordingVisualizer::Clear()
{
    std::lock_guard<std::mutex> guard(mLock);
    mCalls.clear();
}

bool RecordingVisualizer::AllOnGuiThread() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return !mOffThread;
}

// Looks for the exact text, arguments included. A call recorded before the wait counts as well, so
// the record has to be cleared first when only a new one will do.
bool RecordingVisualizer::WaitForCall(const std::wstring& call)
{
    return Pump([&] {
        const std::vector<std::wstring> calls = Calls();
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    });
}

// Like the other overrides here, this one only records and does not call the base class, so no
// real movie is driven.
void RecordingVisualizer::Initialize()
{
    Record(L"Initialize()");
}

void RecordingVisualizer::Close()
{
    Record(L"Close()");
}

void RecordingVisualizer::SetPreLoad(int value)
{
    Record(L"SetPreLoad(" + Number(value) + L")");
}

void RecordingVisualizer::SetDirty(int value)
{
    mDirtyFlag = value;
    Record(L"SetDirty(" + Number(value) + L")");
}

void RecordingVisualizer::SetItemIcon(const std::wstring& path)
{
    mIcon = path;
    Record(L"SetItemIcon(" + path + L")");
}

void RecordingVisualizer::SetShowVisualProps(int value)
{
    Record(L"SetShowVisualProps(" + Number(value) + L")");
}

void RecordingVisualizer::SetShowOptions(int value)
{
    Record(L"SetShowOptions(" + Number(value) + L")");
}

void RecordingVisualizer::SetShowMotionProps(int value)
{
    Record(L"SetShowMotionProps(" + Number(value) + L")");
}

void RecordingVisualizer::ToggleMenu(int value)
{
    Record(L"ToggleMenu(" + Number(value) + L")");
}

void RecordingVisualizer::SetGripEnable(int value)
{
    Record(L"SetGripEnable(" + Number(value) + L")");
}

void RecordingVisualizer::SetPlayEnable(int value)
{
    Record(L"SetPlayEnable(" + Number(value) + L")");
}

void RecordingVisualizer::SetRecordEnable(int value)
{
    Record(L"SetRecordEnable(" + Number(value) + L")");
}

void RecordingVisualizer::AddSound(const std::wstring& name)
{
    ++mSounds;
    Record(L"AddSound(" + name + L")");
}

// A positive second argument removes all sounds; otherwise the count drops by one and stops at 0,
// so 2 becomes 1 and 0 stays 0.
void RecordingVisualizer::DeleteSound(const std::wstring& name, int all)
{
    mSounds = all > 0 ? 0 : std::max(0, mSounds - 1);
    Record(L"DeleteSound(" + name + L"," + Number(all) + L")");
}

void RecordingVisualizer::SetCurrentTime(int time)
{
    Record(L"SetCurrentTime(" + Number(time) + L")");
}

void RecordingVisualizer::SetSoundPosition(float x, float y, int index)
{
    Record(L"SetSoundPosition(" + Number(x) + L"," + Number(y) + L"," + Number(index) + L")");
}

void RecordingVisualizer::SetListenerPosition(float x, float y)
{
    Record(L"SetListenerPosition(" + Number(x) + L"," + Number(y) + L")");
}

void RecordingVisualizer::SetListenerRotation(float degrees)
{
    Record(L"SetListenerRotation(" + Number(degrees) + L")");
}

void RecordingVisualizer::InitMovie(const std::wstring& movie)
{
    Record(L"InitMovie(" + movie + L")");
}

void RecordingVisualizer::RequestMovieDescription()
{
    Record(L"RequestMovieDescription()");
    // The description set by the test becomes the current one only on a request. It is stored
    // before the event is fired, as a handler that reads it would otherwise get the previous text.
    // The answer comes before this call returns.
    mDescription = description;
    FlashAsyncEvent.Fire(nullptr, false);
}

// ---- the login -------------------------------------------------------------------------

FakeLogin::FakeLogin()
{
    // The source is one for the whole process and holds a pointer to this object until the
    // destructor takes it away, so two of these should not be alive at once.
    Net::LoginCookies::SetSource(this);
}

FakeLogin::~FakeLogin()
{
    Net::LoginCookies::SetSource(nullptr);
}

// The first argument is ignored, so the answer is the same whatever is passed there. The fields
// are read on each call, which lets a test change the user or the ssl cookie halfway through.
std::wstring FakeLogin::GetCookieValue(const std::wstring&, const std::wstring& name)
{
    if (name == Net::LoginCookies::UserNameCookie())
        return user;
    if (name == Net::LoginCookies::SslCookie())
        return ssl ? L"1" : L"";
    return std::wstring();
}

// ---- the services ------------------------------------------------------------------------

struct SceneServices::State {
    // Members are destroyed in reverse order, so the home, being first, goes last and outlives the
    // others that may have files in it.
    TemporaryHome home;
    DeliveryReset delivery;
    ServiceCatalog catalog;
    Helpers::InfoProvider info;
    std::unique_ptr<MarshalTarget> marshal;
    std::unique_ptr<UI::FrameParts> parts;
};

SceneServices& SceneServices::Get()
{
    return *gServices;
}

void SceneServices::SetUp()
{
    gServices = this;
    // Comes before the folders are made, because AppData and Files read the home out of this
    // state.
    mState = std::make_unique<State>();
    State& state = *mState;
    wxTheApp->SetAppName("SONVIA");
    // A private copy of what ships with the program: tests take files away.
    fs::create_directories(AppData());
    // The iterator does not enter subfolders, and the check skips them; only the files at the top
    // are copied.
    for (const fs::directory_entry& entry : fs::directory_iterator(BuiltAppDataFolder()))
        if (entry.is_regular_file())
            fs::copy_file(entry.path(), AppData() / entry.path().filename());
    fs::create_directories(state.home.Settings());
    WriteWholeFile(state.home.Settings() / "Sonvia.exe.config",
                   "<configuration><appSettings><add key=\"LogLevel\" value=\"trace\"/>"
                   "<add key=\"EventInterval\" value=\"0\"/><add key=\"ConnectionTimeout\" value=\"5\"/>"
                   "</appSettings></configuration>");
    fs::create_directories(Files());

    CoreImp& core = CoreImp::Get();
    // The core keeps pointers to objects inside the state, which is why TearDown sets them to null
    // before it lets the state go.
    core.SetServiceCatalog(&state.catalog);
    core.SetInfoProvider(&state.info);
    core.SetResourceStore(&UI::UIResources::Get());
    core.SetEventPump([] { wxTheApp->ProcessPendingEvents(); });
    core.Initialize(sonvia::FromPath(AppData()), true, false);
    core.CreateServices();
    TheEngine().SetOutputDevice(L"Null");
    // Made only now and on this thread, which its constructor takes as the GUI thread.
    state.marshal = std::make_unique<MarshalTarget>();
    core.SetEventMarshaller(&state.marshal->marshaller);
    state.parts = std::make_unique<UI::FrameParts>();
    state.parts->RegisterStreamHandlers();
    state.parts->RegisterTasks();
}

// Undoes SetUp backwards: the parts go while the services still run, the core lets go of the
// marshaller before the services close, and the marshaller itself is destroyed only after that.
void SceneServices::TearDown()
{
    CoreImp& core = CoreImp::Get();
    mState->parts.reset();
    core.SetEventMarshaller(nullptr);
    try {
        core.CloseServices();
    } catch (const Exception& error) {
        // The error is reported as a test failure and not passed on, so the remaining steps still
        // run and no pointer into the state stays behind.
        ADD_FAILURE() << error.GetMessageUtf8();
    }
    mState->marshal.reset();
    core.SetServiceCatalog(nullptr);
    core.SetInfoProvider(nullptr);
    core.SetEventPump(nullptr);
    mState.reset();
    gServices = nullptr;
}

const fs::path& SceneServices::Root() const
{
    return mState->home.Root();
}

fs::path SceneServices::AppData() const
{
    return mState->home.AppData();
}

fs::path SceneServices::SkinsFolder() const
{
    return sonvia::ToPath(CoreImp::Get().GetPathManager()->GetSkinsFolder());
}

fs::path SceneServices::VisualFolder() const
{
    return sonvia::ToPath(CoreImp::Get().GetPathManager()->GetVisualFolder());
}

fs::path SceneServices::Files() const
{
    return Root() / "files";
}

Services::Engine& TheEngine()
{
    return *CoreImp::Get().GetEngine();
}

Services::SkinManager& Skins()
{
    return *CoreImp::Get().GetSkinManager();
}

// ---- a test with panels --------------------------------------------------------------------

PanelTest::PanelTest() : frame(new wxFrame(nullptr, wxID_ANY, "scene panels", wxPoint(0, 0), wxSize(400, 500)))
{
    ModalAnswers::Get().Clear();
    // Whatever an earlier test started has ended: its events would reach
    // this test's panels.
    EXPECT_FALSE(Skins().IsLoading()) << "a load an earlier test started is still under way";
    // As in a program just started: the scene's movies are walked from the first.
    if (auto* visual = dynamic_cast<IO::VisualStreamHandler*>(Skins().GetHandler(L"visual")))
        visual->ResetMovieIndex();
    // A panel that makes its own visualizer gets a recording one, and mScene points to the latest
    // made. The function captures this fixture, so the destructor has to remove it.
    UI::AnimationPanel::SetVisualizerMaker([this](wxWindow* parent) {
        mScene = new RecordingVisualizer(parent);
        return mScene;
    });
}

PanelTest::~PanelTest()
{
    CoreImp& core = CoreImp::Get();
    // The scene is deleted along with its parent window, so both ways the core can reach it are
    // closed first. A scene that is no longer the active one is left alone.
    if (mScene != nullptr && core.GetActiveVisualizer() == mScene) {
        core.SetActiveVisualizer(nullptr);
        core.RegisterInterface(API::IID_IVisualizer, nullptr);
    }
    // A load still being read is in before the next test begins.
    EXPECT_TRUE(Pump([] { return !Skins().IsLoading(); }));
    // A frame is only marked for deletion by Destroy; processing the events lets it really go
    // before the shared state below is reset.
    frame->Destroy();
    ProcessEvents();
    UI::AnimationPanel::SetVisualizerMaker(nullptr);
    Services::Engine& engine = TheEngine();
    engine.Stop();
    engine.LoadFile(L"");
    engine.SetPlayMotion(true);
    // No motion recorded by one test reaches a package of the next.
    engine.ResetMotion();
    if (Services::PlaylistManager* playlists = CoreImp::Get().GetPlaylistManager())
        playlists->SetActivePlaylist(-2);
    Services::SkinManager& skins = Skins();
    skins.EndCreate(false);
    skins.SetUnmatchedSongsMode(1);
    // The built-in default Echoverse is the default again.
    try {
        skins.InstallDefaultSkin();
    } catch (const Exception& error) {
        ADD_FAILURE() << error.GetMessageUtf8();
    }
    // Unloading the song changes the engine's sources, which reads the
    // current Echoverse again away from the GUI thread; making it current
    // resets the engine's motion, whose updates come back through the
    // engine's parameter queue (as do these calls'). All of it ends now, not
    // in the middle of the next test: the queue is drained once no load is
    // under way, and again should what it delivered have started one.
    bool settled = false;
    // A round waits for loads, drains the queue and then looks whether the drained updates began
    // another load. Usually the first round settles it; if the third still finds a load, the test
    // fails rather than waiting on.
    for (int round = 0; round < 3 && !settled; ++round) {
        EXPECT_TRUE(Pump([] { return !Skins().IsLoading(); }));
        EXPECT_TRUE(DrainEngineParameterQueue([](const std::function<bool()>& done) { return Pump(done); }));
        settled = !Skins().IsLoading();
    }
    EXPECT_TRUE(settled) << "the engine's updates keep starting loads";
    // Unused answers and exceptions still held are dropped here without failing anything, so a
    // test that cares about exceptions must take them itself.
    ModalAnswers::Get().Clear();
    TakeMainLoopExceptions();
}

// The sizer makes the panel fill the frame, and the events are processed so that showing and
// sizing have taken effect before the test goes on.
void PanelTest::ShowInFrame(wxWindow* panel)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(panel, 1, wxEXPAND);
    frame->SetSizer(sizer);
    frame->Show();
    frame->Layout();
    ProcessEvents();
}

// The scene is published in two places, as the active visualizer and under its interface id, and
// the destructor of the fixture undoes both. It stays hidden, since only its record is of
// interest.
RecordingVisualizer* PanelTest::PublishScene()
{
    mScene = new RecordingVisualizer(frame);
    mScene->Hide();
    CoreImp::Get().SetActiveVisualizer(mScene);
    CoreImp::Get().RegisterInterface(API::IID_IVisualizer, static_cast<API::IMovieVisualizer*>(mScene));
    return mScene;
}

// Sends the press and the release straight to the control's handlers, at a point just inside its
// corner, so the result is there on return and the real mouse plays no part.
void Press(wxWindow* control)
{
    for (const wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP}) {
        wxMouseEvent event(type);
        event.SetId(control->GetId());
        event.SetEventObject(control);
        event.m_x = 2;
        event.m_y = 2;
        control->GetEventHandler()->ProcessEvent(event);
    }
}

bool Pump(const std::function<bool()>& condition)
{
    return RunUntil(condition, 20000);
}

// The GUI thread keeps running its events until the work is done and joins only then: work that
// waits for a marshalled call would never end if this thread were already blocked in the join. The
// work must not throw, because an exception leaving a std::thread ends the program.
void OnWorkerThread(const std::function<void()>& work)
{
    std::atomic<bool> done{false};
    std::thread worker([&] {
        work();
        done = true;
    });
    EXPECT_TRUE(Pump([&] { return done.load(); }));
    worker.join();
}

std::string WriteWav(const std::string& name, int channels, double seconds)
{
    const int rate = 44100;
    // Half a second in stereo, for example, is 22050 frames and 22050 * 2 * 2 = 88200 bytes of
    // samples.
    const auto frames = static_cast<std::uint32_t>(seconds * rate);
    const std::uint32_t dataBytes = frames * static_cast<std::uint32_t>(channels) * 2;
    std::string bytes;
    // WAV numbers are stored with the lowest byte first; shifting writes them so on any machine.
    auto put32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    auto put16 = [&](std::uint16_t v) {
        bytes.push_back(static_cast<char>(v & 0xff));
        bytes.push_back(static_cast<char>(v >> 8));
    };
    bytes += "RIFF";
    // The size leaves out the first eight bytes: 4 for "WAVE", 24 for the format chunk and 8 for
    // the data chunk's header make 36, so the stereo example gives 88236.
    put32(36 + dataBytes);
    bytes += "WAVEfmt ";
    put32(16);
    put16(1);
    put16(static_cast<std::uint16_t>(channels));
    put32(rate);
    // Bytes per second, then bytes per frame: 176400 and 4 for stereo.
    put32(static_cast<std::uint32_t>(rate * channels * 2));
    put16(static_cast<std::uint16_t>(channels * 2));
    put16(16);
    bytes += "data";
    put32(dataBytes);
    // The sign changes every 50 frames, so a full wave takes 100 frames and the tone is a square
    // wave of 441 Hz, the same in each channel.
    for (std::uint32_t frame = 0; frame < frames; ++frame)
        for (int channel = 0; channel < channels; ++channel)
            put16(static_cast<std::uint16_t>(static_cast<std::int16_t>(((frame / 50) % 2 == 0 ? 3000 : -3000))));
    const fs::path path = SceneServices::Get().Files() / name;
    WriteWholeFile(path, bytes);
    return path.string();
}

// Works on the manifest that is current, not on a copy, so the name, the uuid and the edits stay
// in it after the save. The edit runs last and can replace the name or the uuid; "Mine" gets
// "uuid-Mine" otherwise.
std::wstring SavePackage(const std::wstring& name, const std::function<void(IO::SkinManifest&)>& edit)
{
    Services::SkinManager& skins = Skins();
    IO::SkinManifest* manifest = skins.GetCurrentManifest();
    // As the save dialog names it.
    manifest->properties[L"name"] = name;
    manifest->properties[L"uuid"] = L"uuid-" + name;
    if (edit)
        edit(*manifest);
    std::wstring file = name;
    return skins.SaveSkin(file, false);
}

// ---- counting handler ------------------------------------------------------------------------

EventCounter::EventCounter(SnEvent& event, std::function<void(API::IEventArgs*)> reaction)
    : mEvent(event), mReaction(std::move(reaction))
{
    // The event holds a pointer to this object until the destructor unsubscribes, so the event has
    // to outlive the counter.
    mEvent.Subscribe(this);
}

EventCounter::~EventCounter()
{
    mEvent.Unsubscribe(this);
}

int EventCounter::Invoke(API::IBase*, API::IEventArgs* args)
{
    // Counted before the reaction runs, so a reaction that reads the count finds the present event
    // included.
    ++count;
    if (mReaction)
        mReaction(args);
    return 0;
}

}  // namespace Sonvia::Testing

// The services start once for the whole binary.
static ::testing::Environment* const gSceneEnvironment =
    ::testing::AddGlobalTestEnvironment(new Sonvia::Testing::SceneServices);
