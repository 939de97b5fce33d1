#pragma once

#include "api/IActionGroup.h"

#include <functional>
#include <string>

namespace Sonvia::UI::Panels::StandIns {

// Holds the place of the help and advert panel's "Help" action group until
// that panel is built: "About SONVIA" (5013) shows the about box, and the
// three help pages ("GettingStartedUrl", "FAQUrl", "FeedbackUrl") go to the
// page shower the main window gives it (its advert place).
class HelpActions : public API::IActionGroup {
public:
    using PageShower = std::function<void(const std::wstring& address)>;

    explicit HelpActions(PageShower showPage);

    void GetName(char* buffer) override;
    int GetCount() override;
    API::IAction* GetAction(int index) override;
    void Execute(int action) override;
    bool IsEnabled(int) override { return true; }
    int GetCheckState(int) override { return 0; }
    int FindAction(int id) override;

    SONVIA_RESERVED_SLOTS

private:
    PageShower mShowPage;
};

}  // namespace Sonvia::UI::Panels::StandIns
