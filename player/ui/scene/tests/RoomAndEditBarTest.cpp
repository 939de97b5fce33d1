// The room model panel and the Echoverse edit bar with the program's
// services: their controls, what they do to the engine, the Echoverse
// manager and the scene, and that updates from other threads change their
// windows on the GUI thread only.
#include "ScenePanelSupport.h"

#include "RoomModelPanel.h"
#include "SkinSourcePanel.h"

#include "CustomToolBar.h"
#include "GuiTesting.h"
#include "PictureControlEx.h"
#include "PictureToggleControl.h"
#include "logic/ToggleGeometry.h"
#include "helpers/Utf8Text.h"
#include "SkinEventArgs.h"
#include "SkinManager.h"
#include "SkinManifest.h"
#include "UIResources.h"
#include "core/CoreImp.h"
#include "engine/Engine.h"
#include "services/TaskManager.h"

#include <wx/frame.h>
#include <wx/tooltip.h>

#include <cstring>
#include <thread>

namespace Sonvia::Testing {
namespace {

using UI::RoomModelPanel;
using UI::SkinSourcePanel;

// The panels with their window updates watched.
class WatchedRoomModelPanel : public RoomModelPanel {
public:
    using RoomModelPanel::RoomModelPanel;
    // The thread is noted before the base class does its work, so an update arriving on the wrong
    // thread is on record even if the base then fails.
    void UpdateMotionTool(bool withToolTip) override
    {
        threads.push_back(std::this_thread::get_id());
        RoomModelPanel::UpdateMotionTool(withToolTip);
    }
    std::vector<std::thread::id> threads;
};

class WatchedSkinSourcePanel : public SkinSourcePanel {
public:
    using SkinSourcePanel::SkinSourcePanel;
    // A start or an end of creation mode adds an entry here and a loaded Echoverse adds one in
    // OnSkinLoaded. Both go into the same list, so its size is the number of updates of either
    // kind.
    void OnCreationChanged() override
    {
        threads.push_back(std::this_thread::get_id());
        SkinSourcePanel::OnCreationChanged();
    }
    void OnSkinLoaded(API::IEventArgs* args) override
    {
        threads.push_back(std::this_thread::get_id());
        SkinSourcePanel::OnSkinLoaded(args);
    }
    std::vector<std::thread::id> threads;
};

// Compares with the thread that calls it, so it has to be called from the test's own body. An
// empty list gives false: without that, a test whose updates never arrived would pass.
bool OnlyGuiThread(const std::vector<std::thread::id>& threads)
{
    for (const std::thread::id& thread : threads)
        if (thread != std::this_thread::get_id())
            return false;
    return !threads.empty();
}

// What the toggle writes beside its picture (on the side given).
std::string Caption(UI::Controls::PictureToggleControl* toggle, int imageSide)
{
    // The side changes the text as well as the place: with 0 the number comes first ("2  Space"),
    // with 512 it comes last ("Reverb  3").
    return Helpers::ToUtf8(
        UI::Controls::ToggleDrawnCaption(toggle->GetLabel().ToStdWstring(), toggle->GetValue(), imageSide));
}

// The panel is a child of the fixture's frame, which deletes it. This destructor runs before the
// one of PanelTest, so the panel is closed while its window and the services it listens to are
// still there.
class RoomModelPanelTest : public PanelTest {
protected:
    RoomModelPanelTest()
    {
        panel = new WatchedRoomModelPanel(frame);
        ShowInFrame(panel);
        panel->Initialize();
    }
    ~RoomModelPanelTest() override { panel->Close(); }

