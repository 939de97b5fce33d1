// The shell's windows in this process, under the test's own X server: the
// resource store, the base panel, the main window and its marshaller.
#include "FileSystemPath.h"
#include "BasePanel.h"
#include "BoxTurns.h"
#include "MainForm.h"
#include "MarshalEvent.h"
#include "ModalBox.h"
#include "OpenDialogs.h"
#include "OpenRequests.h"
#include "TestMedia.h"
#include "CppSQLite3DB.h"
#include "manager/PlaylistManager.h"
#include "UIResources.h"
#include "BrowserTask.h"
#include "BrowserPanel.h"
#include "FakeWebView.h"
#include "TitleControl.h"
#include "CustomToolBar.h"

#include "EngineParameterQueue.h"
#include "GuiTesting.h"

#include "CoreTestSupport.h"
#include "Library.h"
#include "LibrarySession.h"
#include "SkinManager.h"
#include "core/CoreImp.h"
#include "errors/Exception.h"
#include "errors/SkinException.h"
#include "helpers/Utf8Text.h"
#include "services/PathManager.h"
#include "events/EventDelivery.h"
#include "events/ExitEventArgs.h"
#include "events/SnEvent.h"
#include "events/StatusEventArgs.h"
#include "services/StatusManager.h"
#include "services/TaskManager.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/frame.h>

#include <atomic>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;
using Sonvia::CoreImp;
using Sonvia::Testing::ModalAnswers;
using Sonvia::Testing::RunUntil;
using Sonvia::UI::BasePanel;
using Sonvia::UI::MainForm;
using Sonvia::UI::UIResources;

namespace {

// ---- resource store ----------------------------------------------------------------

TEST(UIResources, LoadsTheBuiltImagesWithTheirBrushesColoursAndFonts)
{
    UIResources store;
    store.LoadFrom(sonvia::FromPath(Sonvia::Testing::BuiltAppDataFolder()), false);
    EXPECT_TRUE(store.HasContainer);
    EXPECT_FALSE(store.PackageMode);
    EXPECT_EQ(wxSize(34, 34), store.GetImage("play.png").GetSize());
    EXPECT_TRUE(store.GetBitmap("splash.png").IsOk());
    // Lookups for an image and for a brush are kept apart: a bar's name yields a brush and no
    // image, while "play.png" further down yields an image and no brush. In both cases the miss is
    // an object that is not IsOk, not an exception.
    EXPECT_FALSE(store.GetImage("app_bottom_bar.png").IsOk()) << "a bar image is kept only as its brush";
    EXPECT_FALSE(store.GetImage("unknown.png").IsOk());
    EXPECT_EQ(28, UIResources::BrushHeight(store.BottomBarBrush));
    EXPECT_EQ(50, UIResources::BrushHeight(store.NavBarBrush));
    EXPECT_EQ(50, UIResources::BrushHeight(store.GetBrush("top_nav_bar.png")));
    EXPECT_TRUE(store.SourceBarBrush.IsOk());
    EXPECT_FALSE(store.GetBrush("play.png").IsOk());

    EXPECT_EQ(*wxBLACK, store.BackColour);
    EXPECT_EQ(*wxWHITE, store.ForeColour);
    EXPECT_EQ(store.BackColour, store.TrackBackColour);
    EXPECT_EQ(*wxWHITE, store.ListBackColour);
    EXPECT_EQ(wxColour(237, 236, 236), store.RowStripeColour);
    EXPECT_EQ(*wxRED, store.RowAltTextColour);
    EXPECT_EQ(10, store.ToolFont.GetPointSize());
    EXPECT_EQ(wxFONTWEIGHT_BOLD, store.ToolFont.GetWeight());
    EXPECT_EQ("Arial", store.ToolFont.GetFaceName());
    EXPECT_TRUE(store.LinkFont.GetUnderlined());
    EXPECT_TRUE(store.ViewLinkFont.GetUnderlined());
    EXPECT_EQ(wxFONTWEIGHT_NORMAL, store.TrackFont.GetWeight());

    // After unloading, the store can still be asked. It answers with invalid images and brushes,
    // just as it does for unknown names.
    store.Unload();
    EXPECT_FALSE(store.GetImage("play.png").IsOk());
    EXPECT_FALSE(store.BottomBarBrush.IsOk());
}

TEST(UIResources, LooseFilesGiveTheSameImagesAsTheResourceFile)
{
    UIResources packed;
    packed.LoadFrom(sonvia::FromPath(Sonvia::Testing::BuiltAppDataFolder()), false);
    UIResources loose;
    loose.LoadFrom(sonvia::FromPath(Sonvia::Testing::BuiltImagesFolder()), false);
    // Shows that the second store really took the loose files. Without this check the loop could
    // be comparing a container with a container.
    EXPECT_FALSE(loose.HasContainer);
    for (const char* name : {"play.png", "logo_16.png", "checkbox_c.png", "spin-small_5.png", "aboutus.png"}) {
        const wxImage& a = packed.GetImage(name);
        const wxImage& b = loose.GetImage(name);
        // Assertions are used down to the single pixel so that the first difference ends the test,
        // instead of one bad image reporting a failure for each of its pixels.
        ASSERT_TRUE(a.IsOk() && b.IsOk()) << name;
        ASSERT_EQ(a.GetSize(), b.GetSize()) << name;
        ASSERT_EQ(a.HasAlpha(), b.HasAlpha()) << name;
        for (int y = 0; y < a.GetHeight(); ++y) {
            for (int x = 0; x < a.GetWidth(); ++x) {
                ASSERT_EQ(a.GetRed(x, y), b.GetRed(x, y)) << name;
                ASSERT_EQ(a.GetBlue(x, y), b.GetBlue(x, y)) << name;
                // Alpha may be read only from an image that has an alpha plane; the check above
                // has made sure both have one or neither has.
                if (a.HasAlpha()) {
                    ASSERT_EQ(a.GetAlpha(x, y), b.GetAlpha(x, y)) << name;
                }
            }
        }
    }
}

TEST(UIResources, WithoutAnyImagesTheStoreStillHasItsColoursAndFonts)
{
    Sonvia::Testing::TemporaryFolder empty;
    UIResources store;
    store.LoadFrom(sonvia::FromPath(empty.Path()), false);
    EXPECT_FALSE(store.GetImage("play.png").IsOk());
    EXPECT_FALSE(store.GetBitmap("play.png").IsOk());
    // BrushHeight has to accept a brush that was never given a tile and answer 0, so that code
    // sizing a bar by its tile works without images.
    EXPECT_EQ(0, UIResources::BrushHeight(store.BottomBarBrush));
    EXPECT_EQ(*wxBLACK, store.BackColour);
    EXPECT_TRUE(store.ToolFont.IsOk());
}

// ---- base panel --------------------------------------------------------------------------

class CountingPanel : public BasePanel {
public:
    using BasePanel::BasePanel;
    void Initialize() override
    {
        BasePanel::Initialize();
        // Counted after the base has returned, while Close counts before calling its base. So
        // initialized means finished and closed means begun.
        ++initialized;
    }
    void Close() override
    {
        ++closed;
        BasePanel::Close();
    }
    int initialized = 0;
    int closed = 0;
};

// The panels under test read the process-wide resource store, so it is filled before the frame
// exists and emptied after the frame is gone. The frame owns the panels the tests create as its
// children, which is why no test deletes one.
class PanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UIResources::Get().LoadFrom(sonvia::FromPath(Sonvia::Testing::BuiltAppDataFolder()), false);
        frame = new wxFrame(nullptr, wxID_ANY, "panels");
        frame->Show();
    }
    void TearDown() override
    {
        // Destroy on a top-level window only schedules the deletion. The events processed next let
        // it happen, so the panels are gone before Unload takes their brushes and images away.
        frame->Destroy();
        Sonvia::Testing::ProcessEvents();
        UIResources::Get().Unload();
    }
    wxFrame* frame = nullptr;
};

