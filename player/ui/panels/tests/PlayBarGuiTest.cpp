// The play bar over the real engine service (the "Null" device) and the
// playlist manager with a real library: its looks, the volume it sends, play
// from stopped, one seek per drag, and a source without length.
#include "PanelsTesting.h"

#include "PlayBarPanel.h"

#include "CustomToolBar.h"
#include "LabelControl.h"
#include "PictureControlEx.h"
#include "SliderControl.h"

#include "CoreTestSupport.h"
#include "GuiTesting.h"
#include "TestMedia.h"

#include "SkinManager.h"
#include "SonviaAPI.h"
#include "core/CoreImp.h"
#include "engine/Engine.h"
#include "engine/StateChangeEventArgs.h"
#include "helpers/Utf8Text.h"
#include "manager/PlaylistManager.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/sizer.h>

#include <filesystem>

using namespace Sonvia;
using Sonvia::Testing::RunUntil;
using Sonvia::UI::Panels::PlayBarPanel;

namespace {

// Drives a real PlayBarPanel in a frame of its own with made-up menu, scroll and mouse events,
// then reads the outcome from the tools' pictures, the engine and the playlist manager. SetUp
// builds the bar on the running core; TearDown stops the engine and closes the bar before the
// frame goes. Press and Drag hand their events over directly, so their effects on the bar can be
// checked at once, while what playback changes is waited for with RunUntil. Engine and playlists
// are reached through CoreImp, the same objects the bar works on.
class PlayBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Chosen before a test can start playback, so that no sound hardware is needed.
        Engine().SetOutputDevice(L"Null");
        frame = new wxFrame(nullptr, wxID_ANY, "play bar", wxDefaultPosition, wxSize(500, 120));
        bar = new PlayBarPanel(frame);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(bar, 1, wxEXPAND);
        frame->SetSizer(sizer);
        bar->Initialize();
        frame->Layout();
        frame->Show();
        // The pointer is good only while the bar lives; Tool and Enabled use it without a check.
        tools = bar->GetButtonBar();
        // Seeks reaching the bar, counted before the bar handles them.
        bar->Bind(wxEVT_SCROLL_TOP, [this](wxScrollEvent& event) {
            ++seekEvents;
            // Without Skip the event would end here: the count would rise, but the bar's own
            // handler would never seek.
            event.Skip();
        }, PlayBarPanel::TrackId);
    }
    void TearDown() override
    {
        Engine().Stop();
        bar->Close();
        frame->Destroy();
        // Destroy only queues a top-level window for deletion, so events are run once more while
        // the core still exists.
        Testing::ProcessEvents();
    }
    Services::Engine& Engine() { return *CoreImp::Get().GetEngine(); }
    Services::PlaylistManager& Playlists() { return *CoreImp::Get().GetPlaylistManager(); }
    UI::Controls::PictureControlEx* Tool(int id)
    {
        // The cast gives null for a tool of another kind, and the callers don't check for it: the
        // id must name a picture tool.
        return dynamic_cast<UI::Controls::PictureControlEx*>(tools->GetTool(id));
    }
    bool Enabled(int id) { return tools->GetTool(id)->IsThisEnabled(); }
    // Sends the tool's command straight to the bar, past the tool itself, so a disabled tool would
    // not hold it back. Tests check Enabled separately.
    void Press(int id)
    {
        wxCommandEvent click(wxEVT_MENU, id);
        bar->GetEventHandler()->ProcessEvent(click);
    }
    // Writes a stereo WAV of that many seconds under the core's home folder and gives its path
    // back; 4.0 seconds at 44100 Hz are 176400 frames.
    std::wstring Song(const std::string& name, double seconds)
    {
        const std::filesystem::path folder = core.Home() / "music";
        std::filesystem::create_directories(folder);
        const std::string path = (folder / name).string();
        const auto signal = sonvia::input::test::MakeSignal(static_cast<int64_t>(seconds * 44100), 2);
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot stand in a
        // function that has a result.
        EXPECT_EQ("", sonvia::input::test::WriteWav(path, signal, 2, 44100));
        return Helpers::FromUtf8(path);
    }
    // A drag of the slider's thumb from one x to another, as the mouse does it.
    void Drag(UI::Controls::SliderControl* slider, int from, int to)
    {
        const int y = slider->GetClientSize().GetHeight() / 2;
        const auto send = [slider, y](wxEventType type, int x, bool down) {
            wxMouseEvent mouse(type);
            mouse.SetPosition(wxPoint(x, y));
            // A made-up event knows no buttons; wxWidgets counts a motion as dragging only if one
            // is marked as down.
            mouse.m_leftDown = down;
            mouse.SetEventObject(slider);
            slider->GetEventHandler()->ProcessEvent(mouse);
        };
        // The press puts the thumb's left edge under the pointer, a drag its middle.
        const int middle = slider->thumbBitmap.GetWidth() / 2;
        send(wxEVT_LEFT_DOWN, from, true);
        // Multiplying before dividing makes the last step land exactly on the target: from 20 to
        // 100 the steps are 40, 60, 80 and 100, each plus half the thumb.
        for (int step = 1; step <= 4; ++step)
            send(wxEVT_MOTION, from + (to - from) * step / 4 + middle, true);
        send(wxEVT_LEFT_UP, to + middle, false);
    }
    // Where the mouse sets that fraction of the slider's range.
    int XOf(UI::Controls::SliderControl* slider, double fraction)
    {
        // The thumb's left edge can travel the line's width less the thumb's own: with a line of
        // 300 and a thumb of 20, the fraction 0.5 lies 140 pixels right of the line's left end.
        const int travel = slider->lineBitmap.GetWidth() - slider->thumbBitmap.GetWidth();
        return slider->GetHitLineLeft() + static_cast<int>(fraction * travel);
    }

    // As a member it is made before SetUp and destroyed after TearDown, so engine and playlists
    // outlive the bar.
    Testing::ShellCore core;
    wxFrame* frame = nullptr;
    PlayBarPanel* bar = nullptr;
    UI::Controls::CustomToolBar* tools = nullptr;
    int seekEvents = 0;
};

