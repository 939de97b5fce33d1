#pragma once

#include "core/IAppUpgrader.h"
#include "helpers/Version.h"

namespace Sonvia::UI {

// The version gate the core keeps for "sns://" links that need a newer
// player: it lets the request through when this player's version covers the
// one asked for, and otherwise tells the user and opens the upgrade page.
class AppUpgrader : public IAppUpgrader {
public:
    AppUpgrader();

    bool CheckVersion(const Version& required, bool checkMinor, bool checkBuild) override;
    // The message through the status service, then the "UpgradeUrl" page of
    // "appSettings" in the user's browser.
    void ShowUpgradePrompt() override;

    const Version& GetRunning() const { return Running; }

private:
    Version Running;
};

}  // namespace Sonvia::UI
