// sonvia_playbar_probe SONG RUNS TICKS: the main window on a private X server
// with the program's services in a private home and the real engine on the
// "Null" device; the song in the library. Each run stops playback, clicks
// Play (a real XTest click) and measures until the engine reports playing
// and until the play tool shows the pause look. Then, while the song plays,
// the GUI-thread time of the play bar's handling of one engine time tick
// (UpdateTime and UpdateButtons), TICKS times. Prints "name value" pairs.
#include "GuiTesting.h"
#include "MainForm.h"
#include "PlayBarPanel.h"
#include "ProgramHome.h"
#include "ToolPanel.h"
#include "XvfbServer.h"

#include "CustomToolBar.h"

#include "api/IEventHandler.h"
#include "core/CoreImp.h"
#include "engine/Engine.h"
#include "engine/IStateChangeEventArgs.h"
#include "helpers/Utf8Text.h"
#include "manager/PlaylistManager.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Sonvia::CoreImp;
using Sonvia::UI::Panels::PlayBarPanel;

class ProbeApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

// When the engine's playing state reached the GUI thread.
class StateWatch : public Sonvia::API::IEventHandler {
public:
    int Invoke(Sonvia::API::IBase*, Sonvia::API::IEventArgs* args) override
    {
        auto* state = dynamic_cast<Sonvia::API::IStateChangeEventArgs*>(args);
        // The default time point means not yet playing, so the first playing event after a reset
        // is kept and later ones cannot move it.
        if (state != nullptr && state->GetState() == 1 && playingAt == Clock::time_point())
            playingAt = Clock::now();
        return 0;
    }
    SONVIA_RESERVED_SLOTS
    Clock::time_point playingAt;
};

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double Percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    // 500 values at 0.99 give index 495; the cap matters for a fraction of 1, which would point
    // one past the end.
    return values[std::min(values.size() - 1, static_cast<size_t>(fraction * values.size()))];
}

double Ms(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Returns 0 after printing the figures, or 1 when one of the waits before them runs out, in which
// case nothing is printed. The core comes first because the engine and playlists are fetched once
// it exists.
int Measure(const std::string& song, int runs, int ticks)
{
    Sonvia::Testing::ShellCore core;
    Sonvia::Services::Engine& engine = *CoreImp::Get().GetEngine();
    Sonvia::Services::PlaylistManager& playlists = *CoreImp::Get().GetPlaylistManager();
    engine.SetOutputDevice(L"Null");
    auto* form = new Sonvia::UI::MainForm();
    form->Show();
    if (!Sonvia::Testing::RunUntil([form] { return form->IsIdleStarted(); }, 30000))
        return 1;
    PlayBarPanel* bar = dynamic_cast<Sonvia::UI::Panels::ToolPanel*>(form->GetPanels().tool)->GetPlayBar();
    wxWindow* play = bar->GetButtonBar()->GetTool(PlayBarPanel::PlayTool);
    playlists.SetActivePlaylist(-2);
    playlists.AddLocations(-2, {Sonvia::Helpers::FromUtf8(song)}, true);
    // The click goes to a place on the screen, so the tool must be laid out as well as enabled.
    if (!Sonvia::Testing::RunUntil([play] { return play->IsThisEnabled() && play->GetScreenRect().GetWidth() > 0; }))
        return 1;

    StateWatch watch;
    engine.GetStateChangeEvent()->Subscribe(&watch);
    std::vector<double> toPlaying;
    std::vector<double> toLook;
    for (int run = 0; run < runs; ++run) {
        engine.Stop();
        // Both conditions matter: with the pause look still showing, the next click would not be a
        // Play click, and the wait for Pause would end at once.
        if (!Sonvia::Testing::RunUntil([&] { return !engine.IsPlaying() && play->GetToolTipText() == "Play"; }))
            return 1;
        // Cleared only after playback has stopped and before the click, so the stamp belongs to
        // this run.
        watch.playingAt = Clock::time_point();
        const Clock::time_point click = Clock::now();
        Sonvia::Testing::Click(play);
        // Waiting for the look first does not distort the other figure, because the watch stamps
        // the playing state itself while events are handled.
        if (!Sonvia::Testing::RunUntil([&] { return play->GetToolTipText() == "Pause"; }))
            return 1;
        const Clock::time_point look = Clock::now();
        if (!Sonvia::Testing::RunUntil([&] { return watch.playingAt != Clock::time_point(); }))
            return 1;
        toPlaying.push_back(Ms(click, watch.playingAt));
        toLook.push_back(Ms(click, look));
    }
    engine.GetStateChangeEvent()->Unsubscribe(&watch);

    std::vector<double> tick;
    for (int i = 0; i < ticks; ++i) {
        const Clock::time_point start = Clock::now();
        // Called directly, without event arguments, so the time covers the handler and not the
        // delivery of the event.
        bar->OnTimeChange(nullptr);
        tick.push_back(1e3 * Ms(start, Clock::now()));
        // Lets pending GUI work run between samples, outside the timed span; 5000 ticks give 100
        // such pauses.
        if (i % 50 == 0)
            Sonvia::Testing::ProcessEvents();
    }
    std::printf("click_to_playing_ms %.2f\nclick_to_pause_look_ms %.2f\ntick_median_us %.1f\ntick_p99_us %.1f\n",
                Median(toPlaying), Median(toLook), Median(tick), Percentile(tick, 0.99));
    form->Close(true);
    // wx destroys a closed top-level window later, from event handling, so events must run until
    // it is gone while the loop and core still exist.
    Sonvia::Testing::RunUntil([] { return Sonvia::UI::MainForm::GetInstance() == nullptr; });
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: sonvia_playbar_probe SONG RUNS TICKS\n");
        return 2;
    }
    Sonvia::Testing::XvfbServer xvfb;
    std::string error;
    if (!xvfb.Start("1600x1200x24", error)) {
        std::fprintf(stderr, "no X server: %s\n", error.c_str());
        return 1;
    }
    int result = 1;
    {
        // The home is made with the display's name and applied before wx starts, because wx opens
        // the display in wxEntryStart. The inner block ends the home before the X server stops.
        Sonvia::Testing::ProgramHome home(xvfb.Display());
        home.ApplyToThisProcess();
        wxApp::SetInstance(new ProbeApp());
        // Only the program name is passed on, so wx does not parse the song path and the counts as
        // its own options.
        int wxArgc = 1;
        if (wxEntryStart(wxArgc, argv) && wxTheApp->CallOnInit()) {
            wxInitAllImageHandlers();
            delete wxLog::SetActiveTarget(nullptr);
            wxLog::EnableLogging(false);
            // The empty-library question is answered without a user.
            Sonvia::Testing::ModalAnswers::Get().Register();
            {
                // The loop is made active but Run is not called on it here; Measure drives events
                // through its own waits.
                wxGUIEventLoop loop;
                wxEventLoopActivator active(&loop);
                // atoi gives 0 for text that is no number, and the floor of 1 keeps each
                // measurement at one sample or more.
                result = Measure(argv[1], std::max(1, std::atoi(argv[2])), std::max(1, std::atoi(argv[3])));
            }
            Sonvia::Testing::ModalAnswers::Get().Unregister();
            wxTheApp->OnExit();
        }
        wxEntryCleanup();
    }
    xvfb.Stop();
    return result;
}
