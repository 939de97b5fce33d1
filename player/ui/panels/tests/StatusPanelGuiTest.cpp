// The status bar in the main window: the status manager's boxes asked from a
// worker thread and answered, and left without an answer, the status text and the busy animation, the
// Cancel button of a running progress, the mini-mode button.
#include "PanelsTesting.h"

#include "StatusPanel.h"

#include "AnimateControl.h"
#include "CustomToolBar.h"
#include "LabelControl.h"
#include "PictureControlEx.h"

#include "GuiTesting.h"
#include "MainForm.h"

#include "core/CoreImp.h"
#include "services/StatusManager.h"
#include "services/TaskManager.h"

#include "SkinManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

using namespace Sonvia;
using Sonvia::Testing::ModalAnswers;
using Sonvia::Testing::RunUntil;
using Sonvia::UI::Panels::StatusPanel;

namespace {

// Each test opens the real main window, takes the status panel from it and works both ends: it
// calls the status manager and reads what the bar shows, or clicks the bar and reads the manager.
// Boxes get their answers from the ModalAnswers queue, except where RunAndLeaveBox shows them for
// real. The core is a member, so it is there before SetUp opens the window and is destroyed only
// after TearDown has waited for the window to go.
class StatusPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The answers are shared by all tests of the program, so what an earlier one left in the
        // queue would otherwise go to boxes this window opens while it starts.
        ModalAnswers::Get().Clear();
        form = new UI::MainForm();
        form->Show();
        ASSERT_TRUE(RunUntil([this] { return form->IsIdleStarted(); }));
        // The Echoverses the window's start loads are in: the bar tells nothing of them any more.
        ASSERT_TRUE(RunUntil([] { return !CoreImp::Get().GetSkinManager()->IsLoading(); }));
        // The first idle pass asked about the empty library.
        ModalAnswers::Get().Clear();
        // The cast gives null for a missing panel and for one of another type, so the assertion
        // below catches both before the bar is read.
        panel = dynamic_cast<StatusPanel*>(form->GetPanels().status);
        ASSERT_NE(nullptr, panel);
        bar = panel->GetToolBar();
    }
    void TearDown() override
    {
        // TearDown also runs when SetUp failed half way, so the window may not be there.
        if (UI::MainForm::GetInstance() != nullptr)
            UI::MainForm::GetInstance()->Close(true);
        // wxWidgets deletes a closed top-level window later, from the event loop. Without this
        // wait the core would be destroyed under the window, and the next test could find the old
        // instance.
        EXPECT_TRUE(RunUntil([] { return UI::MainForm::GetInstance() == nullptr; }));
    }
    Services::StatusManager& Status() { return *CoreImp::Get().GetStatusManager(); }
    bool CancelShown() { return bar->GetTool(StatusPanel::CancelTool)->IsShown(); }
    wxString CancelText()
    {
        return dynamic_cast<UI::Controls::PictureControlEx*>(bar->GetTool(StatusPanel::CancelTool))->GetText();
    }
    bool Busy() { return panel->GetBusyAnimation()->IsRunning(); }
    wxString Text() { return panel->GetStatusLabel()->GetText(); }

    Testing::ShellCore core;
    UI::MainForm* form = nullptr;
    StatusPanel* panel = nullptr;
    UI::Controls::CustomToolBar* bar = nullptr;
};