TEST_F(PanelTest, TheComponentFaceReachesTheSubclass)
{
    auto* panel = new CountingPanel(frame);
    // The calls go through the interface pointer on purpose: they must arrive at the overrides of
    // the most derived class and not stop at BasePanel. The panel has to survive its own Close,
    // because its counters are read afterwards.
    Sonvia::API::IComponent* component = panel;
    component->Initialize();
    component->Close();
    EXPECT_EQ(1, panel->initialized);
    EXPECT_EQ(1, panel->closed);
    // A panel that was never given a task reports -1, which keeps it apart from task 0, a real
    // task id.
    EXPECT_EQ(-1, panel->GetTaskId());
    panel->SetTaskId(6);
    EXPECT_EQ(6, panel->GetTaskId());
    EXPECT_EQ(*wxBLACK, panel->GetBackgroundColour());
    EXPECT_EQ(component, component->QueryInterface(Sonvia::API::IID_IComponent));
}

TEST_F(PanelTest, TheToolBarIsMadeOnceAsTallAsItsTile)
{
    auto* panel = new BasePanel(frame);
    EXPECT_TRUE(panel->HasNoToolBar());
    panel->ShowToolBar(false);
    EXPECT_TRUE(panel->HasNoToolBar()) << "hiding makes nothing";

    panel->ShowToolBar(true);
    Sonvia::UI::PanelToolBar* bar = panel->GetToolBar();
    ASSERT_NE(nullptr, bar);
    panel->ShowToolBar(true);
    EXPECT_EQ(bar, panel->GetToolBar());
    // One child after two calls with true proves the second call made no further bar; comparing
    // the pointers alone would miss a bar created and then dropped.
    EXPECT_EQ(1u, panel->GetChildren().size());
    // This is the height the resource store reports for the bottom bar brush. Size and minimum
    // size must both have it, otherwise a sizer could squeeze the bar below its tile.
    EXPECT_EQ(28, bar->GetSize().GetHeight());
    EXPECT_EQ(28, bar->GetMinSize().GetHeight());
    EXPECT_EQ(512, bar->GetToolTextPosition());
    // wxALIGN_CENTRE joins a horizontal and a vertical bit, so the masked style is compared with
    // the whole value. A test for non-zero would pass with just one of them set.
    EXPECT_TRUE((bar->GetWindowStyle() & wxALIGN_CENTRE) == wxALIGN_CENTRE);

    panel->ShowToolBar(false);
    EXPECT_FALSE(bar->IsShown());
    panel->ShowToolBar(true);
    EXPECT_TRUE(bar->IsShown());
    EXPECT_EQ(bar, panel->GetToolBar());
}

TEST_F(PanelTest, TheTitleIsMadeOnceAndStays)
{
    auto* panel = new BasePanel(frame);
    EXPECT_TRUE(panel->HasNoTitle());
    panel->ShowTitle(true);
    Sonvia::UI::PanelTitle* title = panel->GetTitle();
    ASSERT_NE(nullptr, title);
    EXPECT_EQ("Untitled", title->GetLabel());
    panel->ShowTitle(true);
    // Unlike the tool bar, a title that has been made cannot be hidden again: this call leaves it
    // shown, as the last check expects.
    panel->ShowTitle(false);
    EXPECT_EQ(title, panel->GetTitle());
    EXPECT_TRUE(title->IsShown());
}

