#pragma once

#include "BasePanel.h"

#include "api/IEventHandler.h"

class wxCommandEvent;

namespace Sonvia::UI {

namespace Controls {
class PictureControlEx;
class PictureToggleControl;
}  // namespace Controls

// The thin bar next to the scene: the room size ("Space") and reverb
// ("Reverb") of the current Echoverse, each stepping 1, 2, 3, 1 on a click and
// applied to the engine at once, and a switch that stops or resumes the
// playback of recorded motion, shown only while there is motion. It keeps no
// state: every value is the engine service's, read again at each update,
// and its controls follow each Echoverse that loads. Updates that arrive on
// other threads are carried to the GUI thread.
class RoomModelPanel : public BasePanel {
public:
    enum { ID_SPACE = 0, ID_REVERB = 1, ID_MOTION = 2 };

    explicit RoomModelPanel(wxWindow* parent);
    ~RoomModelPanel() override;

    void Initialize() override;
    void Close() override;

    // The two toggles show the engine's room environment and intensity.
    void RefreshFromEngine();

    Controls::PictureToggleControl* GetSpaceControl() const { return m_spaceControl; }
    Controls::PictureToggleControl* GetReverbControl() const { return m_reverbControl; }
    Controls::PictureControlEx* GetMotionTool() const { return m_motionTool; }
    bool IsMotionToolShown() const;

protected:
    // "Stop Moves" with "motion_on.png" while motion plays, else "Start
    // Moves" with "motion.png"; with the tooltip, the tool's tooltip too.
    // GUI thread only.
    virtual void UpdateMotionTool(bool withToolTip);

private:
    class Handler : public API::IEventHandler {
    public:
        Handler(RoomModelPanel* owner, void (RoomModelPanel::*method)()) : mOwner(owner), mMethod(method) {}
        int Invoke(API::IBase* sender, API::IEventArgs* args) override;
        SONVIA_RESERVED_SLOTS

    private:
        RoomModelPanel* mOwner;
        void (RoomModelPanel::*mMethod)();
    };

    void OnSkinLoaded();
    void OnUpdateMotionStatus();
    void ShowMotionTool();

    void OnSpaceChanged(wxCommandEvent& event);
    void OnReverbChanged(wxCommandEvent& event);
    void OnMotionToolClicked(wxCommandEvent& event);

    Controls::PictureToggleControl* m_reverbControl = nullptr;
    Controls::PictureToggleControl* m_spaceControl = nullptr;
    Controls::PictureControlEx* m_motionTool = nullptr;
    Handler SkinManager_LoadedHandler{this, &RoomModelPanel::OnSkinLoaded};
    Handler Engine_UpdateMotionStatusHandler{this, &RoomModelPanel::OnUpdateMotionStatus};

    wxDECLARE_EVENT_TABLE();
};

}  // namespace Sonvia::UI