TEST_F(StatusPanelTest, AWorkerThreadWaitsForEachBoxAndReadsTheAnswer)
{
    // One answer per box, in order.
    ModalAnswers::Get().Queue(wxID_OK);
    ModalAnswers::Get().Queue(wxID_OK);
    ModalAnswers::Get().Queue(wxID_YES);
    ModalAnswers::Get().QueueText("typed text");
    ModalAnswers::Get().Queue(wxID_OK);
    ModalAnswers::Get().QueueText("not taken");
    // The fifth and last button for six boxes: it closes the second prompt, whose queued text is
    // dropped. The last question then finds the queue empty, which is the unanswered case.
    ModalAnswers::Get().Queue(wxID_CANCEL);
    // Neither -1 nor "?" is an answer the calls are expected to give, so a value that was never
    // written can't pass for No or for an empty text.
    int yes = -1;
    int no = -1;
    std::wstring typed = L"?";
    std::wstring cancelled = L"?";
    size_t shownWhenAnswered = 0;
    // The flag is the one variable both threads use while the worker runs. The plain locals are
    // read here only after the join.
    std::atomic<bool> done{false};
    std::thread worker([&] {
        Status().ShowMessage(L"A message");
        Status().ShowError(L"An error");
        yes = Status().AskQuestion(L"Go on?");
        // Counted on the worker right after the question returns: message, error and question make
        // 3.
        shownWhenAnswered = ModalAnswers::Get().GetShown().size();
        typed = Status().AskText(L"Name?");
        cancelled = Status().AskText(L"Name again?");
        no = Status().AskQuestion(L"Once more?");
        done = true;
    });
    // The worker's calls block until their boxes are closed, so this thread has to keep handling
    // events meanwhile and can't simply join.
    const bool finished = RunUntil([&] { return done.load(); });
    // Joined before the assertion, because a failed ASSERT leaves the function, and destroying a
    // thread that is still joinable ends the program.
    worker.join();
    ASSERT_TRUE(finished);

    EXPECT_EQ(1, yes);
    EXPECT_EQ(3u, shownWhenAnswered) << "the worker went on only after the box was closed";
    EXPECT_EQ(L"typed text", typed);
    EXPECT_EQ(L"", cancelled) << "a prompt closed without OK gives nothing";
    EXPECT_EQ(0, no) << "unanswered questions count as No";
    const auto& shown = ModalAnswers::Get().GetShown();
    // This has to be fatal: the loop below uses the index of a shown box in a table of six rows.
    ASSERT_EQ(6u, shown.size());
    // One row per box, in the order asked. A style of 0 marks the two prompts, whose style is not
    // compared and whose question is not in the recorded text.
    const struct {
        const char* caption;
        const char* text;
        long style;
    } expected[] = {
        {"SONVIA Message", "A message", wxOK | wxICON_ERROR},
        {"SONVIA Error", "An error", wxOK | wxICON_ERROR},
        {"SONVIA", "Go on?", wxYES_NO | wxICON_QUESTION},
        {"SONVIA", "", 0},
        {"SONVIA", "", 0},
        {"SONVIA", "Once more?", wxYES_NO | wxICON_QUESTION},
    };
    for (size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(expected[i].caption, shown[i].caption) << i;
        EXPECT_EQ(expected[i].text, shown[i].text) << i;
        if (expected[i].style != 0) {
            // The mask keeps the button and icon bits, so other flags, such as which button is the
            // default, don't matter here.
            EXPECT_EQ(expected[i].style, shown[i].style & (wxOK | wxYES_NO | wxICON_MASK)) << i;
        }
    }
}