TEST_F(PanelTest, AButtonWithIdZeroStopsAtThePanel)
{
    auto* panel = new BasePanel(frame);
    auto* zero = new wxButton(panel, 0, "zero");
    auto* five = new wxButton(panel, 5, "five");
    std::vector<int> reached;
    // Command events climb from a button through its parents until a handler takes them, so the
    // frame sees just what the panel lets through. Button five proves that the path works; without
    // it, a zero that never arrived would prove nothing.
    frame->Bind(wxEVT_BUTTON, [&reached](wxCommandEvent& event) { reached.push_back(event.GetId()); });
    for (wxButton* button : {zero, five}) {
        wxCommandEvent click(wxEVT_BUTTON, button->GetId());
        click.SetEventObject(button);
        // The event is handled within this call, so the list is complete when the loop ends and no
        // event loop is needed.
        button->ProcessWindowEvent(click);
    }
    EXPECT_EQ(std::vector<int>{5}, reached);
}

// ---- main window ---------------------------------------------------------------------------

class StatusRecorder : public Sonvia::API::IEventHandler {
public:
    int Invoke(Sonvia::API::IBase*, Sonvia::API::IEventArgs* args) override
    {
        // Arguments of another type are ignored, so the handler can sit on an event without
        // knowing what else it may carry.
        if (auto* status = dynamic_cast<Sonvia::StatusEventArgs*>(args))
            texts.push_back(status->Text);
        return 0;
    }
    std::vector<std::wstring> texts;
    SONVIA_RESERVED_SLOTS
};

// Refuses an exit by setting Cancel in the arguments, which the code that fired the event reads
// back. The counter goes up for every call, so a test can tell a refusal from never having been
// asked.
class Veto : public Sonvia::API::IEventHandler {
public:
    int Invoke(Sonvia::API::IBase*, Sonvia::API::IEventArgs* args) override
    {
        ++asked;
        if (auto* exit = dynamic_cast<Sonvia::ExitEventArgs*>(args))
            exit->Cancel = 1;
        return 0;
    }
    int asked = 0;
    SONVIA_RESERVED_SLOTS
};

// A main window that notes what it was asked to open.
class RecordingForm : public MainForm {
public:
    void OpenPath(const wxString& path) override
    {
        // Noted before the base class tries to open it, so the list shows what was requested and
        // in which order, even for paths such as "/music/first.mp3" that need not exist.
        opened.push_back(path);
        MainForm::OpenPath(path);
    }
    std::vector<wxString> opened;
};

// The fixture's core is built before SetUp and destroyed after TearDown, so it outlives every
// window a test makes. Tests create the window with new and never delete it; TearDown closes
// whatever window is left.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The recorded boxes and the exceptions caught by the main loop belong to the process, not
        // to the fixture. Both are emptied here so that a test counts only its own.
        ModalAnswers::Get().Clear();
        Sonvia::Testing::TakeMainLoopExceptions();
    }
    void TearDown() override
    {
        // The startup hold and the closing state are also process-wide and are reset even when a
        // test stopped halfway. The forced close then cannot be vetoed, and the wait lets the
        // deferred deletion finish while the core is still alive.
        Sonvia::UI::BoxTurns::HoldDuringStartup(false);
        Sonvia::UI::OpenDialogs::EndClosing();
        if (MainForm* form = MainForm::GetInstance())
            form->Close(true);
        EXPECT_TRUE(RunUntil([] { return MainForm::GetInstance() == nullptr; }));
    }
    Sonvia::Services::TaskManager& Tasks() { return *CoreImp::Get().GetTaskManager(); }

    Sonvia::Testing::ShellCore core;
};

TEST_F(MainWindowTest, LayoutSizesAndTheMiniModeSize)
{
    auto* form = new MainForm();
    form->Show();
    EXPECT_EQ("MainForm", form->GetName());
    EXPECT_EQ("SONVIA", form->GetTitle());
    EXPECT_EQ(wxSize(720, 700), form->GetMinClientSize());
    // The window manager applies a size in its own time, so the size is waited for rather than
    // read once.
    EXPECT_TRUE(RunUntil([&] { return form->GetClientSize() == wxSize(1080, 700); }))
        << form->GetClientSize().x << "x" << form->GetClientSize().y;
    EXPECT_TRUE((form->GetWindowStyle() & wxCAPTION) != 0) << "a window manager needs a caption to move it";

    const Sonvia::UI::FramePanels& panels = form->GetPanels();
    // In the minimum sizes -1 means that no minimum is set in that direction, as with the menu
    // panel, which fixes only its height.
    const struct {
        BasePanel* panel;
        const char* name;
        wxSize minimum;
    } expected[] = {
        {panels.menu, "mMenuPanel", wxSize(-1, 10)},      {panels.task, "mTaskPanel", wxSize(778, 50)},
        {panels.roomModel, "mRoomModelPanel", wxSize(350, 35)}, {panels.animation, "mAnimationPanel", wxSize(350, 350)},
        {panels.advert, "mAdvertPanel", wxSize(350, 300)},
    };
    for (const auto& e : expected) {
        ASSERT_NE(nullptr, e.panel);
        EXPECT_EQ(e.name, e.panel->GetName());
        EXPECT_EQ(e.minimum, e.panel->GetMinSize()) << e.name;
        EXPECT_EQ(form, e.panel->GetParent());
    }
    EXPECT_EQ(350, panels.skinSource->GetMinSize().GetWidth());
    for (BasePanel* panel : {panels.main, panels.tool, panels.status})
        EXPECT_EQ(form, panel->GetParent());

    // The expected height adds the current heights of four panels to 350, the side of the square
    // animation panel in the table above. It is computed from the live panels because their
    // heights depend on the layout.
    const int height = panels.menu->GetSize().y + panels.tool->GetSize().y + panels.roomModel->GetSize().y +
                       panels.status->GetSize().y + 350;
    EXPECT_EQ(wxSize(350, height), form->GetMiniModeSize());
    EXPECT_EQ(form, CoreImp::Get().GetEventMarshaller()) << "the window carries handler calls to its thread";
    Sonvia::Testing::SaveScreenshot(form, "shell-main-window.png");
}

