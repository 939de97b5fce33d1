// The Echoverse manager's command group "ev", which web pages, the scene
// movie and "sns://" links reach: whatever they ask, the package comes only
// from a download into the skins folder, and nothing here deletes a file.
#include "SkinManager.h"

#include "SkinLocations.h"
#include "SkinManagerHost.h"

#include "core/CoreImp.h"
#include "helpers/LogText.h"
#include "services/LogManager.h"
#include "services/StatusManager.h"

namespace Sonvia::Services {

namespace {

std::wstring Parameter(const std::map<std::wstring, std::wstring>& parameters, const wchar_t* key)
{
    const auto found = parameters.find(key);
    return found != parameters.end() ? found->second : std::wstring();
}

}  // namespace

bool SkinManager::ExecuteCommand(const std::wstring&, const std::vector<std::wstring>&)
{
    return false;
}

bool SkinManager::ExecuteCommand(const std::wstring& command, std::map<std::wstring, std::wstring>& parameters)
{
    if (command != L"load")
        return false;

    const std::wstring stream = Parameter(parameters, L"stream");
    const std::wstring referrer = Parameter(parameters, L"referrer");
    const std::wstring address = Parameter(parameters, L"baseUrl");

    std::wstring local;
    // Local files are opened only from the program's own interface.
    if (IO::SkinLocations::IsWebAddress(address))
        local = mHost.DownloadSkin(address, referrer);
    else
        LogManager::GetInstance()->LogError(L"Echoverse Manager: \"load\" refused " + Helpers::LogQuoted(address) +
                                            L": only http, https and ftp addresses are downloaded.");

    if (!IO::SkinLocations::IsFile(local)) {
        if (StatusManager* status = CoreImp::Get().GetStatusManager())
            status->ShowMessage(L"Failed to Load Echoverse: " + Helpers::LogLine(address));
        return true;
    }
    LoadSkin(local, true, stream.empty());
    parameters[L"returnValue"] = local;
    return true;
}

}  // namespace Sonvia::Services
