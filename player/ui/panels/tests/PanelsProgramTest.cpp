// The whole program under a private X server: three generated songs in the
// library, the real engine on the "Null" device, and real clicks on the play
// bar (play, pause, resume, next), the position slider dragged to the middle
// (the elapsed time following the thumb while it is held) and the volume
// slider to its left end; a screenshot while it plays.
#include "ChildProgram.h"
#include "GuiTesting.h"
#include "ProgramHome.h"
#include "ProgramTestMain.h"
#include "XvfbServer.h"

#include "MainForm.h"
#include "PictureControl.h"
#include "PlayBarPanel.h"
#include "SearchBoxControl.h"
#include "SonviaApp.h"
#include "ToolPanel.h"
#include "logic/FormatTime.h"

#include "CustomToolBar.h"
#include "LabelControl.h"
#include "SliderControl.h"
#include "TestMedia.h"

#include "SonviaAPI.h"
#include "core/CoreImp.h"
#include "engine/Engine.h"
#include "helpers/Utf8Text.h"
#include "manager/PlaylistManager.h"
#include "services/TaskManager.h"

#include <gtest/gtest.h>

#include <wx/uiaction.h>

#include <cmath>
#include <filesystem>

namespace fs = std::filesystem;
using Sonvia::SonviaApp;
using Sonvia::Testing::ChildProgram;
using Sonvia::Testing::MainWindowUp;
using Sonvia::Testing::ProgramHome;
using Sonvia::Testing::ProgramOutcome;
using Sonvia::Testing::ProgramScript;
using Sonvia::UI::Panels::PlayBarPanel;