TEST_F(MainWindowTest, TheFirstIdlePassShowsTheDefaultTasksAndAsksOnceAboutTheEmptyLibrary)
{
    auto* form = new MainForm();
    form->Show();
    ASSERT_TRUE(RunUntil([&] { return form->IsIdleStarted(); }));
    EXPECT_EQ(1, Tasks().IsTaskVisible(0));
    EXPECT_EQ(0, Tasks().IsTaskVisible(1)) << "the main panel shows one task: the library made way for the web";
    EXPECT_FALSE(Tasks().CanGoBack()) << "the histories start empty";
    EXPECT_FALSE(Tasks().CanGoForward());
    ASSERT_EQ(1u, ModalAnswers::Get().GetShown().size());
    EXPECT_EQ("Import Music", ModalAnswers::Get().GetShown()[0].caption);
    EXPECT_EQ("Your music library is empty!  Do you want to import music now?",
              ModalAnswers::Get().GetShown()[0].text);
    // That something does not happen cannot be waited for with a condition. A few more rounds of
    // events give a repeated question the chance to appear before the count is checked again.
    for (int pass = 0; pass < 5; ++pass)
        Sonvia::Testing::ProcessEvents();
    EXPECT_EQ(1u, ModalAnswers::Get().GetShown().size()) << "answered No: not asked again";
}

TEST_F(MainWindowTest, PathsHeldBeforeTheWindowExistsAreOpenedAfterItsFirstIdlePassInOrder)
{
    // The requests are made before any window exists, so they have to be kept outside it.
    Sonvia::UI::OpenRequests::Open("/music/first.mp3");
    Sonvia::UI::OpenRequests::Open("/music/second.mp3");
    auto* form = new RecordingForm();
    form->Show();
    // Showing the window opens nothing by itself; the paths are taken once events run.
    EXPECT_TRUE(form->opened.empty());
    ASSERT_TRUE(RunUntil([&] { return form->opened.size() == 2; }));
    EXPECT_EQ("/music/first.mp3", form->opened[0]);
    EXPECT_EQ("/music/second.mp3", form->opened[1]);
    EXPECT_FALSE(Sonvia::UI::OpenRequests::HasPending());

    // Once the window is up, a request is opened at its next idle time; one
    // that came as the open event (101) waits behind those before it.
    Sonvia::UI::OpenRequests::Open("/music/third.mp3");
    wxCommandEvent posted(Sonvia::UI::MarshalEventType, 0);
    posted.SetInt(Sonvia::UI::OpenRequestValue);
    posted.SetString("/music/fourth.mp3");
    // ProcessEvent runs the handler right here, while the third path is still queued. The handler
    // therefore has to put the fourth path in the queue instead of opening it, or the two would
    // change places.
    form->GetEventHandler()->ProcessEvent(posted);
    ASSERT_TRUE(RunUntil([&] { return form->opened.size() == 4; }));
    EXPECT_EQ("/music/third.mp3", form->opened[2]);
    EXPECT_EQ("/music/fourth.mp3", form->opened[3]);

    // What the window's start loads is in, and tells nothing more.
    ASSERT_TRUE(RunUntil([] { return !CoreImp::Get().GetSkinManager()->IsLoading(); }));
    StatusRecorder status;
    // Declared after the recorder, so the subscription is destroyed before the handler it points
    // to.
    const Sonvia::Testing::Subscription subscribed(CoreImp::Get().GetStatusManager()->StatusChanged, status);
    Sonvia::UI::OpenRequests::Open("");
    ASSERT_TRUE(RunUntil([&] { return !status.texts.empty(); }));
    EXPECT_EQ(L"Could not load the Echoverse.", status.texts[0]);
    EXPECT_EQ(4u, form->opened.size()) << "an empty request opens nothing";
}

