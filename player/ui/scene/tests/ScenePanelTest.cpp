// The scene panel with the program's services: its start-up, the engine's
// and the Echoverse manager's events as scene calls, the save prompt, the
// preview pictures, and once the real visualizer with the movie's peer.
#include "FileSystemPath.h"
#include "ScenePanelSupport.h"

#include "AnimationPanel.h"
#include "FlashHostStandIn.h"
#include "FlashVisualizer.h"
#include "MoviePeer.h"

#include "EngineParameterQueue.h"

#include "CoreTestSupport.h"
#include "GuiTesting.h"
#include "SkinEventArgs.h"
#include "SkinManager.h"
#include "SkinManifest.h"
#include "SyncEventArgs.h"
#include "SyncManager.h"
#include "VisualStreamHandler.h"
#include "core/CoreImp.h"
#include "engine/Engine.h"
#include "engine/MotionEventArgs.h"
#include "engine/SourceEventArgs.h"
#include "engine/StateChangeEventArgs.h"
#include "errors/Exception.h"
#include "events/ExitEventArgs.h"
#include "events/StatusEventArgs.h"
#include "services/StatusManager.h"
#include "helpers/Utf8Text.h"
#include "services/TaskManager.h"

#include <wx/frame.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace Sonvia::Testing {
namespace {

namespace fs = std::filesystem;
using UI::AnimationPanel;

// File names reach the tests as bytes, while the engine, the manager and the recorded calls use
// wide strings, so each expected path passes through here and is read as UTF-8.
std::wstring Wide(const std::string& text)
{
    return Helpers::FromUtf8(text);
}

std::wstring Number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return Wide(text);
}

// The calls whose name begins with one of the prefixes, in order.
std::vector<std::wstring> Only(const std::vector<std::wstring>& calls, std::initializer_list<const wchar_t*> prefixes)
{
    std::vector<std::wstring> kept;
    for (const std::wstring& call : calls)
        for (const wchar_t* prefix : prefixes)
            if (call.rfind(prefix, 0) == 0) {
                // A call is kept once even if two prefixes match it; without the break it would
                // appear twice and upset the comparisons of whole lists. One prefix may also take
                // in several calls, as "SetShow" does SetShowOptions and SetShowMotionProps.
                kept.push_back(call);
                break;
            }
    return kept;
}

// Holds the panel under test and closes it at the end. This destructor runs before that of
// PanelTest, so the panel has let go of the scene before the base class puts the services back.
class ScenePanelTest : public PanelTest {
protected:
    // A scene panel made and initialised in the frame.
    // Its Echoverses are read away from the GUI thread: it is started once they are in.
    AnimationPanel* Start()
    {
        // The frame is the panel's wx parent and deletes it with its other children, so the
        // fixture only closes it. Scene() is the recorder made for this panel from here on;
        // pointers taken from an earlier Start are out of date.
        panel = new AnimationPanel(frame);
        ShowInFrame(panel);
        panel->Initialize();
        // Initialize returns while the default Echoverse is still being read. A test that went on
        // at once would see the calls of that load mixed with its own.
        EXPECT_TRUE(Pump([] { return !Skins().IsLoading(); }));
        return panel;
    }
    ~ScenePanelTest() override
    {
        // Null when the test has closed and destroyed the panel itself. Close also has to cope
        // with a panel whose Initialize threw, because the missing template test leaves one here.
        if (panel != nullptr)
            panel->Close();
    }

    // Set by Start or by the test itself; whoever destroys the panel early must set it back to
    // null.
    AnimationPanel* panel = nullptr;
};

