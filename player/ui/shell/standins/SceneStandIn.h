#pragma once

#include "../BasePanel.h"

namespace Sonvia::UI::Controls {
class FlashVisualizer;
}

namespace Sonvia::UI::StandIns {

// Holds the scene panel's place until the panel itself exists: it shows the
// scene (the visualizer on the scene page), publishes it as the core's
// active visualizer, puts the listener where the engine has it and lets the
// user move it. Sounds and Echoverses are not followed yet.
class SceneStandIn : public BasePanel {
public:
    explicit SceneStandIn(wxWindow* parent);
    ~SceneStandIn() override;

    void Initialize() override;
    void Close() override;

    Controls::FlashVisualizer* GetVisualizer() const { return mScene; }

private:
    Controls::FlashVisualizer* mScene = nullptr;
};

}  // namespace Sonvia::UI::StandIns