// While a box is up (its code still on the stack), the window's idle work
// waits: paths handed over, messages told meanwhile, and a close, which ends
// the box at once but takes the window down only after the box's code.
TEST_F(MainWindowTest, WhileABoxIsUpPathsMessagesAndACloseWaitForItsCodeToReturn)
{
    auto* form = new RecordingForm();
    form->Show();
    ASSERT_TRUE(RunUntil([&] { return form->IsIdleStarted(); }));
    // The question about the empty library may already have been shown, so later checks compare
    // with this count and not with zero.
    const size_t asked = ModalAnswers::Get().GetShown().size();
    {
        wxDialog box(form, wxID_ANY, "box");
        // The dialog is never run modally. The scope alone marks a box as being up, and leaving
        // the block plays the part of the box's code returning.
        Sonvia::UI::OpenDialogs::Scope up(&box, Sonvia::UI::OpenDialogs::Kind::Box);
        Sonvia::UI::OpenRequests::Open("/music/waiting.mp3");
        CoreImp::Get().GetStatusManager()->ShowMessage(std::wstring(L"told meanwhile"));
        for (int pass = 0; pass < 5; ++pass)
            Sonvia::Testing::ProcessEvents();
        EXPECT_TRUE(form->opened.empty()) << "nothing opens under a box";
        EXPECT_EQ(asked, ModalAnswers::Get().GetShown().size()) << "no box over a box";

        form->RequestClose(MainForm::CloseFrom::Outside);
        EXPECT_TRUE(Sonvia::UI::OpenDialogs::IsClosing());
        // With a close under way, Show returns at once with the cancel answer, so callers treat it
        // like a box the user dismissed.
        EXPECT_EQ(wxID_CANCEL, Sonvia::UI::ModalBox::Show(form, "later", "SONVIA", wxOK)) << "no new box while closing";
        for (int pass = 0; pass < 5; ++pass)
            Sonvia::Testing::ProcessEvents();
        EXPECT_EQ(form, MainForm::GetInstance()) << "the window stays while the box's code runs";
        EXPECT_FALSE(CoreImp::Get().IsExiting());
    }
    // The scope has ended, so the close requested inside the block can now go through. Nothing
    // asks for it a second time.
    EXPECT_TRUE(RunUntil([] { return MainForm::GetInstance() == nullptr; }));
    EXPECT_TRUE(form->opened.empty());
    EXPECT_FALSE(Sonvia::UI::OpenRequests::HasPending()) << "a close drops what waited";
    EXPECT_EQ(asked, ModalAnswers::Get().GetShown().size());
}

TEST_F(MainWindowTest, MessagesToldBeforeTheWindowIsUpComeOnceItIsInOrder)
{
    // Set before the window is made, so that no message can slip out between its construction and
    // its first idle pass.
    Sonvia::UI::BoxTurns::HoldDuringStartup(true);
    auto* form = new MainForm();
    CoreImp::Get().GetStatusManager()->ShowMessage(std::wstring(L"one"));
    CoreImp::Get().GetStatusManager()->ShowError(std::wstring(L"two"));
    form->Show();
    for (int pass = 0; pass < 5; ++pass)
        Sonvia::Testing::ProcessEvents();
    EXPECT_TRUE(ModalAnswers::Get().GetShown().empty()) << "held while the start-up runs";
    Sonvia::UI::BoxTurns::HoldDuringStartup(false);
    // The idle work, and with it the queued messages, starts once the hold is lifted. Both
    // messages must come before the library question, which makes three boxes in all.
    ASSERT_TRUE(RunUntil([&] { return form->IsIdleStarted(); }));
    const auto& shown = ModalAnswers::Get().GetShown();
    ASSERT_EQ(3u, shown.size());
    EXPECT_EQ("one", shown[0].text);
    EXPECT_EQ("SONVIA Message", shown[0].caption);
    EXPECT_EQ("two", shown[1].text);
    EXPECT_EQ("SONVIA Error", shown[1].caption);
    EXPECT_EQ("Import Music", shown[2].caption) << "the start-up question after them";
}

// A playlist file the program is opened with comes in from a thread of its
// own. The library is held (another program writes it) until the window is
// up: the question about an empty library waits for the list, and comes
// only when the list left the library empty, after the list's own box.
class OpenedWithAListTest : public MainWindowTest {
protected:
    // The captions of the boxes shown, in order.
    std::vector<std::string> OpenWith(const std::string& entries)
    {
        // Only a.wav is put on disk. The entries decide the outcome: a list naming "a.wav" adds a
        // track to the library, while one naming "gone.wav" finds nothing and leaves it empty.
        const fs::path folder = core.Home() / "music";
        fs::create_directories(folder);
        EXPECT_EQ("", sonvia::input::test::WriteWav((folder / "a.wav").string(),
                                                    sonvia::input::test::MakeSignal(4410, 2), 2, 44100));
        std::ofstream(folder / "list.m3u") << entries;
        Sonvia::Services::PlaylistManager& playlists = *CoreImp::Get().GetPlaylistManager();

        Sonvia::UI::OpenRequests::Open(wxString(sonvia::FromPath(folder / "list.m3u")));
        auto* form = new MainForm();
        CppSQLite3DB writer;
        writer.open(sonvia::PathBytes(CoreImp::Get().GetPathManager()->GetMediaDatabaseFile()).c_str());
        // BEGIN IMMEDIATE takes SQLite's write lock at once instead of at the first write. Until
        // the COMMIT below no other connection can write to the database, so the import cannot
        // store its tracks before the window is up.
        writer.execDML("BEGIN IMMEDIATE");
        form->Show();
        // Both conditions are needed: the window has begun its idle work, and the path has left
        // the queue, so the import has been handed over.
        EXPECT_TRUE(RunUntil([&] { return form->IsIdleStarted() && !Sonvia::UI::OpenRequests::HasPending(); }));
        for (int pass = 0; pass < 5; ++pass)
            Sonvia::Testing::ProcessEvents();
        // The check applies only while the import is still running; once it has ended, its own box
        // may rightly be there.
        if (playlists.IsImportingPlaylistFiles()) {
            EXPECT_TRUE(ModalAnswers::Get().GetShown().empty()) << "nothing asked while the list comes in";
        }
        // Releases the lock, which lets a waiting import write and finish. The event rounds after
        // the wait give the list's box and the library question time to appear.
        writer.execDML("COMMIT");
        EXPECT_TRUE(RunUntil([&] { return !playlists.IsImportingPlaylistFiles(); }));
        for (int pass = 0; pass < 5; ++pass)
            Sonvia::Testing::ProcessEvents();
        std::vector<std::string> captions;
        for (const auto& shown : ModalAnswers::Get().GetShown())
            captions.push_back(shown.caption.ToStdString());
        return captions;
    }
};

