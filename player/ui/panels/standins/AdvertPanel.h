#pragma once

#include "BasePanel.h"

#include "api/IActionGroup.h"

#include <string>
#include <vector>

namespace Sonvia::UI::Panels::StandIns {

// Holds the place of the help and advert panel until it is built: an empty
// panel that registers the "Help" action group. "About SONVIA" (5013) shows
// the about box; the three help pages are only noted (there is no web view
// here to show them).
class AdvertPanel : public BasePanel, public API::IActionGroup {
public:
    explicit AdvertPanel(wxWindow* parent);

    void Initialize() override;

    void GetName(char* buffer) override;
    int GetCount() override;
    API::IAction* GetAction(int index) override;
    void Execute(int action) override;
    bool IsEnabled(int) override { return true; }
    int GetCheckState(int) override { return 0; }
    int FindAction(int id) override;

    // The help pages asked for (tests).
    const std::vector<std::wstring>& GetPagesAsked() const { return mPages; }

    SONVIA_RESERVED_SLOTS

private:
    std::vector<std::wstring> mPages;
};

}  // namespace Sonvia::UI::Panels::StandIns