// Runs the whole start and close once per song, since the number of sounds in the scene comes from
// the song's channels, and is two when nothing is loaded.
TEST_F(ScenePanelTest, StartUpPublishesLoadsTheDefaultAndAddsTheSongsSounds)
{
    struct Row {
        const char* name;
        std::string file;
        int sounds;
    };
    // The files are written while the table is built, before any panel exists. The empty name
    // loads nothing, yet still expects two sounds, each recorded as "AddSound()".
    const Row rows[] = {{"nothing loaded", "", 2},
                        {"a stereo song", WriteWav("stereo.wav", 2, 1.0), 2},
                        {"a six-channel song", WriteWav("six.wav", 6, 1.0), 6}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Loading also starts a song, so it is stopped again: the start-up is to be seen with the
        // song's channels known but nothing playing.
        TheEngine().LoadFile(Wide(row.file));
        TheEngine().Stop();
        dynamic_cast<IO::VisualStreamHandler*>(Skins().GetHandler(L"visual"))->ResetMovieIndex();
        Start();
        CoreImp& core = CoreImp::Get();
        EXPECT_EQ(static_cast<API::IMovieVisualizer*>(Scene()), core.GetActiveVisualizer());
        // The recorder is converted by way of IMovieVisualizer, the interface the core hands out,
        // so that both sides of the comparison point at the same base part of the object.
        EXPECT_EQ(static_cast<API::IBase*>(static_cast<API::IMovieVisualizer*>(Scene())), core.GetService(17));
        EXPECT_EQ(Wide((SceneServices::Get().SkinsFolder() / "8846d764-d1f2-46f1-ba5d-cf3c670429b9.sns").string()),
                  Skins().GetCurrentLocation());

        // The default Echoverse comes in once the scene has started.
        std::vector<std::wstring> expected;
        // The sounds come before everything else, one call per channel and each with the song's
        // path. For six.wav that makes six equal AddSound lines ahead of the first
        // SetGripEnable(1).
        for (int i = 0; i < row.sounds; ++i)
            expected.push_back(L"AddSound(" + Wide(row.file) + L")");
        expected.push_back(L"SetGripEnable(1)");
        expected.push_back(L"Initialize()");
        expected.push_back(L"InitMovie(room.png)");
        expected.push_back(L"SetGripEnable(1)");
        EXPECT_EQ(expected, Only(Scene()->Calls(), {L"InitMovie", L"AddSound", L"SetGripEnable", L"Initialize"}));
        EXPECT_EQ(L"room.png", panel->GetCurrentMovie());

        // Closing must take the scene back from both places where the core offers it, the active
        // visualizer and service 17. The recorder is still readable then, because the windows are
        // destroyed only afterwards.
        panel->Close();
        EXPECT_EQ(nullptr, core.GetActiveVisualizer());
        EXPECT_EQ(nullptr, core.GetService(17));
        EXPECT_EQ(L"Close()", Scene()->Calls().back());
        panel->Destroy();
        // Keeps the fixture's destructor from closing a destroyed panel after the last row; the
        // other rows get a new one from Start.
        panel = nullptr;
    }
}

TEST_F(ScenePanelTest, AMissingTemplateStopsTheStartWithNothingSubscribed)
{
    const fs::path templateFile = SceneServices::Get().AppData() / "58b90c3c-5719-4563-8d19-97d9fd88b5f1.sns";
    // The template is moved aside, not deleted, because the services and their data folder are
    // shared by every test of the run.
    const fs::path away = SceneServices::Get().Files() / "template.away";
    fs::rename(templateFile, away);
    // Made without Start, which would go on to show the panel and wait for a load, whereas here
    // Initialize is expected to throw.
    panel = new AnimationPanel(frame);
    try {
        panel->Initialize();
        ADD_FAILURE() << "no exception";
    } catch (const Exception& error) {
        EXPECT_EQ(L"Echoverse Template not found", error.GetMessage());
    }
    // Put back before the remaining checks, so that a failure in them cannot leave the later tests
    // without a template.
    fs::rename(away, templateFile);
    // Whatever the constructor and the broken start recorded is dropped. The two events fired next
    // would leave calls in the empty list if a handler had been subscribed before the exception.
    Scene()->Clear();
    Services::StateChangeEventArgs state(1);
    TheEngine().StateChange.Fire(&state, false);
    Services::SkinEventArgs loaded(L"", L"", Skins().GetCurrentManifest());
    Skins().Loaded.Fire(&loaded, false);
    EXPECT_TRUE(Scene()->Calls().empty());
}