TEST_F(OpenedWithAListTest, ThatFillsTheLibraryTheEmptyLibraryQuestionIsNotAsked)
{
    EXPECT_EQ(std::vector<std::string>{}, OpenWith("a.wav\n"));
    // The playlist takes its name from the file without the extension, so "list.m3u" is found as
    // "list". A positive id means that it was stored.
    EXPECT_GT(CoreImp::Get().GetPlaylistManager()->FindPlaylistIdByName(L"list"), 0);
}

TEST_F(OpenedWithAListTest, ThatLeavesTheLibraryEmptyTheQuestionComesAfterTheListsBox)
{
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ((std::vector<std::string>{"SONVIA Message", "Import Music"}), OpenWith("gone.wav\n"));
}

TEST_F(MainWindowTest, AnEchoverseLinkShowsTheHomeTaskAtThePackagesPage)
{
    // Web views without WebKit, on a service that answers.
    Sonvia::Testing::FakeWebView::Installed fakes;
    // The check is a static setting shared by every browser panel, so it is put back to null at
    // the end of the test, before others run.
    Sonvia::UI::Panels::BrowserPanel::SetReachabilityCheck([] { return Sonvia::Net::ServiceReachability::State::Reachable; });
    auto* form = new MainForm();
    auto* home = dynamic_cast<Sonvia::UI::Panels::HomeTask*>(form->GetParts().GetHomeTask());
    ASSERT_NE(nullptr, home);

    form->OpenPath("/music/plain.mp3");
    // The scheme alone is not enough: this link has it but names an audio file outside the skins
    // path, so neither the visible task nor the browser view may change.
    form->OpenPath("sns://127.0.0.1/files/song.mp3");
    EXPECT_EQ(0, Tasks().IsTaskVisible(0)) << "only an Echoverse link changes the visible task";
    // The view is made on first use, so its absence shows that neither path reached the browser.
    EXPECT_EQ(nullptr, home->GetBrowserView());

    form->OpenPath("sns://127.0.0.1/skins/Blue.SNS?v=1.0");
    EXPECT_EQ(1, Tasks().IsTaskVisible(0));
    ASSERT_NE(nullptr, home->GetBrowserView());
    // From "Blue.SNS?v=1.0" the query and the extension are dropped and an S is put in front, so
    // the page opened is the one for "SBlue".
    EXPECT_EQ(L"https://www.sonvia.example/sonvia/skin/SBlue", home->GetBrowserView()->GetUrl());
    Sonvia::UI::Panels::BrowserPanel::SetReachabilityCheck(nullptr);
}

TEST_F(MainWindowTest, MiniModeShrinksToTheMiniSizeAndComesBack)
{
    auto* form = new MainForm();
    form->Show();
    // Start-up must be over before the mode changes, since both the resizing and the first idle
    // pass alter what the test compares with afterwards.
    ASSERT_TRUE(RunUntil([&] { return form->GetClientSize() == wxSize(1080, 700) && form->IsIdleStarted(); }));
    // Taken before switching, because the size is computed from the panels' current heights.
    const wxSize mini = form->GetMiniModeSize();

    Tasks().ToggleMiniMode(1);
    EXPECT_TRUE(Tasks().IsMiniMode());
    // The minimum has to drop along with the size: mini mode is 350 wide, and the normal minimum
    // of 720 would stop the window from shrinking to it.
    EXPECT_EQ(mini, form->GetMinClientSize());
    EXPECT_TRUE(RunUntil([&] { return form->GetClientSize() == mini; }))
        << form->GetClientSize().x << "x" << form->GetClientSize().y;
    EXPECT_FALSE(form->GetPanels().advert->IsShown());
    EXPECT_FALSE(form->GetPanels().skinSource->IsShown());
    EXPECT_EQ(0, form->GetWindowStyle() & wxRESIZE_BORDER);

    // The same call with the same argument leads back, so the mode depends on the current state
    // and not on the value passed.
    Tasks().ToggleMiniMode(1);
    EXPECT_FALSE(Tasks().IsMiniMode());
    EXPECT_EQ(wxSize(720, 700), form->GetMinClientSize());
    EXPECT_TRUE(RunUntil([&] { return form->GetClientSize() == wxSize(1080, 700); }))
        << form->GetClientSize().x << "x" << form->GetClientSize().y;
    EXPECT_TRUE(form->GetPanels().advert->IsShown());
    EXPECT_NE(0, form->GetWindowStyle() & wxRESIZE_BORDER);
    EXPECT_EQ(1, Tasks().IsTaskVisible(0)) << "the tasks hidden for mini mode are back";
}

