/*
 * Compares the version a request needs with the player's own and, when that is too old, prompts
 * the user and returns true, so true means "upgrade needed".
 */
#include "AppUpgrader.h"

#include "DesktopBrowser.h"

#include "core/CoreImp.h"
#include "services/ConfigurationManagerImpl.h"
#include "services/StatusManager.h"

namespace Sonvia::UI {

AppUpgrader::AppUpgrader() : Running(L"1.1.6.0") {}

bool AppUpgrader::CheckVersion(const Version& required, bool checkMinor, bool checkBuild)
{
    if (required.IsCoveredBy(Running, checkMinor, checkBuild))
        return false;
    ShowUpgradePrompt();
    return true;
}

void AppUpgrader::ShowUpgradePrompt()
{
    CoreImp& core = CoreImp::Get();
    // A missing status service costs only the message; the upgrade page is still opened.
    if (Services::StatusManager* status = core.GetStatusManager())
        status->ShowMessage(std::wstring(L"This feature needs a newer version of the player. Please install it."));
    Services::ConfigurationManagerImpl* configuration = core.GetConfiguration();
    const std::wstring address =
        configuration != nullptr ? configuration->GetConfiguration().GetSection(L"appSettings")->Get(L"UpgradeUrl")
                                 : std::wstring();
    // Without a configuration, or with no address in it, the prompt ends with the message.
    if (!address.empty())
        DesktopBrowser::Open(address);
}

}  // namespace Sonvia::UI
