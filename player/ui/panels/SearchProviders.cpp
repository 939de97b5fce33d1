#include "SearchProviders.h"

#include "logic/SearchProviderReader.h"

#include "BrowserPanel.h"

#include "SyncManager.h"
#include "WebClient.h"
#include "core/CoreImp.h"
#include "errors/Exception.h"
#include "helpers/Utf8Text.h"
#include "services/ConfigurationManagerImpl.h"
#include "services/LogManager.h"
#include "services/PathManager.h"

#include <filesystem>

namespace Sonvia::UI::Panels {

SearchProviders::List& SearchProviders::Get()
{
    static List providers;
    return providers;
}

void SearchProviders::Clear()
{
    Get().clear();
}

void SearchProviders::Load(const std::wstring& path)
{
    for (SearchProviderText& text : ReadSearchProviderFile(Helpers::ToUtf8(path))) {
        auto provider = std::make_unique<SearchProvider>();
        provider->ShortName = std::move(text.shortName);
        provider->Description = std::move(text.description);
        provider->UrlTemplate = std::move(text.urlTemplate);
        std::wstring iconAddress;
        const wxImage icon = BrowserPanel::LoadSiteIcon(provider->UrlTemplate, iconAddress);
        if (icon.IsOk())
            provider->Icon = wxBitmap(icon);
        Get().push_back(std::move(provider));
    }
}

void SearchProviders::Fetch()
{
    CoreImp& core = CoreImp::Get();
    Services::PathManager* paths = core.GetPathManager();
    if (paths == nullptr)
        return;
    const std::wstring path = paths->GetTempFolder() + paths->GetSeparator() + L"search.xml";
    Services::SyncManager* sync = core.GetSyncManager();
    if (sync == nullptr || !sync->IsOnline()) {
        // The copy of an earlier run.
        Load(path);
        return;
    }
    std::error_code ignored;
    std::filesystem::remove(std::filesystem::path(path), ignored);
    Services::ConfigurationManagerImpl* configuration = core.GetConfiguration();
    const std::wstring address =
        configuration != nullptr ? configuration->GetConfiguration().GetSection(L"appSettings")->Get(L"SearchXmlUrl")
                                 : std::wstring();
    Net::WebClient client(true);
    client.SetTimeouts(DownloadSeconds, ConnectSeconds);
    bool done = false;
    try {
        done = !address.empty() && client.DownloadFile(address, path);
    } catch (const Exception& error) {
        Services::LogManager::GetInstance()->LogDebug(L"search.xml: " + error.GetMessage());
    }
    if (done && std::filesystem::exists(std::filesystem::path(path), ignored))
        Load(path);
}

}  // namespace Sonvia::UI::Panels