namespace {

// Dereferences without a check, so call it only from steps that run after the main window is up.
Sonvia::Services::Engine& Engine()
{
    return *Sonvia::CoreImp::Get().GetEngine();
}

// Null while there is no main form or when its tool panel is of another type. The search steps use
// the result unchecked, so they must follow the wait for the window.
Sonvia::UI::Panels::ToolPanel* Tools()
{
    Sonvia::UI::MainForm* form = Sonvia::UI::MainForm::GetInstance();
    return form != nullptr ? dynamic_cast<Sonvia::UI::Panels::ToolPanel*>(form->GetPanels().tool) : nullptr;
}

Sonvia::Services::PlaylistManager& Playlists()
{
    return *Sonvia::CoreImp::Get().GetPlaylistManager();
}

// A real click (XTest) in the middle of a window.
void ClickOn(wxWindow* window)
{
    // The pointer works in screen coordinates and the click lands on whatever is on top there, so
    // the window must be shown and uncovered.
    const wxRect rect = window->GetScreenRect();
    wxUIActionSimulator pointer;
    pointer.MouseMove(rect.x + rect.width / 2, rect.y + rect.height / 2);
    pointer.MouseClick();
}

PlayBarPanel* Bar()
{
    Sonvia::UI::MainForm* form = Sonvia::UI::MainForm::GetInstance();
    auto* tool = form != nullptr ? dynamic_cast<Sonvia::UI::Panels::ToolPanel*>(form->GetPanels().tool) : nullptr;
    return tool != nullptr ? tool->GetPlayBar() : nullptr;
}

bool ToolEnabled(int id)
{
    // IsThisEnabled reads the button's own flag and ignores disabled parents, so this tests the
    // play bar's rule alone.
    return Bar()->GetButtonBar()->GetTool(id)->IsThisEnabled();
}

bool PlayLooksLike(const char* tip)
{
    // The play button's tip is "Pause" during play and "Play" otherwise. Checking it beside the
    // engine's state shows that the bar has caught up with the engine.
    wxWindow* play = Bar()->GetButtonBar()->GetTool(PlayBarPanel::PlayTool);
    return play->GetToolTipText() == tip;
}

// The screen x at which the mouse sets that fraction of the slider's range:
// a press puts the thumb's left edge under the pointer, a drag its middle.
int ScreenX(Sonvia::UI::Controls::SliderControl* slider, double fraction, bool dragged)
{
    const int thumb = slider->thumbBitmap.GetWidth();
    // The thumb's left edge can only travel the line's width less the thumb's own. With a line of
    // 100 and a thumb of 10, fraction 0.5 gives offset 45 for a press and 50 for a drag.
    const int travel = slider->lineBitmap.GetWidth() - thumb;
    return slider->GetScreenRect().GetX() + slider->GetHitLineLeft() + static_cast<int>(fraction * travel) +
           (dragged ? thumb / 2 : 0);
}

int ScreenY(Sonvia::UI::Controls::SliderControl* slider)
{
    const wxRect rect = slider->GetScreenRect();
    return rect.GetY() + rect.GetHeight() / 2;
}

bool Near(Sonvia::UI::Controls::SliderControl* slider, double fraction)
{
    // Pixels are coarser than values, so 3% of the range either way is accepted: on a range of 0
    // to 100, fraction 0.5 matches 47 to 53.
    const double range = slider->maxValue - slider->minValue;
    return std::abs(slider->value - (slider->minValue + fraction * range)) <= 0.03 * range;
}

// A real drag (XTest) of a slider from one fraction of its range to another,
// each stage waiting until the toolkit has seen the one before. The X server
// may fold a burst of pointer motion into one hint, so the pointer is moved
// again while the thumb has not followed it.
void AddDrag(ProgramScript& script, const std::string& name, Sonvia::UI::Controls::SliderControl* (*slider)(),
             double from, double to, ProgramScript::Check whileHeld = nullptr)
{
    // The slider comes as a function because the steps are put together before the program has a
    // window; each step looks it up when it runs. The thumb need not be at the starting fraction
    // beforehand, since the press itself puts it there.
    script
        .Then(name + ": press",
              [slider, from](SonviaApp&) {
                  wxUIActionSimulator pointer;
                  pointer.MouseMove(ScreenX(slider(), from, false), ScreenY(slider()));
                  pointer.MouseDown();
              })
        .WaitFor(name + ": held", [slider](SonviaApp&) { return slider()->dragging; })
        .WaitFor(name + ": moved",
                 [slider, to](SonviaApp&) {
                     // One counter serves every drag added here, because the static belongs to the
                     // lambda and not to a call. A later drag goes on from the old count: starting
                     // at 13, it first moves the pointer at 20.
                     static int polls = 0;
                     if (Near(slider(), to))
                         return true;
                     // Moves on one poll in ten, which leaves the toolkit several polls to handle
                     // a motion before the next one is sent.
                     if (polls++ % 10 == 0)
                         wxUIActionSimulator().MouseMove(ScreenX(slider(), to, true), ScreenY(slider()));
                     return false;
                 });
    // This check has to come before the release, because it looks at what the bar shows during the
    // drag. It may be left out, as for the volume.
    if (whileHeld)
        script.WaitFor(name + ": held there", whileHeld);
    // Waiting for the slider to let go keeps later steps from running while it still counts as
    // dragged.
    script.Then(name + ": release", [](SonviaApp&) { wxUIActionSimulator().MouseUp(); })
        .WaitFor(name + ": let go", [slider](SonviaApp&) { return !slider()->dragging; });
}

// A plain function, as is the next one, so that its address fits AddDrag's slider parameter.
Sonvia::UI::Controls::SliderControl* TrackSlider()
{
    return Bar()->GetTrackSlider();
}

Sonvia::UI::Controls::SliderControl* VolumeSlider()
{
    return Bar()->GetVolumeSlider();
}

std::vector<std::string> MakeSongs(const fs::path& folder)
{
    fs::create_directories(folder);
    const auto signal = sonvia::input::test::MakeSignal(6 * 44100, 2);
    const std::vector<std::string> songs = {(folder / "first.wav").string(), (folder / "second.mp3").string(),
                                            (folder / "third.wav").string()};
    // The writers return an error text, empty on success. EXPECT is used because ASSERT returns
    // without a value and so can't stand in a function that returns one.
    EXPECT_EQ("", sonvia::input::test::WriteWav(songs[0], signal, 2, 44100));
    EXPECT_EQ("", sonvia::input::test::WriteMp3(songs[1], signal, 2, 44100, {{"title", "Second"}}, 3));
    EXPECT_EQ("", sonvia::input::test::WriteWav(songs[2], signal, 2, 44100));
    return songs;
}

TEST(PanelsProgram, ThePlayBarDrivesTheEngineThroughRealClicks)
{
    ProgramHome home(Sonvia::Testing::ProgramXvfb().Display());
    // The options have to be in the home before the program starts and reads them, hence before
    // Run.
    home.WriteNullOutputOptions();
    // Static so that the steps, which capture nothing, can reach it when they run.
    static std::vector<std::string> songs;
    songs = MakeSongs(home.Root() / "music");
    // The time noted just after the pause. The step "the time stands" compares the engine's time
    // with it on each poll.
    static int pausedAt = -1;
    // Counts only the polls that found the time unchanged, since the comparison comes first in the
    // condition. 25 of them are needed, so one lucky reading can't pass; if the engine ran on, the
    // count would stop and the step would not succeed.
    static int polls = 0;

    ProgramScript script;
    script
        .WaitFor("window",
                 MainWindowUp)
        .Then("songs",
              [](SonviaApp&) {
                  std::vector<std::wstring> locations;
                  for (const std::string& song : songs)
                      locations.push_back(Sonvia::Helpers::FromUtf8(song));
                  auto& playlists = *Sonvia::CoreImp::Get().GetPlaylistManager();
                  // The playlist made active is also the one that gets the songs, so that the play
                  // bar has entries to work on. The next step waits for the play button before
                  // clicking it.
                  playlists.SetActivePlaylist(-2);
                  playlists.AddLocations(-2, locations, true);
              })
        .WaitFor("play usable",
                 [](SonviaApp&) { return Bar()->GetButtonBar()->GetTool(PlayBarPanel::PlayTool)->IsThisEnabled(); })
        .Click("PlayTool")
        .WaitFor("playing",
                 [](SonviaApp&) {
                     // The elapsed text shows zero for anything under 1000 ms, so this step also
                     // waits until about a second has been played and the label has followed.
                     return Engine().IsPlaying() && !Engine().IsPaused() && PlayLooksLike("Pause") &&
                            Bar()->GetElapsedLabel()->GetText() != " 0:00";
                 })
        .Click("PlayTool")
        .WaitFor("paused", [](SonviaApp&) { return Engine().IsPaused() && PlayLooksLike("Play"); })
        .Then("note the time", [](SonviaApp&) { pausedAt = Engine().GetCurrentTime(); })
        .WaitFor("the time stands",
                 [](SonviaApp&) { return Engine().GetCurrentTime() == pausedAt && ++polls >= 25; })
        .Click("PlayTool")
        .WaitFor("resumed",
                 [](SonviaApp&) { return Engine().IsPlaying() && !Engine().IsPaused() && PlayLooksLike("Pause"); })
        .Click("NextTool")
        .WaitFor("the second song plays",
                 [](SonviaApp&) {
                     auto& playlists = *Sonvia::CoreImp::Get().GetPlaylistManager();
                     // The index counts from zero, so 1 is the second song. The time limit shows
                     // that it began near its start, and the slider has to be enabled before the
                     // drag that follows can take hold of it.
                     return playlists.GetCurrentIndex() == 1 && Engine().IsPlaying() && !Engine().IsPaused() &&
                            Engine().GetCurrentTime() < 2500 && Bar()->GetTrackSlider()->IsSliderEnabled();
                 });
    // While the thumb is held the elapsed time shows where it is, not
    // where the song plays.
    AddDrag(script, "position", &TrackSlider, 0.05, 0.5, [](SonviaApp&) {
        // The slider's value is in milliseconds. With the thumb at 3000 and the song at 1200, the
        // label must read 3 seconds and not 1. If both fall in the same second the texts are equal
        // and prove nothing, so the step waits until they differ.
        const wxString shown = Bar()->GetElapsedLabel()->GetText();
        return shown == Sonvia::UI::Panels::FormatTime(static_cast<int>(TrackSlider()->value)) &&
               shown != Sonvia::UI::Panels::FormatTime(Engine().GetCurrentTime());
    });
    script.WaitFor("the time jumped",
                   [](SonviaApp&) {
                       const int total = Engine().GetTotalTime();
                       const int time = Engine().GetCurrentTime();
                       // Without the test for a positive total, a total and time of 0 would pass.
                       // The band is wider above the middle because the song plays on after the
                       // release: for a total of 6000 ms it runs from 2400 to 4200.
                       return total > 0 && time >= total * 2 / 5 && time <= total * 7 / 10;
                   });
    // The press at 0.6 first takes the thumb away from the left end, so that reaching 0.0 proves a
    // real movement.
    AddDrag(script, "volume", &VolumeSlider, 0.6, 0.0);
    script.WaitFor("silent",
                   [](SonviaApp&) {
                       // Starts at 0 dB, which fails the test below, so a value left unfilled
                       // can't pass for silence.
                       float decibels = 0.0f;
                       return SNV_GetMasterVolume(&decibels) == 0 && decibels <= -79.99f;
                   })
        .Screenshot("panels-program-playing.png")
        .Close();
    // Up to here the steps were only put together; Run carries them out in the program.
    const ProgramOutcome outcome = ChildProgram(home, script).Run(120000);
    // Each entry is "ok " and a step's name, with the drag's name in front for its stages.
    // Renaming a step above means changing it here too.
    for (const char* step : {"ok playing", "ok paused", "ok the time stands", "ok resumed", "ok the second song plays",
                             "ok position: held there", "ok the time jumped", "ok silent"})
        EXPECT_TRUE(outcome.HasNote(step)) << step << "\n" << outcome.Describe();
    // Checked apart from the notes, because the program could pass each step and still hang or
    // fail while closing.
    EXPECT_TRUE(outcome.exited) << outcome.Describe();
    EXPECT_EQ(0, outcome.exitCode) << outcome.Describe();
}

// The search hides every song while one plays; the song ends and nothing is
// left to go on to. Clearing the search gives the play bar back its buttons.
TEST(PanelsProgram, ClearingASearchThatHidEverythingBringsThePlayBarBack)
{
    ProgramHome home(Sonvia::Testing::ProgramXvfb().Display());
    home.WriteNullOutputOptions();
    static std::vector<std::string> songs;
    songs = MakeSongs(home.Root() / "music");

    // The second song is chosen on purpose. At index 1 of 3, previous and next are both usable
    // with the engine stopped, without repeat or elapsed time, so the last wait depends on the
    // songs being visible again and not on play. Typing waits for the focus, because real key
    // presses go to whichever window has it.
    ProgramScript script;
    script
        .WaitFor("window",
                 MainWindowUp)
        .Then("songs and the library",
              [](SonviaApp&) {
                  std::vector<std::wstring> locations;
                  for (const std::string& song : songs)
                      locations.push_back(Sonvia::Helpers::FromUtf8(song));
                  Playlists().SetActivePlaylist(-2);
                  Playlists().AddLocations(-2, locations, true);
                  // Done in the same step as adding the songs, so task 1 is visible before the
                  // search box is used.
                  Sonvia::CoreImp::Get().GetTaskManager()->SetTaskVisibleById(1, true, 0);
              })
        .WaitFor("play usable", [](SonviaApp&) { return ToolEnabled(PlayBarPanel::PlayTool); })
        .Click("PlayTool")
        .WaitFor("the first song plays", [](SonviaApp&) { return Engine().IsPlaying() && !Engine().IsPaused(); })
        .Click("NextTool")
        .WaitFor("the second song plays",
                 [](SonviaApp&) { return Playlists().GetCurrentIndex() == 1 && Engine().IsPlaying(); })
        .Then("click the search box", [](SonviaApp&) { ClickOn(Tools()->GetSearchBox()); })
        .WaitFor("the search box has the focus", [](SonviaApp&) { return Tools()->GetSearchBox()->HasFocus(); })
        .Then("type what no song matches", [](SonviaApp&) { wxUIActionSimulator().Text("zzz"); })
        .WaitFor("every song hidden", [](SonviaApp&) { return Playlists().GetVisibleItemCount() == 0; })
        .Then("near the song's end", [](SonviaApp&) { Engine().SetCurrentTime(Engine().GetTotalTime() - 300); })
        .WaitFor("the song ended", [](SonviaApp&) { return !Engine().IsPlaying(); })
        .Then("clear the search", [](SonviaApp&) { ClickOn(Tools()->GetSearchRight()); })
        .WaitFor("every song shown", [](SonviaApp&) { return Playlists().GetVisibleItemCount() == 3; })
        .WaitFor("play, previous and next usable", [](SonviaApp&) {
            // All three are needed: play depends on there being something to play, while previous
            // and next also show that the bar still knows its current entry after the search is
            // cleared.
            return ToolEnabled(PlayBarPanel::PlayTool) && ToolEnabled(PlayBarPanel::PreviousTool) &&
                   ToolEnabled(PlayBarPanel::NextTool);
        })
        .Screenshot("panels-program-search-cleared.png")
        .Close();
    const ProgramOutcome outcome = ChildProgram(home, script).Run(120000);
    // The hidden songs and the ended song are checked too, since without them the buttons might
    // have been usable all along and the last step would show nothing.
    for (const char* step : {"ok every song hidden", "ok the song ended", "ok every song shown",
                             "ok play, previous and next usable"})
        EXPECT_TRUE(outcome.HasNote(step)) << step << "\n" << outcome.Describe();
    EXPECT_TRUE(outcome.exited) << outcome.Describe();
    EXPECT_EQ(0, outcome.exitCode) << outcome.Describe();
}

}  // namespace