TEST_F(PlayBarTest, ThePlayToolAndTheSwitchesShowTheState)
{
    // Only 1 counts as playing; 0 and 2 must both show the play picture. The second 1 proves that
    // the tool changes back as well. The handler is called directly, so nothing has to play.
    for (int state : {1, 0, 2, 1}) {
        Services::StateChangeEventArgs args(state);
        bar->OnEngineStateChange(&args);
        const bool playing = state == 1;
        EXPECT_TRUE(Testing::ShowsImage(Tool(PlayBarPanel::PlayTool)->GetBitmap(), playing ? "pause.png" : "play.png"))
            << state;
        EXPECT_TRUE(Testing::ShowsImage(Tool(PlayBarPanel::PlayTool)->GetPressedBitmap(),
                                        playing ? "pause_p.png" : "play_p.png"));
        EXPECT_EQ(playing ? "Pause" : "Play", Tool(PlayBarPanel::PlayTool)->GetToolTipText());
    }

    const int active = Playlists().GetActivePlaylistId();
    EXPECT_TRUE(Testing::ShowsImage(Tool(PlayBarPanel::ShuffleTool)->GetBitmap(), "shuffle_d.png"));
    EXPECT_TRUE(Testing::ShowsImage(Tool(PlayBarPanel::ShuffleTool)->GetPressedBitmap(), "shuffle_dp.png"));
    Press(PlayBarPanel::ShuffleTool);
    EXPECT_TRUE(Playlists().IsShuffled(active));
    EXPECT_TRUE(Testing::ShowsImage(Tool(PlayBarPanel::ShuffleTool)->GetBitmap(), "shuffle.png"));
    EXPECT_TRUE(Testing::ShowsImage(Tool(PlayBarPanel::ShuffleTool)->GetPressedBitmap(), "shuffle_p.png"));

    EXPECT_TRUE(Testing::ShowsImage(Tool(PlayBarPanel::RepeatTool)->GetBitmap(), "repeat_d.png"));
    Press(PlayBarPanel::RepeatTool);
    EXPECT_EQ(1, Playlists().GetRepeatMode(active));
    EXPECT_TRUE(Testing::ShowsImage(Tool(PlayBarPanel::RepeatTool)->GetBitmap(), "repeat.png"));
    // 3 exclusive-or 1 is 2, where a plain switch between on and off would give 0. The tool shows
    // the same picture for 2 as for 1.
    Playlists().SetRepeatMode(active, 3);
    Press(PlayBarPanel::RepeatTool);
    EXPECT_EQ(2, Playlists().GetRepeatMode(active)) << "the value exclusive-or 1";
    EXPECT_TRUE(Testing::ShowsImage(Tool(PlayBarPanel::RepeatTool)->GetBitmap(), "repeat.png"));
}

