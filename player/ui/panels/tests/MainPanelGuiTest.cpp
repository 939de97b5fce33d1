// The main panel swapping the views of the visible task, and the about box.
#include "FileSystemPath.h"
#include "PanelsTesting.h"

#include "AboutDialog.h"
#include "MainPanel.h"

#include "PictureControl.h"

#include "GuiTesting.h"

#include "core/CoreImp.h"
#include "services/TaskManager.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/timer.h>

using namespace Sonvia;
using Sonvia::Testing::FakeTask;
using Sonvia::Testing::RunUntil;
using Sonvia::UI::Panels::MainPanel;

namespace {

// Drives the panel purely through the task manager: tests change which task is visible, then read
// the panel's current view and the counters kept by the fake tasks. The tasks are declared before
// core, so they are destroyed after it and the manager's pointers to them stay valid while it
// closes.
class MainPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (FakeTask* task : {&a, &b})
            Tasks().AddTask(task);
        frame = new wxFrame(nullptr, wxID_ANY, "main panel", wxDefaultPosition, wxSize(600, 400));
        panel = new MainPanel(frame);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(panel, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Show();
        panel->Initialize();
        // Waits for the sizer to give the panel its real width, because a test compares the view's
        // minimum size with the panel's client size.
        ASSERT_TRUE(RunUntil([this] { return panel->GetClientSize().GetWidth() > 100; }));
    }
    void TearDown() override
    {
        // Closed before its frame goes. A test that closes the panel itself makes this the second
        // call.
        panel->Close();
        frame->Destroy();
        Testing::ProcessEvents();
    }
    Services::TaskManager& Tasks() { return *CoreImp::Get().GetTaskManager(); }

    FakeTask a{10, true, "A"};
    FakeTask b{11, true, "B"};
    Testing::ShellCore core;
    wxFrame* frame = nullptr;
    MainPanel* panel = nullptr;
};

TEST_F(MainPanelTest, EachTaskGetsOneViewThatIsKeptWhileAnotherShows)
{
    Tasks().SetTaskVisible(&a, true, 0);
    ASSERT_NE(nullptr, a.view);
    EXPECT_EQ(a.view, panel->GetCurrentView());
    EXPECT_EQ(10, a.view->GetId()) << "a view's id is its task's";
    EXPECT_EQ(1, a.view->initialized);
    EXPECT_EQ(panel->GetClientSize(), a.view->GetMinSize());

    // Shown again: laid out, nothing made.
    Tasks().SetTaskVisible(&a, false, 0);
    EXPECT_EQ(a.view, panel->GetCurrentView()) << "hiding alone changes nothing on screen";
    EXPECT_TRUE(a.view->IsShown());
    Tasks().SetTaskVisible(&a, true, 0);
    EXPECT_EQ(1, a.viewsMade);

    Tasks().SetTaskVisible(&b, true, 0);
    EXPECT_EQ(b.view, panel->GetCurrentView());
    EXPECT_FALSE(a.view->IsShown());
    // The view put away is shrunk as well as hidden.
    EXPECT_EQ(wxSize(1, 1), a.view->GetSize());
    // The test never hides A; the panel does so when B takes its place.
    EXPECT_EQ(0, Tasks().IsTaskVisible(&a)) << "the task of the view put away is hidden";

    Tasks().SetTaskVisible(&a, true, 0);
    EXPECT_EQ(a.view, panel->GetCurrentView());
    EXPECT_EQ(1, a.viewsMade) << "A's first view again";
    EXPECT_EQ(1, b.viewsMade);
    EXPECT_FALSE(b.view->IsShown()) << "B's view stays, hidden";
    EXPECT_EQ(panel, b.view->GetParent());
    EXPECT_EQ(0, Tasks().IsTaskVisible(&b));
}

TEST_F(MainPanelTest, KeysGoToTheViewOnDisplay)
{
    // Sent before a view exists; the check is simply that the key is harmless.
    wxKeyEvent none(wxEVT_KEY_DOWN);
    none.m_keyCode = 'X';
    panel->GetEventHandler()->ProcessEvent(none);

    // Both views are made first, so the key could reach the wrong one.
    Tasks().SetTaskVisible(&a, true, 0);
    Tasks().SetTaskVisible(&b, true, 0);
    wxKeyEvent key(wxEVT_KEY_DOWN);
    key.m_keyCode = WXK_DELETE;
    panel->GetEventHandler()->ProcessEvent(key);
    EXPECT_EQ(std::vector<int>{WXK_DELETE}, b.view->keys);
    EXPECT_TRUE(a.view->keys.empty());
}

TEST_F(MainPanelTest, ATaskWithoutAViewLeavesNothingOnDisplayAndClosingClosesTheViews)
{
    Tasks().SetTaskVisible(&a, true, 0);
    b.makesView = false;
    Tasks().SetTaskVisible(&b, true, 0);
    EXPECT_EQ(nullptr, panel->GetCurrentView());
    EXPECT_FALSE(a.view->IsShown());

    panel->Close();
    EXPECT_EQ(1, a.view->closed);
    EXPECT_EQ(nullptr, panel->GetView(10)) << "forgotten";
    // B was set visible above, so it is hidden first to make the next call a real change.
    Tasks().SetTaskVisible(&b, false, 0);
    b.makesView = true;
    Tasks().SetTaskVisible(&b, true, 0);
    EXPECT_EQ(nullptr, b.view) << "a closed panel no longer follows the tasks";
}

TEST(AboutDialog, ThePictureFillsItAndAClickEndsItWithZero)
{
    UI::UIResources::Get().LoadFrom(sonvia::FromPath(Testing::BuiltAppDataFolder()), false);
    const wxSize picture = UI::UIResources::Get().GetImage("aboutus.png").GetSize();
    ASSERT_GT(picture.GetWidth(), 0);
    {
        // The inner block destroys the dialog before the resources are unloaded.
        UI::AboutDialog about;
        EXPECT_EQ(picture, about.GetClientSize());
        EXPECT_EQ(0, about.GetWindowStyle() & wxCAPTION) << "no title bar";

        // Really shown and clicked: the hook that answers boxes steps aside.
        Testing::ModalAnswers::Get().Unregister();
        wxTimer click;
        int clicks = 0;
        click.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            // The first tick that finds the picture on screen clicks it. From then on clicks grows
            // by two per tick, one here and one below, so it passes 200 at the 101st tick, about
            // five seconds at 50 ms. A dialog still open then ends with 99, and the check for 0
            // fails instead of the test hanging.
            if (about.IsShownOnScreen() && about.GetPicture()->GetScreenRect().GetWidth() > 0 && clicks++ == 0)
                Testing::Click(about.GetPicture());
            else if (clicks > 200 && about.IsModal())
                about.EndModal(99);
            if (clicks > 0)
                ++clicks;
        });
        // Started before ShowModal, which blocks; the ticks arrive through the dialog's own event
        // loop.
        click.Start(50);
        const int result = about.ShowModal();
        click.Stop();
        // Put back at once so that later message boxes are answered again.
        Testing::ModalAnswers::Get().Register();
        EXPECT_EQ(0, result);
        EXPECT_EQ(picture, about.GetClientSize());
    }
    UI::UIResources::Get().Unload();
}

}  // namespace