TEST_F(ScenePanelTest, UnreadableBuiltInPackagesAreReportedAndTheStartGoesOn)
{
    const fs::path templateFile = SceneServices::Get().AppData() / "58b90c3c-5719-4563-8d19-97d9fd88b5f1.sns";
    // The good bytes are kept in memory because the file itself is about to be overwritten; they
    // go back as soon as the start is over, before anything is checked.
    const std::string templateBytes = ReadWholeFile(templateFile);
    const fs::path installed = SceneServices::Get().SkinsFolder() / "8846d764-d1f2-46f1-ba5d-cf3c670429b9.sns";
    // Installing comes before the damage, so that it works from the intact package and the start
    // then meets the damaged copy.
    Skins().InstallDefaultSkin();
    WriteWholeFile(templateFile, "not a package");
    WriteWholeFile(installed, "not a package either");
    // Declared before the counter that fills it: locals are destroyed in reverse order, so the
    // handler is unsubscribed while the list it refers to still exists.
    std::vector<std::wstring> messages;
    EventCounter status(CoreImp::Get().GetStatusManager()->StatusChanged, [&](API::IEventArgs* args) {
        auto* shown = dynamic_cast<StatusEventArgs*>(args);
        if (shown != nullptr && shown->Kind == StatusEventArgs::Message)
            messages.push_back(shown->Text);
    });
    EXPECT_NO_THROW(Start());
    WriteWholeFile(templateFile, templateBytes);
    // The template gives way to the default Echoverse asked for after it
    // before it is read: only the default is reported.
    EXPECT_EQ(1u, messages.size()) << "the package that cannot be read is reported";
    EXPECT_FALSE(fs::exists(installed)) << "the damaged copy of the skins folder goes";
    EXPECT_TRUE(fs::exists(templateFile));
    const std::vector<std::wstring> calls = Scene()->Calls();
    // In a normal start InitMovie and a second SetGripEnable follow Initialize. Here no package
    // could be read, so Initialize stays the last call.
    EXPECT_EQ(L"Initialize()", calls.back()) << "the scene still starts";
    EXPECT_EQ(2, std::count(calls.begin(), calls.end(), L"AddSound()"));
}