TEST_F(PlayBarTest, TheVolumeIsSentTruncatedWithoutNotice)
{
    int notices = 0;
    class Counter : public API::IEventHandler {
    public:
        // A class inside a function cannot use the function's local variables, so the count is
        // passed in by reference.
        explicit Counter(int& count) : mCount(count) {}
        int Invoke(API::IBase*, API::IEventArgs*) override
        {
            ++mCount;
            return 0;
        }
        SONVIA_RESERVED_SLOTS
    private:
        int& mCount;
    } counter(notices);
    // Declared after the counter and therefore destroyed before it, so the subscription never
    // outlasts its handler.
    const Testing::Subscription counted(Engine().VolumeChange, counter);

    UI::Controls::SliderControl* volume = bar->GetVolumeSlider();
    EXPECT_EQ(0.0, volume->minValue);
    EXPECT_EQ(50.0, volume->maxValue);
    const struct {
        double value;
        int sent;
        float decibels;
    } cases[] = {{0.0, 0, -80.0f}, {50.0, 50, 0.0f}, {25.9, 25, -17.56f}, {0.99, 0, -80.0f}};
    // The fractions tell truncating from rounding: 25.9 must arrive as 25 and not 26, and 0.99 as
    // 0, with the same -80 dB as a true zero.
    for (const auto& c : cases) {
        volume->value = c.value;
        wxScrollEvent moved(wxEVT_SCROLL_TOP, PlayBarPanel::VolumeId);
        volume->GetEventHandler()->ProcessEvent(moved);
        // Starts at a value that no case expects, so a call that left it untouched would fail the
        // comparison.
        float decibels = 1.0f;
        ASSERT_EQ(0, SNV_GetMasterVolume(&decibels));
        EXPECT_NEAR(c.decibels, decibels, 0.05f) << c.value;
        EXPECT_EQ(c.sent, Engine().GetVolume()) << c.value;
    }
    EXPECT_EQ(0, notices) << "the bar's own changes announce nothing";

    // The counter is still subscribed, so the check for no notices has to come before this call.
    Engine().SetVolume(40, true);
    EXPECT_EQ(40.0, volume->value) << "a change from elsewhere moves the slider";
}