TEST_F(MainWindowTest, AVetoKeepsEverythingAndAClosedWindowTakesDownItsPanelsInOrder)
{
    auto* form = new MainForm();
    form->Show();
    std::vector<std::string> closed;
    const Sonvia::UI::FramePanels& panels = form->GetPanels();
    for (BasePanel* panel : {panels.menu, panels.main, panels.tool, panels.task, panels.animation, panels.roomModel,
                             panels.skinSource, panels.advert, panels.status}) {
        // The handlers write to a local list, so every panel has to be closed before the test
        // function ends. The second Close below sees to that.
        panel->Bind(wxEVT_CLOSE_WINDOW, [&closed, panel](wxCloseEvent&) { closed.push_back(panel->GetName().ToStdString()); });
    }
    Veto veto;
    CoreImp::Get().PlayerExit.Subscribe(&veto);
    // An ordinary close may be refused, unlike the forced one in TearDown. The veto has to be
    // asked before anything is taken down, since panels and marshaller could not be brought back.
    form->Close();
    EXPECT_EQ(1, veto.asked);
    EXPECT_EQ(form, MainForm::GetInstance());
    EXPECT_TRUE(closed.empty()) << "nothing is taken down after a veto";
    EXPECT_FALSE(CoreImp::Get().IsExiting());
    EXPECT_FALSE(form->GetMarshaller().IsShutDown());
    EXPECT_EQ(4u, form->GetParts().GetTasks().size());

    // The handler is a local object the event knows by pointer, so it is removed before it goes
    // out of scope and before the close that is meant to succeed.
    CoreImp::Get().PlayerExit.Unsubscribe(&veto);
    form->Close();
    EXPECT_TRUE(CoreImp::Get().IsExiting());
    EXPECT_TRUE(form->GetMarshaller().IsShutDown());
    EXPECT_TRUE(form->GetParts().GetTasks().empty());
    // This differs from the order in which the handlers were bound: the animation panel closes
    // third, before the tool and task panels. The list therefore reflects the window's own
    // sequence and not the loop above.
    const std::vector<std::string> order = {"mMenuPanel",      "mMainPanel",       "mAnimationPanel",
                                            "mToolPanel",      "mTaskPanel",       "mRoomModelPanel",
                                            "mSkinSourcePanel", "mAdvertPanel",    "mStatusPanel"};
    // The list is already complete when Close returns. Only the deletion of the window itself is
    // left to the event loop, which the next line waits for.
    EXPECT_EQ(order, closed);
    EXPECT_TRUE(RunUntil([] { return MainForm::GetInstance() == nullptr; }));
}

TEST_F(MainWindowTest, TheWindowGivesTheEchoverseManagerItsHandlersTheDefaultAndTheSkinsFolder)
{
    Sonvia::Services::SkinManager& skins = *CoreImp::Get().GetSkinManager();
    const fs::path folder = sonvia::ToPath(CoreImp::Get().GetPathManager()->GetSkinsFolder());
    // Copied in before the window exists, so that the import of the skins folder at its start
    // finds the file.
    fs::copy_file(Sonvia::Testing::BuiltAppDataFolder() / sonvia::ToPath(Sonvia::Services::SkinManager::SceneTemplateFile),
                  folder / "waiting.sns");

    auto* form = new MainForm();
    form->Show();
    for (const wchar_t* name : {L"manifest.xml", L"motion", L"visual", L"thumbnail.jpg"})
        EXPECT_NE(nullptr, skins.GetHandler(name)) << name;
    // A first run saves its options: the default Echoverse is installed.
    const fs::path installed = folder / sonvia::ToPath(Sonvia::Services::SkinManager::DefaultSkinFile);
    EXPECT_EQ(sonvia::FromPath(installed), skins.GetDefaultSkin());
    EXPECT_TRUE(fs::exists(installed));
    {
        Sonvia::Services::Library& library = *CoreImp::Get().GetLibrary();
        // The session is confined to this block, so it has ended before the window is closed.
        Sonvia::Services::LibrarySession session(library);
        EXPECT_EQ(L"Default Echoverse", library.GetSkinName(sonvia::FromPath(installed)));
        EXPECT_EQ(L"New Echoverse", library.GetSkinName(sonvia::FromPath(folder / "waiting.sns"))) << "the skins folder was imported";
    }

    form->Close();
    EXPECT_TRUE(RunUntil([] { return MainForm::GetInstance() == nullptr; }));
    // A name without a handler makes GetHandler throw instead of returning null, so the exception
    // is the proof that the handler is gone.
    EXPECT_THROW(skins.GetHandler(L"manifest.xml"), Sonvia::Services::SkinException) << "unregistered at close";
}

// ---- marshaller ---------------------------------------------------------------------------------

// Arguments that count the runs of their handler.
struct CounterArgs : public Sonvia::EventArgs {
    // Atomic because the handler raises it on the GUI thread while the firing thread reads it.
    std::atomic<int> count{0};
};

// Compares the thread of each call with the one that constructed the recorder, so it has to be
// created on the GUI thread. It also marks the arguments, which lets the firing thread see whether
// its handler has run.
class ThreadRecorder : public Sonvia::API::IEventHandler {
public:
    int Invoke(Sonvia::API::IBase*, Sonvia::API::IEventArgs* args) override
    {
        if (std::this_thread::get_id() != gui)
            ++offGuiThread;
        if (auto* counter = dynamic_cast<CounterArgs*>(args))
            counter->count.fetch_add(1);
        return 0;
    }
    std::thread::id gui = std::this_thread::get_id();
    std::atomic<int> offGuiThread{0};
    SONVIA_RESERVED_SLOTS
};

class Thrower : public Sonvia::API::IEventHandler {
public:
    int Invoke(Sonvia::API::IBase*, Sonvia::API::IEventArgs*) override { throw Sonvia::Exception(L"handler failed"); }
    SONVIA_RESERVED_SLOTS
};

class Counter : public Sonvia::API::IEventHandler {
public:
    int Invoke(Sonvia::API::IBase*, Sonvia::API::IEventArgs*) override
    {
        ++runs;
        return 0;
    }
    std::atomic<int> runs{0};
    SONVIA_RESERVED_SLOTS
};