// One started panel serves all the rows, and they run in order on the state the row before left. A
// new row has to fit into that chain: "a picture again", for example, needs the bare room of the
// row before it.
TEST_F(ScenePanelTest, TheEnginesAndTheManagersEventsBecomeSceneCalls)
{
    const std::string six = WriteWav("six.wav", 6, 1.0);
    const std::string stereo = WriteWav("stereo.wav", 2, 5.0);
    Services::Engine& engine = TheEngine();
    engine.LoadFile(Wide(six));
    engine.Stop();
    engine.TranslateListener(0.3f, 0.6f);
    engine.RotateListener(30.0f);
    Start();
    // SavePackage writes the current Echoverse, so these files can only be made once Start has
    // loaded one. Both keep its room.png and differ in the motion lock, which should come out as
    // SetGripEnable(0) or SetGripEnable(1).
    const std::wstring locked = SavePackage(L"Locked", [](IO::SkinManifest& m) { m.motionLock = true; });
    const std::wstring unlocked = SavePackage(L"Unlocked", [](IO::SkinManifest& m) { m.motionLock = false; });
    // An earlier page's sentence in place of the location: it names no file.
    const std::wstring shown = Scene()->description;
    // Saving takes the scene's text from the movie's last answer. The answer is therefore changed
    // and requested before the save, then restored and requested again so that later saves do not
    // carry the sentence.
    Scene()->description = L"SONVIA scene with 1 sound";
    Scene()->RequestMovieDescription();
    const std::wstring namingNone = SavePackage(L"Naming none", nullptr);
    Scene()->description = shown;
    Scene()->RequestMovieDescription();
    // The scene template has no movie keys at all.
    const std::wstring keyless =
        sonvia::FromPath(SceneServices::Get().AppData() / sonvia::ToPath(Services::SkinManager::SceneTemplateFile));

    // Raises the event directly with made-up arguments, so a row tests the panel's handler without
    // moving anything in the engine.
    auto fire = [](SnEvent& event, API::IEventArgs* args) { event.Fire(args, false); };
    auto load = [](const std::wstring& package) { LoadEchoverse(package); };
    using Calls = std::vector<std::wstring>;
    struct Row {
        // The expected calls are a function, not a list, because some depend on what the engine
        // holds after the action. They are worked out once the action has run.
        const char* name;
        std::function<void()> action;
        std::function<Calls()> expected;
        std::vector<const wchar_t*> only = {};  // the calls looked at; all when empty
        // When set, only as many calls as are expected get compared and later ones are ignored. A
        // missing or wrong call among the first still fails.
        bool prefixOnly = false;
    };
    const Row rows[] = {
        {"a source channel moved",
         [&] {
             // The first argument is 0 for the listener and counts channels from 1, while the
             // scene counts sounds from 0: channel 3 moves sound 2.
             Services::MotionEventArgs moved(3, 0.25f, 0.75f, -1.0f);
             fire(engine.TranslationUpdate, &moved);
         },
         [] { return Calls{L"SetSoundPosition(0.25,0.75,2)"}; }},
        {"the listener moved",
         [&] {
             Services::MotionEventArgs moved(0, 0.5f, 0.25f, -1.0f);
             fire(engine.TranslationUpdate, &moved);
         },
         [] { return Calls{L"SetListenerPosition(0.5,0.25)"}; }},
        {"a position not given refreshes every position",
         [&] {
             // A value of -1 means that it was not given. With y missing, the x of 0.5 is not used
             // either, and the scene is given every place anew from the engine.
             Services::MotionEventArgs moved(2, 0.5f, -1.0f, -1.0f);
             fire(engine.TranslationUpdate, &moved);
         },
         [&] {
             float x = 0;
             float y = 0;
             engine.GetListenerPosition(&x, &y);
             Calls calls = {L"SetListenerPosition(" + Number(x) + L"," + Number(y) + L")"};
             // Six channels for the six.wav loaded at the top, so seven calls with the listener's
             // first. This row has to run before the one that loads the stereo song.
             for (int channel = 0; channel < 6; ++channel) {
                 engine.GetSourceTranslation(0, channel, &x, &y);
                 calls.push_back(L"SetSoundPosition(" + Number(x) + L"," + Number(y) + L"," + Number(channel) + L")");
             }
             return calls;
         }},
        {"a rotation without arguments is read from the engine", [&] { fire(engine.RotationUpdate, nullptr); },
         [&] {
             float degrees = -1;
             static_cast<API::IEngine&>(engine).GetListenerRotation(&degrees);
             return Calls{L"SetListenerRotation(" + Number(degrees) + L")"};
         }},
        {"a rotation given",
         [&] {
             Services::MotionEventArgs turned(0, -1.0f, -1.0f, 45.0f);
             fire(engine.RotationUpdate, &turned);
         },
         [] { return Calls{L"SetListenerRotation(45)"}; }},
        {"the same number of channels again",
         [&] {
             // Six channels again, as many as the scene has sounds. Adding them anew would lose
             // the places they already have, so no call at all is expected.
             Services::SourceEventArgs same(0, Wide(six));
             fire(engine.SourceUpdated, &same);
         },
         [] { return Calls{}; }},
        {"saved",
         [&] {
             // MarkDirty sets the flag without recording a call, unlike SetDirty(1), so the list
             // holds only what the save itself causes.
             Scene()->MarkDirty();
             SavePackage(L"Saved", nullptr);
         },
         [] { return Calls{L"SetDirty(0)", L"SetPlayEnable(0)", L"SetDirty(0)"}; },
         {L"SetDirty", L"SetPlayEnable"}},
        {"an Echoverse that locks its motion", [&] { load(locked); },
         [] { return Calls{L"SetPreLoad(1)", L"InitMovie(room.png)", L"SetGripEnable(0)"}; },
         {L"SetPreLoad", L"InitMovie", L"SetGripEnable"}},
        {"an Echoverse that does not", [&] { load(unlocked); },
         [] { return Calls{L"SetPreLoad(1)", L"InitMovie(room.png)", L"SetGripEnable(1)"}; },
         {L"SetPreLoad", L"InitMovie", L"SetGripEnable"}},
        // The room before showed a picture: the scene starts afresh on the bare room.
        {"an Echoverse whose first scene names no file", [&] { load(namingNone); },
         [] { return Calls{L"SetPreLoad(1)", L"InitMovie()", L"SetGripEnable(1)"}; },
         {L"SetPreLoad", L"InitMovie", L"SetGripEnable"}},
        {"a picture again", [&] { load(unlocked); },
         [] { return Calls{L"InitMovie(room.png)"}; },
         {L"InitMovie"}},
        {"an Echoverse without movie keys", [&] { load(keyless); },
         [] { return Calls{L"SetPreLoad(1)", L"InitMovie()", L"SetGripEnable(1)"}; },
         {L"SetPreLoad", L"InitMovie", L"SetGripEnable"}},
        {"a song with another number of channels",
         [&] {
             // Comes last because it replaces the song the rows above rely on. Going from six
             // channels to two removes all sounds with one call and then adds two, rather than
             // dropping four.
             engine.LoadFile(Wide(stereo));
             engine.Stop();
         },
         [&] { return Calls{L"DeleteSound(,1)", L"AddSound(" + Wide(stereo) + L")", L"AddSound(" + Wide(stereo) + L")"}; },
         {L"DeleteSound", L"AddSound"}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // What the engine still hands over from before runs first.
        ASSERT_TRUE(DrainEngineParameterQueue([](const std::function<bool()>& done) { return Pump(done); }));
        // Calls already handed to the GUI thread are delivered now, before Clear, so that they are
        // not counted as effects of this row.
        ProcessEvents();
        Scene()->Clear();
        row.action();
        const Calls expected = row.expected();
        Calls calls = Scene()->Calls();
        if (!row.only.empty()) {
            Calls kept;
            for (const std::wstring& call : calls)
                for (const wchar_t* prefix : row.only)
                    if (call.rfind(prefix, 0) == 0) {
                        kept.push_back(call);
                        break;
                    }
            calls = kept;
        }
        if (row.prefixOnly && calls.size() > expected.size())
            calls.resize(expected.size());
        EXPECT_EQ(expected, calls);
        // An empty movie name must reach the panel's own state too, otherwise it would go on
        // naming the picture of the Echoverse before.
        if (std::find(expected.begin(), expected.end(), L"InitMovie()") != expected.end()) {
            EXPECT_EQ(L"", panel->GetCurrentMovie());
        }
    }
    EXPECT_TRUE(Scene()->AllOnGuiThread());
}

TEST_F(ScenePanelTest, PlayPauseResumeAndStopSwitchTheScenesPlayState)
{
    Services::Engine& engine = TheEngine();
    // Thirty seconds, so that the song cannot end by itself and switch the play state while the
    // steps run.
    const std::wstring song = Wide(WriteWav("long.wav", 2, 30.0));
    Start();
    // Each step starts from the state the one before left. Pause is a toggle: the first call halts
    // the song and the second lets it go on.
    const struct {
        const char* name;
        std::function<void()> action;
        const wchar_t* call;
    } steps[] = {{"play", [&] { engine.LoadFile(song); }, L"SetPlayEnable(1)"},
                 {"pause", [&] { engine.Pause(); }, L"SetPlayEnable(0)"},
                 {"resume", [&] { engine.Pause(); }, L"SetPlayEnable(1)"},
                 {"stop", [&] { engine.Stop(); }, L"SetPlayEnable(0)"}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        // Pause and stop wait for the same text, SetPlayEnable(0). Without clearing, stop would be
        // satisfied by the call that pause left behind.
        Scene()->Clear();
        step.action();
        EXPECT_TRUE(Scene()->WaitForCall(step.call));
    }
    EXPECT_TRUE(Scene()->AllOnGuiThread()) << "the engine's state changes come from its own threads";
}

TEST_F(ScenePanelTest, EndingCreationKeepsTheScenesTextAndVersion)
{
    // The text and version are set after the start, and the text is also requested, because the
    // scene only hands out a description the movie has answered with.
    Start();
    Scene()->description = L"a scene of one's own";
    Scene()->version = 1.5f;
    Scene()->RequestMovieDescription();
    Scene()->Clear();
    Skins().BeginCreate(true);
    Skins().EndCreate(true);
    EXPECT_EQ((std::vector<std::wstring>{L"SetShowVisualProps(0)", L"SetShowMotionProps(0)"}),
              Only(Scene()->Calls(), {L"SetShowVisualProps", L"SetShowMotionProps"}));
    // The version is stored as text with six decimals, so 1.5 becomes "1.500000".
    EXPECT_EQ(L"1.500000", Skins().GetCurrentManifest()->properties[L"visualVersion"]);
    auto* visual = dynamic_cast<IO::VisualStreamHandler*>(Skins().GetHandler(L"visual"));
    ASSERT_NE(nullptr, visual);
    visual->ResetMovieIndex();
    EXPECT_EQ(L"a scene of one's own", visual->GetMovieForTime(0));
}

// Checks both sides of the rule: a cleared Echoverse is replaced by the default, except while the
// listener's motion is being recorded, when a load would disturb the recording.
TEST_F(ScenePanelTest, AClearedEchoverseGivesWayToTheDefaultUnlessHeadMotionRecords)
{
    Services::Engine& engine = TheEngine();
    Start();
    const std::wstring saved = SavePackage(L"Mine", nullptr);
    Skins().ClearSkin();
    EXPECT_TRUE(Pump([] { return !Skins().IsLoading(); }));
    EXPECT_EQ(Wide((SceneServices::Get().SkinsFolder() / "8846d764-d1f2-46f1-ba5d-cf3c670429b9.sns").string()),
              Skins().GetCurrentLocation());

    // The first half ended on the default, so the saved Echoverse is loaded again; clearing it
    // must then visibly leave an empty location.
    ASSERT_TRUE(LoadEchoverse(saved));
    engine.LoadFile(Wide(WriteWav("record.wav", 2, 30.0)));
    ASSERT_TRUE(Pump([&] { return engine.IsPlaying(); }));
    ASSERT_TRUE(engine.ExecuteCommand(L"RecordMode", {L"0", L"1"}));
    engine.SetRecordEnable(0, true);
    // Recording is not switched on at once. Clearing before the engine reports it would take the
    // ordinary path and bring in the default.
    ASSERT_TRUE(Pump([&] { return engine.GetRecordMotion(0); }));
    Skins().ClearSkin();
    EXPECT_TRUE(Pump([] { return !Skins().IsLoading(); }));
    EXPECT_EQ(L"", Skins().GetCurrentLocation()) << "the scene being recorded stays";
    // The engine outlives this test, so recording and its mode are switched off again.
    engine.SetRecordEnable(0, false);
    engine.ExecuteCommand(L"RecordMode", {L"0", L"0"});
}

TEST_F(ScenePanelTest, ASceneWithChangesAsksBeforeItIsReplacedOrTheUserClosesTheProgram)
{
    Start();
    const std::wstring other = SavePackage(L"Other", nullptr);
    const std::wstring question = L"The current Echoverse has been modified, do you want to save it?";
    struct Row {
        const char* name;
        bool dirty;
        // For example Yes, OK, Yes answers the question, then the save dialog, then the box that
        // dialog raises. Both Yes rows differ only in the last answer, which decides between
        // SetDirty(0) and SetShowOptions(1) at the end.
        std::vector<int> answers;  // the question, then the save dialog's own boxes
        bool stopped;
        std::vector<std::wstring> calls;
    };
    const Row rows[] = {
        {"no changes", false, {}, false, {}},
        {"Cancel", true, {wxID_CANCEL}, true, {}},
        {"No", true, {wxID_NO}, false, {L"SetDirty(0)"}},
        {"Yes, then the dialog cancelled",
         true,
         {wxID_YES, wxID_OK, wxID_CANCEL},
         true,
         {L"SetShowVisualProps(0)", L"SetShowMotionProps(0)", L"SetShowOptions(0)", L"RequestMovieDescription()",
          L"SetShowOptions(1)"}},
        {"Yes, then saved",
         true,
         {wxID_YES, wxID_OK, wxID_YES},
         false,
         {L"SetShowVisualProps(0)", L"SetShowMotionProps(0)", L"SetShowOptions(0)", L"RequestMovieDescription()",
          L"SetDirty(0)"}},
    };
    // The same table is run for both ways of losing a scene, as the prompt and its calls have to
    // be the same for each.
    for (const bool exiting : {false, true}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.name) + (exiting ? " at exit" : " at a switch"));
            // SetDirty is itself recorded, so the list is cleared after it; otherwise every row
            // would begin with the test's own call.
            Scene()->SetDirty(row.dirty ? 1 : 0);
            Scene()->Clear();
            ModalAnswers::Get().Clear();
            for (int answer : row.answers)
                ModalAnswers::Get().Queue(answer);
            bool stopped = false;
            if (exiting) {
                ExitEventArgs exit;
                CoreImp::Get().PlayerExit.Fire(&exit, false);
                stopped = exit.Cancel != 0;
            } else {
                // Stopped at once, or read away from the GUI thread.
                std::wstring path = other;
                Skins().LoadSkin(path, true, false);
                // A refused switch never begins to load, so not loading right after LoadSkin means
                // that it was stopped. This must be read before the wait below, after which
                // nothing is loading in either case.
                stopped = !Skins().IsLoading();
                EXPECT_TRUE(Pump([] { return !Skins().IsLoading(); }));
            }
            EXPECT_EQ(row.stopped, stopped);
            EXPECT_EQ(row.calls, Only(Scene()->Calls(), {L"SetShow", L"RequestMovie", L"SetDirty"}));
            const auto& shown = ModalAnswers::Get().GetShown();
            // The save dialog adds boxes of its own, so the count is cut to one: the check is
            // whether anything was shown, and the first box is then compared with the question.
            ASSERT_EQ(row.answers.empty() ? 0u : 1u, std::min<size_t>(shown.size(), 1u));
            if (!shown.empty()) {
                EXPECT_EQ(wxString(question), shown[0].text);
                EXPECT_EQ(wxString("SONVIA"), shown[0].caption);
            }
            if (row.answers.size() == 3) {
                EXPECT_EQ(wxString("Save Echoverse"), shown.back().caption);
            }
        }
    }

    // A close from outside asks nobody and is not refused; the change stays
    // unsaved.
    Scene()->SetDirty(1);
    Scene()->Clear();
    ModalAnswers::Get().Clear();
    ExitEventArgs outside;
    // The handler has to look at this before it asks: the scene is dirty, and with no answers
    // queued a box would show up in the list checked below.
    outside.Refusable = false;
    CoreImp::Get().PlayerExit.Fire(&outside, false);
    EXPECT_EQ(0, outside.Cancel);
    EXPECT_TRUE(ModalAnswers::Get().GetShown().empty());
    EXPECT_TRUE(Only(Scene()->Calls(), {L"SetShow", L"RequestMovie", L"SetDirty"}).empty());
    EXPECT_EQ(1, Scene()->IsDirty());

    // Off the GUI thread nobody is asked and nothing stops.
    Scene()->SetDirty(1);
    ModalAnswers::Get().Clear();
    Services::SkinEventArgs check(L"", L"", nullptr);
    // The GUI thread goes on running its events meanwhile, so a question passed over to it would
    // still be shown and noticed.
    OnWorkerThread([&] { Skins().ChangesCheck.Fire(&check, false); });
    EXPECT_EQ(0, check.Flag);
    EXPECT_TRUE(ModalAnswers::Get().GetShown().empty());
    EXPECT_EQ(1, Scene()->IsDirty());
    // Leaves no unsaved change behind for the closing of the panel and the fixture's clean-up.
    Scene()->SetDirty(0);
}