TEST_F(PlayBarTest, PlayFromStoppedSeekOncePerDragAndASourceWithoutLength)
{
    EXPECT_FALSE(Enabled(PlayBarPanel::PlayTool)) << "nothing to play";
    EXPECT_FALSE(bar->GetTrackSlider()->IsSliderEnabled());
    const std::wstring skin = CoreImp::Get().GetSkinManager()->GetCurrentLocation();

    Playlists().SetActivePlaylist(-2);
    ASSERT_EQ(0, Playlists().AddLocations(-2, {Song("one.wav", 4.0), Song("two.wav", 4.0)}, true));
    EXPECT_TRUE(Enabled(PlayBarPanel::PlayTool)) << "songs arrived in the active playlist";

    Press(PlayBarPanel::PlayTool);
    ASSERT_TRUE(RunUntil([this] { return Engine().IsPlaying(); }));
    EXPECT_EQ(0, Playlists().GetCurrentIndex()) << "the first entry, from its start";
    EXPECT_EQ(skin, CoreImp::Get().GetSkinManager()->GetCurrentLocation()) << "no other Echoverse";
    // The engine's state and the tool's picture need not change in the same moment, so the picture
    // is waited for on its own.
    ASSERT_TRUE(
        RunUntil([this] { return Testing::ShowsImage(Tool(PlayBarPanel::PlayTool)->GetBitmap(), "pause.png"); }));
    UI::Controls::SliderControl* track = bar->GetTrackSlider();
    EXPECT_TRUE(track->IsSliderEnabled());
    // The slider's range is the song's length in milliseconds: 4 seconds give 4000.
    EXPECT_NEAR(4000.0, track->maxValue, 50.0);
    EXPECT_EQ(" 0:04", bar->GetTotalLabel()->GetText());
    EXPECT_TRUE(bar->GetTotalLabel()->IsShown());

    // Paused, so that the position stands still after the seek and can be compared with a fixed
    // time.
    Press(PlayBarPanel::PlayTool);
    ASSERT_TRUE(RunUntil([this] { return Engine().IsPaused(); }));
    // Half of the 4000 ms range is 2000, the time expected below. The four motions on the way must
    // not seek by themselves.
    Drag(track, XOf(track, 0.05), XOf(track, 0.5));
    EXPECT_EQ(1, seekEvents) << "one seek per drag";
    // The seek may take effect later than the drag; 1500 is well past the start and still short of
    // the target.
    ASSERT_TRUE(RunUntil([this] { return Engine().GetCurrentTime() > 1500; }));
    EXPECT_NEAR(2000, Engine().GetCurrentTime(), 100);

    // A source without length: the slider goes, and dragging it seeks nothing.
    Engine().Stop();
    Engine().LoadFile(L"");
    bar->ResetTrackSlider();
    EXPECT_FALSE(track->IsSliderEnabled());
    EXPECT_FALSE(bar->GetTotalLabel()->IsShown());
    // The time is compared with itself before the drag, so the check holds wherever the engine
    // stands now.
    const int before = Engine().GetCurrentTime();
    Drag(track, XOf(track, 0.1), XOf(track, 0.9));
    EXPECT_EQ(before, Engine().GetCurrentTime());
}

TEST_F(PlayBarTest, TheButtonsFollowThePositionInTheQueue)
{
    Playlists().SetActivePlaylist(-2);
    Playlists().AddLocations(-2, {Song("a.wav", 1.0), Song("b.wav", 1.0)}, true);
    Playlists().SetCurrentIndex(0);
    // Called by hand after each change of index, so the checks don't depend on the bar being told
    // of it.
    bar->UpdateButtons();
    EXPECT_FALSE(Enabled(PlayBarPanel::PreviousTool)) << "the first entry, stopped";
    EXPECT_TRUE(Enabled(PlayBarPanel::NextTool));
    Playlists().SetCurrentIndex(1);
    bar->UpdateButtons();
    EXPECT_TRUE(Enabled(PlayBarPanel::PreviousTool));
    EXPECT_FALSE(Enabled(PlayBarPanel::NextTool)) << "the last entry, stopped, no repeat";
    // With no current entry there is nothing to step from, so both tools go off although the
    // playlist has two songs.
    Playlists().SetCurrentIndex(-1);
    bar->UpdateButtons();
    EXPECT_FALSE(Enabled(PlayBarPanel::PreviousTool));
    EXPECT_FALSE(Enabled(PlayBarPanel::NextTool));
}

}  // namespace