    WatchedRoomModelPanel* panel;
};

// Space starts at 1 and goes 2, 3, 1; reverb starts at 2 and goes 3, 1, 2. Three presses therefore
// visit each value once and cover the step from the last value back to the first.
TEST_F(RoomModelPanelTest, SpaceAndReverbStepThroughTheirValuesAndApplyEachAtOnce)
{
    Services::Engine& engine = TheEngine();
    engine.SetRoomEnvironment(1);
    engine.SetRoomIntensity(2);
    // The engine was set directly, so the controls are made to read it again; the first press then
    // counts on from 1 and 2.
    panel->RefreshFromEngine();
    const struct {
        int space;
        const char* spaceCaption;
        int reverb;
        int engineIntensity;
        const char* reverbCaption;
    } clicks[] = {{2, "2  Space", 3, 1, "Reverb  3"}, {3, "3  Space", 1, -1, "Reverb  1"}, {1, "1  Space", 2, 0, "Reverb  2"}};
    for (const auto& click : clicks) {
        SCOPED_TRACE(click.spaceCaption);
        Press(panel->GetSpaceControl());
        EXPECT_EQ(click.space, engine.GetRoomEnvironment());
        EXPECT_EQ(click.spaceCaption, Caption(panel->GetSpaceControl(), 0));
        Press(panel->GetReverbControl());
        EXPECT_EQ(click.reverb, engine.GetRoomIntensity());
        // The engine's scale lies two below the panel's: 3 is 1, 1 is -1 and 2 is 0.
        EXPECT_EQ(click.engineIntensity, engine.GetRoomIntensity() - 2) << "the engine's own scale";
        EXPECT_EQ(click.reverbCaption, Caption(panel->GetReverbControl(), 512));
    }
    // Exceptions from handlers are collected by the main loop and do not reach the test by
    // themselves, so they are asked for here.
    EXPECT_TRUE(TakeMainLoopExceptions().empty());
}

// The package is saved with space 3 and reverb 1, then the engine is moved to 1 and 2. What the
// controls show after the load can thus only come from the package, not from values left over in
// the engine.
TEST_F(RoomModelPanelTest, ALoadedEchoverseShowsItsRoomAndItsMotion)
{
    Services::Engine& engine = TheEngine();
    engine.SetRoomEnvironment(3);
    engine.SetRoomIntensity(1);
    const std::wstring big = SavePackage(L"Big room", nullptr);
    engine.SetRoomEnvironment(1);
    engine.SetRoomIntensity(2);
    ASSERT_TRUE(LoadEchoverse(big));
    // An index counts the control's states from 0 while the value is the engine's number, so space
    // 3 is index 2 and reverb 1 is index 0.
    EXPECT_EQ(2, panel->GetSpaceControl()->GetIndex()) << "spa1.png, the third state";
    EXPECT_EQ(3.0, panel->GetSpaceControl()->GetValue());
    EXPECT_EQ(0, panel->GetReverbControl()->GetIndex()) << "int3.png, the first state";
    EXPECT_EQ(1.0, panel->GetReverbControl()->GetValue());
    EXPECT_FALSE(panel->IsMotionToolShown()) << "no motion in this Echoverse";

    const float rotation[] = {0.0f, 90.0f, 180.0f};
    engine.LoadListenerRotationData(rotation, 3);
    // The engine holds the data now; the panel hears of it through the window's events.
    EXPECT_TRUE(Pump([&] {
        engine.RefreshMotionStatus();
        return panel->IsMotionToolShown();
    }));
    // No pumping follows the reset: the tool has to be gone by the time the call returns.
    engine.ResetMotion();
    EXPECT_FALSE(panel->IsMotionToolShown());
}

// The label and the tip name what the next press will do, not the present state: while motion
// plays the tool says "Stop Moves". The two rows go to stopped and back, so the second press ends
// where the test began.
TEST_F(RoomModelPanelTest, TheMotionToolStopsAndResumesMotionPlayback)
{
    Services::Engine& engine = TheEngine();
    engine.SetPlayMotion(true);
    UI::Controls::PictureControlEx* tool = panel->GetMotionTool();
    EXPECT_EQ(wxString("Stop Moves"), tool->GetText());
    EXPECT_EQ(wxString("Pause Motion Playback"), tool->GetToolTipText());
    const struct {
        bool plays;
        const char* label;
        const wchar_t* picture;
        const char* tip;
    } clicks[] = {{false, "Start Moves", L"motion.png", "Resume Motion Playback"},
                  {true, "Stop Moves", L"motion_on.png", "Pause Motion Playback"}};
    for (const auto& click : clicks) {
        SCOPED_TRACE(click.label);
        Press(tool);
        EXPECT_EQ(click.plays, engine.GetPlayMotion());
        EXPECT_EQ(wxString(click.label), tool->GetText());
        EXPECT_EQ(wxString(click.tip), tool->GetToolTipText());
        // The picture is compared by its pixels, since the control reports no file name. wxImage
        // holds three bytes for each pixel in GetData and keeps the alpha apart, so this compares
        // the colours only.
        const wxImage shown = tool->GetBitmap().ConvertToImage();
        const wxImage expected = UI::UIResources::Get().GetImage(click.picture);
        ASSERT_TRUE(shown.IsOk());
        EXPECT_EQ(0, std::memcmp(shown.GetData(), expected.GetData(), expected.GetWidth() * expected.GetHeight() * 3));
    }
}

TEST_F(RoomModelPanelTest, UpdatesFromOtherThreadsChangeTheControlsOnTheGuiThread)
{
    // Initialize has run in the fixture, and updates it caused must not count towards the two
    // expected below.
    panel->threads.clear();
    OnWorkerThread([] { TheEngine().UpdateMotionStatus.Fire(nullptr, false); });
    // The arguments live on this thread's stack while the worker uses them; that holds because
    // OnWorkerThread joins the worker before it returns.
    Services::SkinEventArgs loaded(L"", L"", Skins().GetCurrentManifest());
    OnWorkerThread([&] { Skins().Loaded.Fire(&loaded, false); });
    // One update for the motion status and one for the loaded Echoverse. The exact count also
    // catches an update that is delivered twice.
    EXPECT_EQ(2u, panel->threads.size());
    EXPECT_TRUE(OnlyGuiThread(panel->threads));
}

// The scene is published before the panel is made and initialized, so the panel finds a recording
// scene from its first call on.
class SkinSourcePanelTest : public PanelTest {
protected:
    SkinSourcePanelTest()
    {
        PublishScene();
        panel = new WatchedSkinSourcePanel(frame);
        ShowInFrame(panel);
        panel->Initialize();
    }
    ~SkinSourcePanelTest() override { panel->Close(); }