TEST_F(ScenePanelTest, APreviewPictureReplacesTheItemIconAndItsCopyGoes)
{
    Start();
    const fs::path picture = SceneServices::Get().Files() / "picture.png";
    // The bytes are no image on purpose: the test follows the copying, naming and deleting of the
    // file, not its display.
    WriteWholeFile(picture, "not really a picture");
    Services::SyncManager* sync = CoreImp::Get().GetSyncManager();
    auto fetch = [&] {
        // The download raises the preview event before it returns, so the scene's last call can be
        // read straight after it. The source is a path on this machine, which has to be allowed
        // explicitly.
        const std::wstring copy = sync->DownloadVisualFile(sonvia::FromPath(picture), Services::SyncManager::LocalSource::Allowed);
        EXPECT_FALSE(copy.empty());
        return sonvia::ToPath(copy);
    };
    const fs::path first = fetch();
    EXPECT_EQ(L"SetItemIcon(" + Wide(first.filename().string()) + L")", Scene()->Calls().back());
    const fs::path second = fetch();
    EXPECT_EQ(L"SetItemIcon(" + Wide(second.filename().string()) + L")", Scene()->Calls().back());
    EXPECT_FALSE(fs::exists(first)) << "the previous copy is deleted";
    EXPECT_TRUE(fs::exists(second));

    Scene()->Clear();
    // The name already shown is announced again. Treating it as a new picture would delete the
    // previous copy, which here is the very file in use.
    Services::SyncEventArgs same(Wide(second.filename().string()));
    sync->OnPreview.Fire(&same, false);
    EXPECT_TRUE(Scene()->Calls().empty());
    EXPECT_TRUE(fs::exists(second));

    // An icon the movie named outside the visual folder stays where it is.
    Scene()->SetItemIcon(sonvia::FromPath(picture));
    Services::SyncEventArgs next(sonvia::FromPath(second));
    sync->OnPreview.Fire(&next, false);
    EXPECT_TRUE(fs::exists(picture));
    EXPECT_EQ(L"SetItemIcon(" + sonvia::FromPath(second) + L")", Scene()->Calls().back());
}

