// The program itself under a private X server: the scene panels are there
// once the main window is up, a real click on "Space" changes the engine's
// room, the add button starts an Echoverse and its Save opens the dialog.
#include "ChildProgram.h"
#include "GuiTesting.h"
#include "ProgramHome.h"
#include "ProgramTestMain.h"
#include "XvfbServer.h"

#include "MainForm.h"
#include "SonviaApp.h"

#include "SkinManager.h"
#include "SkinSourcePanel.h"
#include "core/CoreImp.h"
#include "engine/Engine.h"

#include <gtest/gtest.h>

#include <wx/defs.h>
#include <wx/window.h>

namespace {

using Sonvia::CoreImp;
using Sonvia::SonviaApp;
using Sonvia::Testing::ChildProgram;
using Sonvia::Testing::ProgramHome;
using Sonvia::Testing::ProgramOutcome;
using Sonvia::Testing::ProgramScript;

bool Shown(const char* name)
{
    wxWindow* window = wxWindow::FindWindowByName(name);
    return window != nullptr && window->IsShownOnScreen();
}

TEST(ScenePanelsProgram, SpaceChangesTheRoomAndSaveOpensTheDialog)
{
    ProgramHome home(Sonvia::Testing::ProgramXvfb().Display());
    // Beside other programs: a link port of the system's choice.
    home.SetAppSetting("SceneLinkPort", "0");
    static int roomBefore = 0;
    static bool saveClicked = false;
    ProgramScript script;
    script.Answer(wxID_NO)       // the empty library
        .Answer(wxID_OK)         // no stream to save with the Echoverse
        .Answer(wxID_CANCEL)     // the Save Echoverse dialog
        .WaitFor("scene up",
                 [](SonviaApp& app) {
                     return app.GetMainForm() != nullptr && app.GetMainForm()->IsShown() &&
                            CoreImp::Get().GetActiveVisualizer() != nullptr && Shown("mSpaceControl");
                 },
                 60000)
        .Then("room before", [](SonviaApp&) { roomBefore = CoreImp::Get().GetEngine()->GetRoomEnvironment(); })
        .Click("mSpaceControl")
        .WaitFor("room changed",
                 [](SonviaApp&) {
                     const int room = CoreImp::Get().GetEngine()->GetRoomEnvironment();
                     return room == roomBefore % 3 + 1;
                 })
        .Click("mAddButton")
        .WaitFor("creating", [](SonviaApp&) { return CoreImp::Get().GetSkinManager()->IsCreating() && Shown("mEditBar"); })
        .Screenshot("scene-panels-creating.png")
        .WaitFor("save tool placed",
                 [](SonviaApp&) {
                     wxWindow* tool = wxWindow::FindWindowByName("mSaveSkinTool");
                     return tool != nullptr && tool->IsShownOnScreen() && tool->IsEnabled() &&
                            tool->GetScreenRect().GetWidth() > 4 && tool->GetScreenRect().GetX() > 0;
                 })
        .Then("watch Save",
              [](SonviaApp&) {
                  // Seen before the panel's own handler, which then runs at once.
                  wxWindow::FindWindowByName("mSkinSourcePanel")
                      ->Bind(
                          wxEVT_MENU,
                          [](wxCommandEvent& event) {
                              saveClicked = true;
                              event.Skip();
                          },
                          Sonvia::UI::SkinSourcePanel::ID_SAVE);
              })
        .Click("mSaveSkinTool")
        .WaitFor("dialog gone", [](SonviaApp&) { return saveClicked && CoreImp::Get().GetEngine()->GetAutoAdvance(); })
        .Close();
    const ProgramOutcome outcome = ChildProgram(home, script).Run(120000);
    ASSERT_TRUE(outcome.finished) << outcome.Describe();
    EXPECT_TRUE(outcome.exited) << outcome.Describe();
    EXPECT_EQ(0, outcome.exitCode) << outcome.Describe();
    for (const char* step : {"ok scene up", "ok room changed", "ok creating", "ok save tool placed", "ok dialog gone"})
        EXPECT_TRUE(outcome.HasNote(step)) << step << "\n" << outcome.Describe();
    // The note's second line stands on a line of its own.
    EXPECT_TRUE(outcome.HasNote("dialog Save Echoverse: The currently playing song is not an internet stream and cannot "
                                "be shared."))
        << outcome.Describe();
    EXPECT_TRUE(outcome.HasNote("dialog Save Echoverse: ")) << outcome.Describe();
}

}  // namespace