// Return on a question shown for real presses its default button: No on one
// whose Yes deletes or loses something or runs what a page asked for, Yes on
// any other.
TEST_F(StatusPanelTest, ReturnOnAQuestionThatDeletesOrRunsAPagesLinkIsNoAndOnAnyOtherYes)
{
    // The table holds calls and not results, so that each box opens inside RunAndLeaveBox and not
    // while the table is built. An answer of 1 is Yes, 0 is No.
    const struct {
        const char* what;
        std::function<int()> ask;
        int answer;
    } cases[] = {
        {"a question", [this] { return Status().AskQuestion(L"Do you want to download and install this plugin?"); },
         1},
        {"a question that deletes", [this] { return Status().AskToDelete(L"Do you really want to uninstall this plugin?"); },
         0},
        {"a page's link",
         [this] {
             return Status().AskToRun(L"The page at evil.test asks SONVIA to run the link\nsns://h/?g=qm&c=play\n\n"
                                      L"Do you want to run it?");
         },
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int answer = -1;
        EXPECT_TRUE(Testing::RunAndLeaveBox([&] { answer = c.ask(); }, Testing::Leave::Return));
        EXPECT_EQ(c.answer, answer);
    }
}

// The boxes shown for real and left without an answer: a question is No
// (a plug-in is not downloaded, a page's link not run), a prompt gives nothing.
TEST_F(StatusPanelTest, EscapeOrTheCloseBoxOnAQuestionIsNoAndOnAPromptNothing)
{
    for (Testing::Leave way : {Testing::Leave::Escape, Testing::Leave::CloseBox}) {
        SCOPED_TRACE(Testing::NameOf(way));
        int answer = -1;
        // Starts as "?" so that the empty text expected below must come from AskText itself.
        std::wstring typed = L"?";
        EXPECT_TRUE(Testing::RunAndLeaveBox(
            [&] { answer = Status().AskQuestion(L"Do you want to download and install this plugin?"); }, way));
        EXPECT_EQ(0, answer);
        EXPECT_TRUE(Testing::RunAndLeaveBox([&] { typed = Status().AskText(L"Name?"); }, way));
        EXPECT_EQ(L"", typed);
    }
}

TEST_F(StatusPanelTest, StatusTextsProgressAndTheCancelButton)
{
    // PushStatus returns the id that ClearStatus needs to take the text back. On this thread both
    // take effect before they return, so the bar is read without waiting. A text alone makes the
    // bar busy but brings no Cancel.
    const int scanning = Status().PushStatus(L"Scanning");
    EXPECT_EQ("Scanning", Text());
    EXPECT_TRUE(Busy());
    EXPECT_FALSE(CancelShown());
    Status().ClearStatus(scanning);
    EXPECT_EQ("", Text());
    EXPECT_FALSE(Busy());

    // The manager is given the address, so the object has to live until its progress has ended.
    // Its name becomes part of the button's text: "Cancel " and "Importing".
    Testing::FakeProgress import(L"Importing");
    Status().BeginProgress(&import);
    EXPECT_TRUE(Busy());
    EXPECT_TRUE(CancelShown());
    EXPECT_EQ("Cancel Importing", CancelText());

    // An empty text while the import runs keeps the last one.
    const int file = Status().PushStatus(L"Importing \"a.mp3\"");
    // The same call emptied the label above, where no progress was running.
    Status().ClearStatus(file);
    EXPECT_EQ("Importing \"a.mp3\"", Text());
    EXPECT_TRUE(Busy());

    // A tool that was just shown may have no size until the bar is laid out, and the click needs a
    // place on the screen.
    ASSERT_TRUE(RunUntil([&] { return bar->GetTool(StatusPanel::CancelTool)->GetScreenRect().GetWidth() > 0; }));
    Testing::Click(bar->GetTool(StatusPanel::CancelTool));
    ASSERT_TRUE(RunUntil([&] { return import.cancelled && !CancelShown(); }));
    // The test never calls EndProgress for the import: cancelling it is enough to make the manager
    // drop it.
    EXPECT_EQ(nullptr, Status().GetCurrentProgress());
    EXPECT_FALSE(Busy());

    // The do-nothing sink: busy, but nothing to cancel.
    Status().BeginProgress(nullptr);
    EXPECT_TRUE(Busy());
    EXPECT_FALSE(CancelShown());
    // A null progress is ended with null, just as a real one is ended with its own pointer.
    Status().EndProgress(nullptr);
    EXPECT_FALSE(Busy());
}

TEST_F(StatusPanelTest, MiniModeHidesTheStatusAndBringsCancelBackOnlyForARealProgress)
{
    Services::TaskManager& tasks = *CoreImp::Get().GetTaskManager();
    wxWindow* mini = bar->GetTool(StatusPanel::MiniModeTool);
    ASSERT_NE(nullptr, mini);
    // The hint names what a click will do, so it changes to "Exit Mini Mode" once the mode is on.
    EXPECT_EQ("Mini Mode", mini->GetToolTipText());
    Testing::FakeProgress import(L"Importing");
    Status().BeginProgress(&import);
    Status().PushStatus(L"Working");

    ASSERT_TRUE(RunUntil([&] { return mini->IsShownOnScreen() && mini->GetScreenRect().GetWidth() > 0; }));
    Testing::Click(mini);
    ASSERT_TRUE(RunUntil([&] { return tasks.IsMiniMode(); }));
    EXPECT_FALSE(panel->GetStatusLabel()->IsShown());
    EXPECT_FALSE(panel->GetBusyAnimation()->IsShown());
    EXPECT_FALSE(CancelShown());
    EXPECT_EQ("Exit Mini Mode", mini->GetToolTipText());
    auto* tool = dynamic_cast<UI::Controls::PictureControlEx*>(mini);
    EXPECT_TRUE(Testing::ShowsImage(tool->GetBitmap(), "mini_max.png"));
    EXPECT_TRUE(Testing::ShowsImage(tool->GetPressedBitmap(), "mini_max_p.png"));
    // A progress that begins in mini mode (a service's, from any thread) brings no Cancel either.
    Testing::FakeProgress sync(L"Syncing");
    Status().BeginProgress(&sync);
    EXPECT_FALSE(CancelShown());
    Status().EndProgress(&sync);
    // The import is still running when the other progress ends, yet mini mode keeps the button
    // hidden.
    EXPECT_FALSE(CancelShown());

    tasks.ToggleMiniMode(1);
    EXPECT_TRUE(panel->GetStatusLabel()->IsShown());
    EXPECT_TRUE(panel->GetBusyAnimation()->IsShown());
    // Two progresses began and one ended, so leaving mini mode has to find the import that
    // remains.
    EXPECT_TRUE(CancelShown()) << "the import still runs";
    EXPECT_EQ("Mini Mode", mini->GetToolTipText());
    EXPECT_TRUE(Testing::ShowsImage(tool->GetBitmap(), "mini_min.png"));

    Status().EndProgress(&import);
    Status().BeginProgress(nullptr);
    // Two toggles go into mini mode and out again. Coming out shows the label and the animation,
    // but Cancel needs a progress that can be cancelled.
    tasks.ToggleMiniMode(1);
    tasks.ToggleMiniMode(1);
    EXPECT_FALSE(CancelShown()) << "the do-nothing sink has nothing to cancel";
    Status().EndProgress(nullptr);
}

TEST_F(StatusPanelTest, AClosedPanelShowsNothingMore)
{
    panel->Close();
    // No answer is queued for this error: with the panel closed the call returns without opening a
    // box.
    Status().ShowError(L"after the close");
    Status().PushStatus(L"after the close");
    // This relies on SetUp having cleared the record after the window's start, or the question
    // about the empty library would still be in it.
    EXPECT_TRUE(ModalAnswers::Get().GetShown().empty());
    EXPECT_EQ("", Text());
}

}  // namespace