TEST_F(ScenePanelTest, ADoubleClickOnTheSceneTogglesTheTaskDisplay)
{
    Start();
    Services::TaskManager* tasks = CoreImp::Get().GetTaskManager();
    EventCounter modes(tasks->ModeChanged);
    wxCommandEvent doubleClick(wxEVT_COMMAND_LEFT_DCLICK, Scene()->GetId());
    doubleClick.SetEventObject(Scene());
    // This is a command event, which wx may pass on from the scene to its parents. Exactly one
    // change is expected, so it must not be handled at both levels.
    Scene()->GetEventHandler()->ProcessEvent(doubleClick);
    EXPECT_EQ(1, modes.count);
    panel->GetEventHandler()->ProcessEvent(doubleClick);
    EXPECT_EQ(2, modes.count) << "and back";
}

// The real visualizer: what the movie receives at start-up, once it connects.
TEST_F(ScenePanelTest, TheMovieReceivesTheStartUpCallsInOrder)
{
    // No song is loaded, which gives the two addSound() calls with empty names in the list below.
    TheEngine().LoadFile(L"");
    // A state the load hands over after the start would send its switch again,
    // last in the movie's replay.
    ASSERT_TRUE(DrainEngineParameterQueue([](const std::function<bool()>& done) { return Pump(done); }));
    UI::Controls::FlashVisualizer* visualizer = nullptr;
    // Takes the place of the fixture's maker, so this test reaches the scene through its own
    // pointer and not through Scene(). The lambda refers to a local variable; PanelTest puts the
    // former maker back at the end.
    UI::AnimationPanel::SetVisualizerMaker([&](wxWindow* parent) {
        visualizer = new UI::Controls::FlashVisualizer(parent, 0, std::make_unique<UI::Controls::FlashHostStandIn>());
        return visualizer;
    });
    Start();
    ASSERT_NE(nullptr, visualizer);
    // Each Echoverse the start loads resets the engine's motion, and the
    // listener's place comes back from the engine's own thread: it is in the
    // scene before the movie connects.
    ASSERT_TRUE(DrainEngineParameterQueue([](const std::function<bool()>& done) { return Pump(done); }));
    // The link hands the movie's connection to the GUI thread: read on another one.
    MoviePeer peer;
    // Filled on the worker thread and read here without a lock, which is sound because
    // OnWorkerThread returns only after that thread has ended.
    std::vector<std::string> received;
    OnWorkerThread([&] {
        if (!peer.Connect(visualizer->GetLinkPort()))
            return;
        // Eleven is the length of the list expected below and has to change with it. If a call
        // fails to come, the loop ends early and the comparison shows where the list stops.
        for (int i = 0; i < 11; ++i) {
            const auto invoke = peer.NextInvoke();
            if (!invoke.has_value())
                return;
            received.push_back(invoke->Call());
        }
    });
    // The scene as the start-up left it: its sounds, then each switch's last
    // value (the default Echoverse came in after the scene started), then the
    // listener as the default Echoverse's motion reset left it.
    EXPECT_EQ((std::vector<std::string>{"deleteSound(1)", "addSound()", "addSound()", "setPreLoad(1)",
                                        "setLogEnable(1)", "initMovieString(\"room.png\")", "setPlayEnable(0)",
                                        "setStatusText(\"UnLocked\")", "setGripEnable(1)",
                                        "setListenerRotation(0.000000)", "setListenerPosition(0.500000,0.500000)"}),
              received);

    // An Echoverse that locks its motion: the movie starts on it with its grips off.
    ASSERT_TRUE(peer.Send("GetMovieDescrip,0,room.png"));
    // The movie's answer must have arrived before the save, which writes the scene's description
    // into the package; the last field of the message is what becomes that description.
    ASSERT_TRUE(Pump([&] { return visualizer->GetMovieDescription() == L"room.png"; }));
    std::wstring locked = SavePackage(L"Locked for the movie", [](IO::SkinManifest& m) { m.motionLock = true; });
    ASSERT_TRUE(LoadEchoverse(locked));
    std::vector<std::string> grips;
    OnWorkerThread([&] {
        // Reading goes on with the same connection from where the first eleven calls ended. Calls
        // of other names are skipped, and ten seconds without one end the loop with fewer than two
        // entries, which fails the check.
        while (grips.size() < 2) {
            const auto invoke = peer.NextInvoke(std::chrono::seconds(10));
            if (!invoke.has_value())
                return;
            if (invoke->name == "setGripEnable")
                grips.push_back(invoke->Call());
        }
    });
    EXPECT_EQ((std::vector<std::string>{"setGripEnable(0)", "setGripEnable(0)"}), grips)
        << "the movie's start and the Echoverse's load";
}

}  // namespace
}  // namespace Sonvia::Testing
