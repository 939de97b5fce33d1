#pragma once

#include "EventHandlerOf.h"

#include "BasePanel.h"

#include <memory>

namespace Sonvia::UI::Controls {
class CustomToolBar;
class ImageListControl;
class LabelControl;
class SliderControl;
}  // namespace Sonvia::UI::Controls

namespace Sonvia::UI::Panels {

// The transport bar: previous, play/pause and next, the volume slider,
// shuffle and repeat on the top row; the elapsed time, the position slider
// and the song's length below. Every button goes to the engine service or
// the playlist manager; the bar follows the engine's state, time and volume
// and the play queue, and enables a button only when it can act. The tool
// panel makes it, initialises it and closes it.
class PlayBarPanel : public BasePanel {
public:
    // Tool and control ids.
    static constexpr int PlayTool = 0;
    static constexpr int NextTool = 2;
    static constexpr int PreviousTool = 3;
    static constexpr int VolumeId = 5;
    static constexpr int TrackId = 6;
    static constexpr int ShuffleTool = 7;
    static constexpr int RepeatTool = 8;

    explicit PlayBarPanel(wxWindow* parent);
    ~PlayBarPanel() override;

    void Initialize() override;
    // Unsubscribes in the order of subscription, then the base panel's close.
    void Close() override;

    // The enabling rules (on every queue change, state change and time tick).
    void UpdateButtons();
    // The elapsed time and the position (nothing while the bar seeks).
    void UpdateTime();
    void UpdateShuffleRepeat(API::IEventArgs* args = nullptr);
    // A new song: the position slider's range and the length.
    void ResetTrackSlider(API::IEventArgs* args = nullptr);
    // StateChangeEventArgs: 0 stopped, 1 playing, 2 paused.
    void OnEngineStateChange(API::IEventArgs* args);
    void OnTimeChange(API::IEventArgs* args);
    void OnVolumeChange(API::IEventArgs* args);
    void OnQueueStateChange(API::IEventArgs* args);
    // QueueEventArgs: the entries of a playlist changed; for the active one
    // the buttons follow (songs arriving in an empty library make Play usable).
    void OnPlaylistUpdated(API::IEventArgs* args);

    Controls::CustomToolBar* GetButtonBar() const { return ButtonBar; }
    Controls::SliderControl* GetVolumeSlider() const { return VolumeSlider; }
    Controls::SliderControl* GetTrackSlider() const { return TrackSlider; }
    Controls::LabelControl* GetElapsedLabel() const { return ElapsedLabel; }
    Controls::LabelControl* GetTotalLabel() const { return TotalLabel; }

private:
    using Engine_SourceAddedHandler = EventHandlerOf<PlayBarPanel, &PlayBarPanel::ResetTrackSlider>;
    using Engine_SourceUpdatedHandler = EventHandlerOf<PlayBarPanel, &PlayBarPanel::ResetTrackSlider>;
    using Engine_StateChangeHandler = EventHandlerOf<PlayBarPanel, &PlayBarPanel::OnEngineStateChange>;
    using Engine_TimeChangeHandler = EventHandlerOf<PlayBarPanel, &PlayBarPanel::OnTimeChange>;
    using Engine_VolumeChangeHandler = EventHandlerOf<PlayBarPanel, &PlayBarPanel::OnVolumeChange>;
    using PlaylistManager_QueueStateChangeHandler = EventHandlerOf<PlayBarPanel, &PlayBarPanel::OnQueueStateChange>;
    using PlaylistManager_FocusedPlaylistChangeHandler =
        EventHandlerOf<PlayBarPanel, &PlayBarPanel::UpdateShuffleRepeat>;
    using PlaylistManager_UpdatePlaylistHandler = EventHandlerOf<PlayBarPanel, &PlayBarPanel::OnPlaylistUpdated>;

    void Subscribe(bool on);
    void SetPlayLook(bool playing);
    void OnPlay(wxCommandEvent& event);
    void OnNext(wxCommandEvent& event);
    void OnPrevious(wxCommandEvent& event);
    void OnShuffle(wxCommandEvent& event);
    void OnRepeat(wxCommandEvent& event);
    void OnVolume(wxScrollEvent& event);
    void OnSeek(wxScrollEvent& event);
    void OnSeekTracking(wxScrollEvent& event);
    void ShowElapsed(int time);

    Controls::CustomToolBar* ButtonBar = nullptr;
    Controls::SliderControl* VolumeSlider = nullptr;
    Controls::SliderControl* TrackSlider = nullptr;
    Controls::LabelControl* ElapsedLabel = nullptr;
    Controls::LabelControl* TotalLabel = nullptr;
    bool Seeking = false;
    std::unique_ptr<Controls::ImageListControl> mVolumeIcons;
    // The looks shown now (-1: none yet), so a tick changes only what differs.
    int mShuffleLook = -1;
    int mRepeatLook = -1;
    Engine_SourceAddedHandler mSourceAddedHandler;
    Engine_SourceUpdatedHandler mSourceUpdatedHandler;
    Engine_StateChangeHandler mStateChangeHandler;
    Engine_TimeChangeHandler mTimeChangeHandler;
    Engine_VolumeChangeHandler mVolumeChangeHandler;
    PlaylistManager_QueueStateChangeHandler mQueueStateChangeHandler;
    PlaylistManager_FocusedPlaylistChangeHandler mFocusedPlaylistChangeHandler;
    PlaylistManager_UpdatePlaylistHandler mUpdatePlaylistHandler;
    bool mSubscribed = false;

    wxDECLARE_EVENT_TABLE();
};

}  // namespace Sonvia::UI::Panels
