/*
 * Connects the playback controls to the engine and playlist services in both directions. Clicks
 * and slider moves become service calls, while service events come back through handler members
 * that bring the controls in line with the services' current state. The constructor makes the
 * controls, Initialize arranges them and subscribes, and Close or the destructor unsubscribes. The
 * Seeking flag and the slider's dragging flag keep time events from overwriting what the user is
 * doing.
 */
#include "PlayBarPanel.h"

#include "logic/FormatTime.h"
#include "logic/PlayBarButtons.h"

#include "CustomToolBar.h"
#include "ImageListControl.h"
#include "LabelControl.h"
#include "PictureControlEx.h"
#include "SliderControl.h"
#include "UIResources.h"

#include "WindowHelpers.h"
#include "core/CoreImp.h"
#include "engine/Engine.h"
#include "engine/IStateChangeEventArgs.h"
#include "errors/Exception.h"
#include "manager/PlaylistManager.h"
#include "model/QueueEventArgs.h"
#include "services/LogManager.h"

#include <wx/sizer.h>

namespace Sonvia::UI::Panels {
namespace {

// Looked up anew on each use instead of being stored. The result can be null, so callers test it
// before use; the same goes for ThePlaylists.
Services::Engine* TheEngine()
{
    return CoreImp::Get().GetEngine();
}

Services::PlaylistManager* ThePlaylists()
{
    return CoreImp::Get().GetPlaylistManager();
}

wxBitmap Bitmap(const char* name)
{
    return UIResources::Get().GetBitmap(name);
}

// A picture that failed to load counts as 0 by 0, so the size sums in the constructor still work
// without it.
wxSize SizeOf(const wxBitmap& bitmap)
{
    return bitmap.IsOk() ? bitmap.GetSize() : wxSize(0, 0);
}

// Replaces the normal and pressed pictures and leaves the disabled one as AddTool set it. An id
// without a tool, or a tool of another type, is passed over, since the cast then gives null.
void SetLook(Controls::CustomToolBar* bar, int id, const char* normal, const char* pressed)
{
    if (auto* tool = dynamic_cast<Controls::PictureControlEx*>(bar->GetTool(id))) {
        tool->SetBitmap(Bitmap(normal));
        tool->SetPressedBitmap(Bitmap(pressed));
    }
}

}  // namespace

// Entries are tried in order, and EVT_COMMAND_SCROLL also matches thumb tracking. The tracking
// entry for TrackId therefore has to stand before the general one, or every move of the thumb
// would reach OnSeek and seek the engine.
wxBEGIN_EVENT_TABLE(PlayBarPanel, BasePanel)
    EVT_MENU(PlayBarPanel::PlayTool, PlayBarPanel::OnPlay)
    EVT_MENU(PlayBarPanel::NextTool, PlayBarPanel::OnNext)
    EVT_MENU(PlayBarPanel::PreviousTool, PlayBarPanel::OnPrevious)
    EVT_MENU(PlayBarPanel::ShuffleTool, PlayBarPanel::OnShuffle)
    EVT_MENU(PlayBarPanel::RepeatTool, PlayBarPanel::OnRepeat)
    EVT_COMMAND_SCROLL(PlayBarPanel::VolumeId, PlayBarPanel::OnVolume)
    EVT_COMMAND_SCROLL_THUMBTRACK(PlayBarPanel::TrackId, PlayBarPanel::OnSeekTracking)
    EVT_COMMAND_SCROLL(PlayBarPanel::TrackId, PlayBarPanel::OnSeek)
wxEND_EVENT_TABLE()

PlayBarPanel::PlayBarPanel(wxWindow* parent)
    : BasePanel(parent),
      mSourceAddedHandler(this),
      mSourceUpdatedHandler(this),
      mStateChangeHandler(this),
      mTimeChangeHandler(this),
      mVolumeChangeHandler(this),
      mQueueStateChangeHandler(this),
      mFocusedPlaylistChangeHandler(this),
      mUpdatePlaylistHandler(this)
{
    const UIResources& look = UIResources::Get();
    ButtonBar = new Controls::CustomToolBar(this, wxID_ANY, wxHORIZONTAL);
    // A child of the button bar, not of the panel; its scroll events are command events and travel
    // up the parents to this panel's event table.
    VolumeSlider = new Controls::SliderControl(ButtonBar, VolumeId);
    TrackSlider = new Controls::SliderControl(this, TrackId);
    ElapsedLabel = new Controls::LabelControl(this, wxID_ANY, 0);
    TotalLabel = new Controls::LabelControl(this, wxID_ANY, 0);

    for (Controls::LabelControl* label : {ElapsedLabel, TotalLabel}) {
        label->SetFont(look.ToolFont);
        label->SetText(FormatTime(0));
        // At least 30 wide; the text decides the height.
        label->SetMinSize(wxSize(30, label->GetMinSize().GetHeight()));
    }
    Helpers::SetWindowStyleBit(ElapsedLabel, wxALIGN_RIGHT, true);

    // This range stands when there is no engine to ask.
    int minimum = 0;
    int maximum = 50;
    Services::Engine* engine = TheEngine();
    if (engine != nullptr)
        engine->GetVolumeRange(&minimum, &maximum);
    mVolumeIcons = std::make_unique<Controls::ImageListControl>(22, 20, true, 1);
    for (const char* name : {"volume_4.png", "volume_3.png", "volume_2.png", "volume_1.png"}) {
        wxImage icon = look.GetImage(name);
        mVolumeIcons->Add(icon);
    }
    // The slider only borrows the list, which mVolumeIcons owns; the destructor takes the pointer
    // back.
    VolumeSlider->imageList = mVolumeIcons.get();
    VolumeSlider->lineBitmap = Bitmap("volume_line.png");
    VolumeSlider->thumbBitmap = Bitmap("volume_slider.png");
    const wxSize volumeSize(SizeOf(VolumeSlider->lineBitmap).GetWidth() + mVolumeIcons->GetImageWidth() + 12,
                            SizeOf(VolumeSlider->thumbBitmap).GetHeight() + mVolumeIcons->GetImageHeight());
    VolumeSlider->SetMinSize(volumeSize);
    VolumeSlider->SetSize(volumeSize);
    VolumeSlider->minValue = minimum;
    // The value starts at the bottom of the range and stays there if there is no engine to give
    // the real volume.
    VolumeSlider->value = minimum;
    VolumeSlider->maxValue = maximum;
    if (engine != nullptr)
        VolumeSlider->SetValue(engine->GetVolume());

    TrackSlider->lineBitmap = Bitmap("track_line.png");
    TrackSlider->thumbBitmap = Bitmap("track_slider.png");
    TrackSlider->liveTracking = false;
    TrackSlider->SetMinSize(wxSize(SizeOf(TrackSlider->lineBitmap).GetWidth(), -1));
    // There is nothing to seek in yet; ResetTrackSlider enables the slider once a song with a
    // length is there.
    TrackSlider->Enable(false);
}

PlayBarPanel::~PlayBarPanel()
{
    // The handlers are members, so the services must let go of them before they are destroyed.
    // After Close this call does nothing.
    Subscribe(false);
    // Members are destroyed before the base class deletes the child windows, so the slider
    // outlives mVolumeIcons and must not keep a pointer to it.
    if (VolumeSlider != nullptr)
        VolumeSlider->imageList = nullptr;
}

void PlayBarPanel::Initialize()
{
    BasePanel::Initialize();
    auto* outer = new wxBoxSizer(wxVERTICAL);
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    auto* bottom = new wxBoxSizer(wxHORIZONTAL);

    VolumeSlider->SetSizeHints(100, 30);
    VolumeSlider->SetSize(100, 30);

    // The order here is the order on the bar, and the add calls below pick the rows by index
    // because the volume slider goes between the third and the fourth.
    const struct {
        int id;
        const char* normal;
        const char* pressed;
        const char* disabled;
    } tools[] = {
        {PreviousTool, "previous.png", "previous_p.png", "previous_d.png"},
        {PlayTool, "play.png", "play_p.png", "play_d.png"},
        {NextTool, "next.png", "next_p.png", "next_d.png"},
        {ShuffleTool, "shuffle.png", "shuffle_p.png", "shuffle_d.png"},
        {RepeatTool, "repeat.png", "repeat_p.png", "repeat_d.png"},
    };
    const auto add = [this](const auto& tool) {
        ButtonBar->AddTool(tool.id, wxEmptyString, Bitmap(tool.normal), Bitmap(tool.pressed), Bitmap(tool.disabled),
                           wxNullColour, wxNullColour, 0, -1, -1);
    };
    add(tools[0]);
    add(tools[1]);
    add(tools[2]);
    ButtonBar->AddSpacer(10);
    ButtonBar->AddControl(VolumeSlider, 0, wxEXPAND | wxTOP | wxBOTTOM, -1);
    ButtonBar->AddSpacer(10);
    add(tools[3]);
    ButtonBar->AddSpacer(5);
    add(tools[4]);

    // Names for finding them (the tests click them).
    const std::pair<int, const char*> names[] = {{PreviousTool, "PreviousTool"}, {PlayTool, "PlayTool"},
                                                 {NextTool, "NextTool"},         {ShuffleTool, "ShuffleTool"},
                                                 {RepeatTool, "RepeatTool"}};
    for (const auto& [id, name] : names) {
        // A tool that could not be made is left without a name.
        if (wxWindow* tool = ButtonBar->GetTool(id))
            tool->SetName(name);
    }
    VolumeSlider->SetName("VolumeSlider");
    TrackSlider->SetName("TrackSlider");

    ButtonBar->SetToolTip(PreviousTool, "Previous Track");
    ButtonBar->SetToolTip(PlayTool, "Play");
    ButtonBar->SetToolTip(NextTool, "Next Track");
    ButtonBar->SetToolTip(ShuffleTool, "Shuffle");
    ButtonBar->SetToolTip(RepeatTool, "Repeat");
    VolumeSlider->SetToolTip("Volume");

    // Previous and Next stay off until an event runs UpdateButtons. Play is usable from the start
    // if there is a visible song.
    ButtonBar->EnableTool(PreviousTool, false);
    ButtonBar->EnableTool(NextTool, false);
    Services::PlaylistManager* playlists = ThePlaylists();
    if (playlists == nullptr || playlists->GetVisibleItemCount() == 0)
        ButtonBar->EnableTool(PlayTool, false);
    // Needs the tools to be on the bar, since it returns early without the shuffle tool. Both
    // looks are still -1 here, so this first call sets both pictures.
    UpdateShuffleRepeat();

    top->Add(ButtonBar, 0, 0, 0);
    ElapsedLabel->SetHorizontalAlignment(wxALIGN_CENTER);
    ElapsedLabel->SetVerticalAlignment(wxALIGN_CENTER);
    TotalLabel->SetHorizontalAlignment(wxALIGN_CENTER);
    TotalLabel->SetVerticalAlignment(wxALIGN_CENTER);
    bottom->Add(ElapsedLabel, 0, 0, 0);
    bottom->Add(TrackSlider, 0, wxEXPAND, 0);
    bottom->Add(TotalLabel, 0, 0, 0);
    outer->Add(top, 0, wxEXPAND);
    outer->Add(bottom, 0, wxEXPAND);
    outer->Add(10, 10);
    SetSizer(outer);

    // Comes last, so that no event finds the controls half arranged.
    Subscribe(true);
}

void PlayBarPanel::Close()
{
    Subscribe(false);
    BasePanel::Close();
}

// A repeated call with the same value returns at once, so Close followed by the destructor
// unsubscribes only once. Both directions run through the same list, which keeps each event paired
// with its handler; a new event needs one line here and one handler member.
void PlayBarPanel::Subscribe(bool on)
{
    if (on == mSubscribed)
        return;
    mSubscribed = on;
    Services::Engine* engine = TheEngine();
    Services::PlaylistManager* playlists = ThePlaylists();
    const auto apply = [on](API::IEvent* event, API::IEventHandler* handler) {
        // Some events come from getters as pointers, and one that is null is passed over.
        if (event == nullptr)
            return;
        if (on)
            event->Subscribe(handler);
        else
            event->Unsubscribe(handler);
    };
    if (engine != nullptr) {
        // A new source and an updated one both lead to ResetTrackSlider, through separate handler
        // objects.
        apply(&engine->SourceAdded, &mSourceAddedHandler);
        apply(engine->GetSourceUpdatedEvent(), &mSourceUpdatedHandler);
        apply(engine->GetStateChangeEvent(), &mStateChangeHandler);
        apply(&engine->TimeChange, &mTimeChangeHandler);
        apply(&engine->VolumeChange, &mVolumeChangeHandler);
    }
    if (playlists != nullptr) {
        apply(&playlists->QueueStateChange, &mQueueStateChangeHandler);
        apply(&playlists->FocusedPlaylistChange, &mFocusedPlaylistChangeHandler);
        apply(&playlists->UpdatePlaylist, &mUpdatePlaylistHandler);
    }
}

// Paused is tested first and goes on with the song; otherwise a playing engine is paused, and a
// stopped one starts the playlist's current entry. The button's picture is not touched here but
// follows in OnEngineStateChange.
void PlayBarPanel::OnPlay(wxCommandEvent&)
{
    Services::Engine* engine = TheEngine();
    Services::PlaylistManager* playlists = ThePlaylists();
    if (engine == nullptr || playlists == nullptr)
        return;
    if (engine->IsPaused()) {
        // Going on with the paused song is a choice as much as another song.
        playlists->ChooseNow();
        engine->Play();
    } else if (engine->IsPlaying()) {
        // The special input source: its state changed under us; load it again.
        if (engine->LxnSourceLoaded && engine->IsPaused()) {
            engine->LoadFile(L"LXN");
            engine->LxnSourceLoaded = true;
        } else {
            engine->Pause();
        }
    } else {
        playlists->PlayCurrentEntry(false);
    }
}

void PlayBarPanel::OnNext(wxCommandEvent&)
{
    if (Services::PlaylistManager* playlists = ThePlaylists())
        playlists->Next();
}

void PlayBarPanel::OnPrevious(wxCommandEvent&)
{
    if (Services::PlaylistManager* playlists = ThePlaylists())
        playlists->Previous();
}

void PlayBarPanel::OnShuffle(wxCommandEvent&)
{
    if (Services::PlaylistManager* playlists = ThePlaylists()) {
        // Acts on the active playlist. The look is left alone and follows when an event next runs
        // UpdateShuffleRepeat.
        const int active = playlists->GetActivePlaylistId();
        playlists->SetShuffle(active, !playlists->IsShuffled(active));
    }
}

void PlayBarPanel::OnRepeat(wxCommandEvent&)
{
    if (Services::PlaylistManager* playlists = ThePlaylists()) {
        const int active = playlists->GetActivePlaylistId();
        // Flips the lowest bit, so 0 becomes 1 and 1 becomes 0.
        playlists->SetRepeatMode(active, playlists->GetRepeatMode(active) ^ 1);
    }
}

void PlayBarPanel::OnVolume(wxScrollEvent&)
{
    if (Services::Engine* engine = TheEngine())
        engine->SetVolume(static_cast<int>(VolumeSlider->value), false);
}

void PlayBarPanel::OnSeek(wxScrollEvent&)
{
    Services::Engine* engine = TheEngine();
    if (engine == nullptr || !TrackSlider->IsSliderEnabled())
        return;
    // A time event may be delivered from inside the seek.
    struct SeekingScope {
        bool& flag;
        explicit SeekingScope(bool& f) : flag(f) { flag = true; }
        // Also runs when the seek throws; a flag left set would stop UpdateTime for good.
        ~SeekingScope() { flag = false; }
    } seeking(Seeking);
    engine->SetCurrentTime(static_cast<int>(TrackSlider->value));
}

void PlayBarPanel::OnSeekTracking(wxScrollEvent&)
{
    // The time the thumb stands at; the seek follows on release.
    if (TrackSlider->IsSliderEnabled())
        ShowElapsed(static_cast<int>(TrackSlider->value));
}

// Compares the formatted text, so time ticks that give the same text cost no repaint.
void PlayBarPanel::ShowElapsed(int time)
{
    const wxString text = FormatTime(time);
    if (ElapsedLabel->GetText() != text) {
        ElapsedLabel->SetText(text);
        ElapsedLabel->Refresh();
    }
}

// The argument is unused and is there so the method can serve as an event handler. Both states are
// reduced to 0 or 1, and any repeat mode other than 0 counts as on. If shuffle goes from 0 to 1
// while repeat stays 0, only the shuffle pictures are replaced; if neither differs, the bar is not
// laid out again. That matters because every time tick comes through here.
void PlayBarPanel::UpdateShuffleRepeat(API::IEventArgs*)
{
    Services::PlaylistManager* playlists = ThePlaylists();
    if (playlists == nullptr || ButtonBar->GetTool(ShuffleTool) == nullptr)
        return;
    const int active = playlists->GetActivePlaylistId();
    const int shuffle = playlists->IsShuffled(active) ? 1 : 0;
    const int repeat = playlists->GetRepeatMode(active) != 0 ? 1 : 0;
    if (shuffle == mShuffleLook && repeat == mRepeatLook)
        return;
    if (shuffle != mShuffleLook) {
        // Off is shown with the "_d" pictures, but the tool itself stays enabled so that a click
        // can turn it on.
        SetLook(ButtonBar, ShuffleTool, shuffle != 0 ? "shuffle.png" : "shuffle_d.png",
                shuffle != 0 ? "shuffle_p.png" : "shuffle_dp.png");
    }
    if (repeat != mRepeatLook) {
        SetLook(ButtonBar, RepeatTool, repeat != 0 ? "repeat.png" : "repeat_d.png",
                repeat != 0 ? "repeat_p.png" : "repeat_dp.png");
    }
    mShuffleLook = shuffle;
    mRepeatLook = repeat;
    ButtonBar->Layout();
}

void PlayBarPanel::SetPlayLook(bool playing)
{
    SetLook(ButtonBar, PlayTool, playing ? "pause.png" : "play.png", playing ? "pause_p.png" : "play_p.png");
    ButtonBar->SetToolTip(PlayTool, playing ? "Pause" : "Play");
}

void PlayBarPanel::OnEngineStateChange(API::IEventArgs* args)
{
    auto* state = dynamic_cast<API::IStateChangeEventArgs*>(args);
    if (state == nullptr)
        return;
    const int value = state->GetState();
    // State 1 gives the pause picture; 0 and 2 give the play picture. A state outside these three
    // would count as playing.
    SetPlayLook(value != 0 && value != 2);
    UpdateButtons();
}

// Gathers a snapshot of both services and lets ComputePlayBarButtons decide, so the rules
// themselves do not touch the controls. Shuffle and repeat come first because they need no engine,
// while the rest stops if either service is null.
void PlayBarPanel::UpdateButtons()
{
    UpdateShuffleRepeat();
    Services::Engine* engine = TheEngine();
    Services::PlaylistManager* playlists = ThePlaylists();
    if (engine == nullptr || playlists == nullptr)
        return;
    PlayBarState state;
    state.visibleCount = playlists->GetVisibleItemCount();
    state.current = playlists->GetCurrentIndex();
    state.repeat = playlists->GetRepeatMode(playlists->GetActivePlaylistId());
    state.paused = engine->IsPaused();
    state.playing = engine->IsPlaying();
    state.time = engine->GetCurrentTime();
    const PlayBarButtons buttons = ComputePlayBarButtons(state);
    ButtonBar->EnableTool(PlayTool, buttons.play);
    ButtonBar->EnableTool(PreviousTool, buttons.previous);
    ButtonBar->EnableTool(NextTool, buttons.next);
    // The track slider is only ever switched off here; switching it on is left to
    // ResetTrackSlider, which knows the length.
    if (buttons.disableTrack)
        TrackSlider->Enable(false);
}

// An exception from UpdateTime also skips UpdateButtons for this tick, and the next tick tries
// both again. It is caught here so that it does not go back into the engine that raised the event.
void PlayBarPanel::OnTimeChange(API::IEventArgs*)
{
    // The display keeps its last values when the engine fails here.
    try {
        UpdateTime();
        UpdateButtons();
    } catch (const Exception&) {
    } catch (const std::exception&) {
    }
}

void PlayBarPanel::UpdateTime()
{
    Services::Engine* engine = TheEngine();
    // While OnSeek is inside SetCurrentTime, a time event must not move the thumb away from the
    // chosen place.
    if (Seeking || engine == nullptr)
        return;
    const int time = engine->GetCurrentTime();
    // While the thumb is held the time shown is the thumb's.
    if (!TrackSlider->dragging)
        ShowElapsed(time);
    if (TrackSlider->IsSliderEnabled())
        TrackSlider->SetValue(time);
}

// Reads the volume back from the engine instead of the arguments, so the slider ends at the
// engine's value even when the change began elsewhere.
void PlayBarPanel::OnVolumeChange(API::IEventArgs*)
{
    if (Services::Engine* engine = TheEngine()) {
        VolumeSlider->SetValue(engine->GetVolume());
        VolumeSlider->Refresh();
    }
}

void PlayBarPanel::OnQueueStateChange(API::IEventArgs*)
{
    UpdateButtons();
    UpdateShuffleRepeat();
}

void PlayBarPanel::OnPlaylistUpdated(API::IEventArgs* args)
{
    // Arguments of another type give null and are ignored, as are changes to playlists other than
    // the active one.
    auto* queue = dynamic_cast<Services::QueueEventArgs*>(args);
    Services::PlaylistManager* playlists = ThePlaylists();
    if (queue != nullptr && playlists != nullptr && queue->GetPlaylistId() == playlists->GetActivePlaylistId())
        UpdateButtons();
}

// Runs for a new source and for an updated one. A length below 1 means there is no range to seek
// in, so the slider is disabled and the length hidden. A length of 180 gives a range of 0 to 180.
void PlayBarPanel::ResetTrackSlider(API::IEventArgs*)
{
    Services::Engine* engine = TheEngine();
    if (engine == nullptr)
        return;
    const int total = engine->GetTotalTime();
    if (total < 1) {
        TrackSlider->Enable(false);
        TotalLabel->Hide();
    } else {
        // A position left from a longer song, say 240, would lie outside a new range ending at
        // 180. The next UpdateTime puts the real position in.
        TrackSlider->value = 0;
        TrackSlider->minValue = 0;
        TrackSlider->maxValue = total;
        TotalLabel->SetText(FormatTime(total));
        // Enabled only once the new range is in place, because OnSeek and UpdateTime take an
        // enabled slider as ready for use.
        TrackSlider->Enable(true);
        TotalLabel->Show();
        TotalLabel->Refresh();
        TrackSlider->Refresh();
    }
    // Showing or hiding the length changes the space the bottom row needs.
    Layout();
}

}  // namespace Sonvia::UI::Panels