// Waits for a thread's flag without running the toolkit's events.
bool WaitWithoutEvents(const std::function<bool()>& condition)
{
    // Running events here would deliver the very request that the callers want to find still
    // waiting, so the loop just sleeps and polls. The steady clock keeps the ten second limit
    // unaffected by changes to the system time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// The window's panels load Echoverses at start, read away from the GUI
// thread, whose room settings the engine answers from its own thread through
// the marshaller: run those first.
void SettleEngine()
{
    // Callers go on to check for exactly 0 or 1 pending requests, so a leftover request from the
    // engine would spoil their counts.
    ASSERT_TRUE(RunUntil([] { return !CoreImp::Get().GetSkinManager()->IsLoading(); }));
    ASSERT_TRUE(Sonvia::Testing::DrainEngineParameterQueue(
        [](const std::function<bool()>& done) { return RunUntil(done); }));
}

TEST_F(MainWindowTest, AFireOnTheGuiThreadRunsAtOnceAndPostsNothing)
{
    auto* form = new MainForm();
    SettleEngine();
    Sonvia::SnEvent event;
    Counter counter;
    event.Subscribe(&counter);
    // No events are run between this call and the checks, so a handler that had been posted
    // instead of called would leave the count at 0.
    event.Fire(nullptr, true);
    EXPECT_EQ(1, counter.runs.load());
    EXPECT_EQ(0u, form->GetMarshaller().GetPendingCount());
}

TEST_F(MainWindowTest, FiresFromTwoThreadsRunOnTheGuiThreadAndEachReturnsAfterItsHandler)
{
    auto* form = new MainForm();
    (void)form;
    Sonvia::SnEvent event;
    ThreadRecorder recorder;
    event.Subscribe(&recorder);
    constexpr int kFires = 100;
    std::atomic<int> early{0};
    std::atomic<int> finished{0};
    auto worker = [&] {
        for (int i = 0; i < kFires; ++i) {
            // The arguments live on the worker's stack for a single round. Fire must not return
            // before the handler is done with them, or the handler would touch an object that no
            // longer exists.
            CounterArgs args;
            event.Fire(&args, true);
            // Besides 0, for a Fire that came back too soon, this also catches a handler that ran
            // twice.
            if (args.count.load() != 1)
                ++early;
        }
        ++finished;
    };
    std::thread first(worker);
    std::thread second(worker);
    // The workers wait for this thread, so it has to keep running events until both are finished.
    // Joining first would deadlock, as nobody would run their 200 handlers.
    EXPECT_TRUE(RunUntil([&] { return finished.load() == 2; }, 60000));
    first.join();
    second.join();
    EXPECT_EQ(0, recorder.offGuiThread.load());
    EXPECT_EQ(0, early.load()) << "a Fire returned before its handler ran";
}

TEST_F(MainWindowTest, AThrowingHandlerStillReleasesItsThreadAndIsReported)
{
    auto* form = new MainForm();
    (void)form;
    Sonvia::SnEvent event;
    Thrower thrower;
    event.Subscribe(&thrower);
    std::atomic<bool> returned{false};
    std::thread worker([&] {
        // The exception must not surface here: one leaving a thread's function would end the whole
        // program. It is expected in the main loop's reports instead, and the worker returns
        // normally.
        event.Fire(nullptr, true);
        returned = true;
    });
    EXPECT_TRUE(RunUntil([&] { return returned.load(); }));
    worker.join();
    const std::vector<std::string> reported = Sonvia::Testing::TakeMainLoopExceptions();
    ASSERT_EQ(1u, reported.size());
    EXPECT_EQ("handler failed", reported[0]);
}

TEST_F(MainWindowTest, ClosingTheWindowReleasesAThreadWaitingInMarshal)
{
    auto* form = new MainForm();
    SettleEngine();
    Sonvia::SnEvent event;
    Counter counter;
    event.Subscribe(&counter);
    std::atomic<bool> returned{false};
    std::thread worker([&] {
        event.Fire(nullptr, true);
        returned = true;
    });
    // Events stay unprocessed, so the request is certain to be still waiting when the window
    // closes.
    ASSERT_TRUE(WaitWithoutEvents([&] { return form->GetMarshaller().GetPendingCount() == 1; }));
    form->Close();
    // Waiting again without events shows that Close itself released the worker, not a later round
    // of the event loop.
    EXPECT_TRUE(WaitWithoutEvents([&] { return returned.load(); }));
    worker.join();
    EXPECT_TRUE(RunUntil([] { return MainForm::GetInstance() == nullptr; }));
    EXPECT_EQ(0, counter.runs.load()) << "a request released at close never runs";
}

TEST_F(MainWindowTest, AWaitingThreadGivesUpOnceTheCoreExits)
{
    auto* form = new MainForm();
    SettleEngine();
    Sonvia::SnEvent event;
    Counter counter;
    event.Subscribe(&counter);
    std::atomic<bool> returned{false};
    std::thread worker([&] {
        event.Fire(nullptr, true);
        returned = true;
    });
    ASSERT_TRUE(WaitWithoutEvents([&] { return form->GetMarshaller().GetPendingCount() == 1; }));
    // Here the window stays open and only the exit flag changes, so the waiting thread has to
    // notice the flag by itself.
    Sonvia::EventDelivery::SetExiting(true);
    EXPECT_TRUE(WaitWithoutEvents([&] { return returned.load(); }));
    worker.join();
    // A thread that gives up also takes its request back. The events run afterwards show that
    // nothing left behind calls the handler late, when the worker's event could be gone.
    EXPECT_EQ(0u, form->GetMarshaller().GetPendingCount());
    Sonvia::Testing::ProcessEvents();
    EXPECT_EQ(0, counter.runs.load());
    // The flag is process-wide, so it is cleared before TearDown closes the window and the next
    // test starts.
    Sonvia::EventDelivery::SetExiting(false);
}

}  // namespace