    // True only when the two bars have changed places completely. False does not prove that the
    // start bar is back, so a test that needs this asks for the start bar as well.
    bool EditBarShown() { return panel->GetEditBar()->IsShown() && !panel->GetStartBar()->IsShown(); }
    void Command(int id)
    {
        // ProcessEvent runs the handlers before it returns, so the effects can be checked on the
        // next line. The command goes past the tool itself and works whether or not the tool is
        // enabled.
        wxCommandEvent command(wxEVT_MENU, id);
        panel->GetEventHandler()->ProcessEvent(command);
    }

    WatchedSkinSourcePanel* panel;
};

// The second press comes while creation mode is on and must not announce a second start, hence a
// count of 1 after two presses.
TEST_F(SkinSourcePanelTest, TheAddButtonStartsCreationOnceAndLeavingItBringsItBack)
{
    EventCounter started(Skins().CreationStarted);
    EXPECT_FALSE(EditBarShown());
    Press(panel->GetAddButton());
    EXPECT_TRUE(Skins().IsCreating());
    EXPECT_TRUE(EditBarShown());
    Press(panel->GetAddButton());
    EXPECT_EQ(1, started.count) << "in creation mode the button does nothing";

    Command(SkinSourcePanel::ID_MOVES);
    Command(SkinSourcePanel::ID_VISUAL);
    Skins().EndCreate(true);
    EXPECT_FALSE(EditBarShown());
    EXPECT_TRUE(panel->GetStartBar()->IsShown());
    // The record is not cleared in this test, so the list holds the scene's calls since it was
    // published, in their order; one call more or fewer fails it.
    EXPECT_EQ((std::vector<std::wstring>{L"ToggleMenu(1)", L"ToggleMenu(0)", L"SetRecordEnable(0)"}), Scene()->Calls());
}

// The visual lock greys the visual tool, hides the visual properties and shows the home task; the
// motion lock greys the moves tool and hides the motion properties. Saving is refused only when
// both are set, as nothing is left to edit, and cancel stays usable in all four rows.
TEST_F(SkinSourcePanelTest, TheEchoversesLocksGreyOutTheirTools)
{
    Services::TaskManager* tasks = CoreImp::Get().GetTaskManager();
    const struct {
        bool visualLock, motionLock;
        bool moves, visual, save;
        std::vector<std::wstring> calls;
        bool homeShown;
    } rows[] = {
        {false, false, true, true, true, {}, false},
        {true, false, true, false, true, {L"SetShowVisualProps(0)"}, true},
        {false, true, false, true, true, {L"SetShowMotionProps(0)"}, false},
        {true, true, false, false, false, {L"SetShowVisualProps(0)", L"SetShowMotionProps(0)"}, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.visualLock) + std::to_string(row.motionLock));
        // The tasks outlive a row. Without this the home task shown by the second row would still
        // be visible in the third, which expects it hidden.
        tasks->SetTaskVisibleById(SkinSourcePanel::HomeTask, false, 0);
        tasks->SetTaskVisibleById(SkinSourcePanel::UrlTask, true, 0);
        Scene()->Clear();
        IO::SkinManifest manifest;
        manifest.visualLock = row.visualLock;
        manifest.motionLock = row.motionLock;
        // Only the event is raised, no package is read: the panel takes the locks from the
        // manifest given here, and the path need not exist.
        Services::SkinEventArgs loaded(L"Locked", L"/nowhere/locked.sns", &manifest);
        Skins().Loaded.Fire(&loaded, false);
        UI::Controls::CustomToolBar* bar = panel->GetEditBar();
        EXPECT_EQ(row.moves, bar->GetTool(SkinSourcePanel::ID_MOVES)->IsThisEnabled());
        EXPECT_EQ(row.visual, bar->GetTool(SkinSourcePanel::ID_VISUAL)->IsThisEnabled());
        EXPECT_EQ(row.save, bar->GetTool(SkinSourcePanel::ID_SAVE)->IsThisEnabled());
        EXPECT_TRUE(bar->GetTool(SkinSourcePanel::ID_CANCEL)->IsThisEnabled());
        EXPECT_EQ(row.calls, Scene()->Calls());
        EXPECT_EQ(row.homeShown, tasks->IsTaskVisible(SkinSourcePanel::HomeTask) != 0);
    }
    // The task manager belongs to the whole run, so the task this test made visible is hidden
    // again for the tests that follow.
    tasks->SetTaskVisibleById(SkinSourcePanel::UrlTask, false, 0);
}

// Without changes, cancel ends creation mode with no question and no load. With changes, No leaves
// everything as it was, while Yes clears the dirty flag and loads the file again: one Loaded event
// and two CreationEnded events.
TEST_F(SkinSourcePanelTest, CancelAsksOnlyAboutChangesAndYesGoesBackToTheFile)
{
    const std::wstring mine = SavePackage(L"Mine", nullptr);
    EventCounter loaded(Skins().Loaded);
    EventCounter ended(Skins().CreationEnded);
    struct Row {
        const char* name;
        int dirty;
        std::vector<int> answers;
        bool creating;
        int loads, ends;
        std::vector<std::wstring> dirtyCalls;
    };
    const Row rows[] = {{"no changes", 0, {}, false, 0, 1, {}},
                        {"changes kept", 1, {wxID_NO}, true, 0, 0, {}},
                        {"changes dropped", 1, {wxID_YES}, false, 1, 2, {L"SetDirty(0)"}}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Skins().BeginCreate(true);
        Scene()->SetDirty(row.dirty);
        // Clearing comes after SetDirty because the recording scene writes down the test's own
        // call too, and it would be taken for one of the panel's.
        Scene()->Clear();
        // The counters are reset after BeginCreate, so that only what the cancel command causes is
        // counted.
        loaded.count = ended.count = 0;
        ModalAnswers::Get().Clear();
        for (int answer : row.answers)
            ModalAnswers::Get().Queue(answer);
        Command(SkinSourcePanel::ID_CANCEL);
        // The file is read again away from the GUI thread.
        EXPECT_TRUE(Pump([] { return !Skins().IsLoading(); }));
        EXPECT_EQ(row.creating, Skins().IsCreating());
        EXPECT_EQ(row.loads, loaded.count);
        EXPECT_EQ(row.ends, ended.count);
        EXPECT_EQ(mine, Skins().GetCurrentLocation());
        const auto& shown = ModalAnswers::Get().GetShown();
        // The number of boxes must match the number of answers, so a question asked without need
        // fails the row with no changes. It is an ASSERT because the text of the first box is read
        // next.
        ASSERT_EQ(row.answers.size(), shown.size());
        if (!shown.empty()) {
            EXPECT_EQ(wxString("Are you sure you want to lose your changes?"), shown[0].text);
            EXPECT_EQ(wxString("SONVIA"), shown[0].caption);
        }
        std::vector<std::wstring> dirtyCalls;
        // rfind with position 0 matches only at the start of the text, so "SetDirty(0)" and
        // "SetDirty(1)" are kept; other calls the reload makes on the scene are not this test's
        // concern.
        for (const std::wstring& call : Scene()->Calls())
            if (call.rfind(L"SetDirty", 0) == 0)
                dirtyCalls.push_back(call);
        EXPECT_EQ(row.dirtyCalls, dirtyCalls);
    }
    // The scene must not stay dirty nor creation mode on, or the fixture would be taken down in
    // the middle of an edit.
    Skins().EndCreate(false);
    Scene()->SetDirty(0);
}

// The question shown for real and left without an answer, or answered by
// Return (its default is No): the changes stay.
TEST_F(SkinSourcePanelTest, EscapeReturnOrTheCloseBoxOnTheLoseChangesQuestionKeepsTheChanges)
{
    const std::wstring mine = SavePackage(L"Mine", nullptr);
    EventCounter loaded(Skins().Loaded);
    for (Leave way : {Leave::Escape, Leave::Return, Leave::CloseBox}) {
        SCOPED_TRACE(NameOf(way));
        Skins().BeginCreate(true);
        Scene()->SetDirty(1);
        loaded.count = 0;
        // The command does not return while the question is open, so it is handed over as a
        // function and the helper leaves the box in the given way.
        EXPECT_TRUE(RunAndLeaveBox([this] { Command(SkinSourcePanel::ID_CANCEL); }, way));
        EXPECT_TRUE(Skins().IsCreating());
        EXPECT_EQ(0, loaded.count);
        EXPECT_EQ(1, Scene()->IsDirty());
        EXPECT_EQ(mine, Skins().GetCurrentLocation());
    }
    Skins().EndCreate(false);
    Scene()->SetDirty(0);
}

TEST_F(SkinSourcePanelTest, SaveOpensTheDialogAndTurnsTheScenesOptionsBackOn)
{
    // The answers are used up in this order, one for each box, so swapping them would cancel the
    // note and not the dialog.
    ModalAnswers::Get().Queue(wxID_OK);      // the dialog's note about the song
    ModalAnswers::Get().Queue(wxID_CANCEL);  // the dialog
    Skins().BeginCreate(true);
    Press(panel->GetEditBar()->GetTool(SkinSourcePanel::ID_SAVE));
    // SetShowOptions(0) comes before the scene is asked for its description and SetShowOptions(1)
    // after it, and the last call is made although the dialog was cancelled.
    EXPECT_EQ((std::vector<std::wstring>{L"SetShowVisualProps(0)", L"SetShowMotionProps(0)", L"SetShowOptions(0)",
                                         L"RequestMovieDescription()", L"SetShowOptions(1)"}),
              Scene()->Calls());
    ASSERT_EQ(2u, ModalAnswers::Get().GetShown().size());
    EXPECT_EQ(wxString("Save Echoverse"), ModalAnswers::Get().GetShown()[1].caption);
}

// The bars are looked at as soon as each worker has been joined, so its update must have been
// delivered by then.
TEST_F(SkinSourcePanelTest, UpdatesFromOtherThreadsChangeTheBarsOnTheGuiThread)
{
    panel->threads.clear();
    Services::SkinEventArgs loaded(L"", L"", Skins().GetCurrentManifest());
    OnWorkerThread([&] { Skins().Loaded.Fire(&loaded, false); });
    OnWorkerThread([&] { Skins().BeginCreate(true); });
    EXPECT_TRUE(EditBarShown());
    OnWorkerThread([&] { Skins().EndCreate(true); });
    EXPECT_FALSE(EditBarShown());
    EXPECT_EQ(3u, panel->threads.size());
    EXPECT_TRUE(OnlyGuiThread(panel->threads));
    // The scene's calls are held to the same rule as the panel's updates, by a flag that stays set
    // once a single call came from elsewhere.
    EXPECT_TRUE(Scene()->AllOnGuiThread());
}

}  // namespace
}  // namespace Sonvia::Testing
