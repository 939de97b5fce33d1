#pragma once

#include "EventHandlerOf.h"

#include "BasePanel.h"

namespace Sonvia::UI::Controls {
class AnimateControl;
class GripControl;
class LabelControl;
}  // namespace Sonvia::UI::Controls

namespace Sonvia::UI::Panels {

// The bottom bar of the main window and the user-interface side of the
// status manager: the status text with a busy animation, a Cancel button for
// the running progress, the mini-mode button and the resize grip. It shows
// the status manager's messages, errors, questions and text prompts as modal
// dialogs; the thread that asked waits (the events arrive marshalled) and
// then reads the answer from the event's arguments. A message or error told
// while another box is up, or before the main window is, waits for its turn
// (BoxTurns) and goes up after it, in order.
//
// Tools of its bar: 101 mini mode, 0 Cancel (hidden while nothing real runs).
class StatusPanel : public BasePanel {
public:
    static constexpr int MiniModeTool = 101;
    static constexpr int CancelTool = 0;

    explicit StatusPanel(wxWindow* parent);
    ~StatusPanel() override;

    void Initialize() override;
    // Unsubscribes, then the base panel's close.
    void Close() override;

    // The resize grip in the panel's own sizer (the main window shows it
    // while it is neither maximized nor in mini mode).
    void ShowGrip(bool show);

    Controls::LabelControl* GetStatusLabel() const { return StatusLabel; }
    Controls::AnimateControl* GetBusyAnimation() const { return BusyAnimation; }
    Controls::GripControl* GetGrip() const { return Grip; }

    // Mini mode was entered or left.
    void UpdateMode(API::IEventArgs* args = nullptr);
    // StatusEventArgs: a status text, or a box to show.
    void OnStatusChanged(API::IEventArgs* args);
    // StatusModeEventArgs: a progress sink began or ended.
    void OnStatusModeChanged(API::IEventArgs* args);

private:
    using StatusManager_StatusChangedHandler = EventHandlerOf<StatusPanel, &StatusPanel::OnStatusChanged>;
    using StatusManager_StatusModeChangedHandler = EventHandlerOf<StatusPanel, &StatusPanel::OnStatusModeChanged>;
    using Task_ModeChangedHandler = EventHandlerOf<StatusPanel, &StatusPanel::UpdateMode>;

    void Unsubscribe();
    // The window the boxes belong to: the panel's parent, else the top window.
    wxWindow* DialogParent() const;
    void OnMiniModeTool(wxCommandEvent& event);
    void OnCancelTool(wxCommandEvent& event);

    Controls::LabelControl* StatusLabel = nullptr;
    Controls::AnimateControl* BusyAnimation = nullptr;
    Controls::GripControl* Grip = nullptr;
    StatusManager_StatusChangedHandler mStatusChangedHandler;
    StatusManager_StatusModeChangedHandler mStatusModeChangedHandler;
    Task_ModeChangedHandler mModeChangedHandler;
    bool mSubscribed = false;

    wxDECLARE_EVENT_TABLE();
};

}  // namespace Sonvia::UI::Panels
