#include "ServiceCatalog.h"

#include "CoreOnlineHost.h"
#include "core/CoreImp.h"
#include "services/ConfigurationManagerImpl.h"
#include "services/PathManager.h"

#include "EventManager.h"
#include "Library.h"
#include "OnlineSettings.h"
#include "PackageKeys.h"
#include "SyncManager.h"
#include "WebClient.h"
#include "engine/Engine.h"

#include "ImportManagerStandIn.h"
#include "PlaylistManagerStandIn.h"
#include "PluginManagerStandIn.h"
#include "SkinManagerStandIn.h"

namespace Sonvia {
namespace {

std::wstring AppSetting(const std::wstring& key)
{
    Services::ConfigurationManagerImpl* configuration = CoreImp::Get().GetConfiguration();
    return configuration != nullptr ? configuration->GetConfiguration().GetSection(L"appSettings")->Get(key)
                                    : std::wstring();
}

StandIns::PlaylistManagerStandIn* Playlists()
{
    return CoreImp::Get().GetPlaylistManager<StandIns::PlaylistManagerStandIn>();
}

// What usage events hear of the other services, once they all exist.
Services::UsageEventSources CoreUsageEventSources()
{
    CoreImp& core = CoreImp::Get();
    Services::UsageEventSources sources;
    sources.playerStart = &core.PlayerStart;
    sources.playerExit = &core.PlayerExit;
    if (auto* skins = core.GetSkinManager<StandIns::SkinManagerStandIn>()) {
        sources.skinLoaded = &skins->Loaded;
        sources.skinCreationEnded = &skins->CreationEnded;
        sources.currentSkinLocation = [skins] { return skins->GetCurrentLocation(); };
    }
    if (auto* engine = core.GetEngine<Services::Engine>()) {
        sources.sourceAdded = &engine->SourceAdded;
        sources.sourceUpdated = &engine->SourceUpdated;
    }
    if (auto* playlists = Playlists()) {
        sources.playlistItemUpdated = &playlists->UpdatePlaylistItem;
        sources.currentItem = [playlists] { return playlists->GetCurrentItem(); };
        sources.itemAt = [playlists](int playlistId, int index) { return playlists->GetItemAt(playlistId, index); };
    }
    return sources;
}

}  // namespace

ServiceCatalog::ServiceCatalog()
{
    IO::PackageKeys::SetSettingLookup(&AppSetting);
    Net::OnlineSettings::SetLookup(&AppSetting);
}

ServiceCatalog::~ServiceCatalog()
{
    Net::OnlineSettings::SetLookup(nullptr);
    IO::PackageKeys::SetSettingLookup(nullptr);
}

API::IService* ServiceCatalog::CreateEngine(const std::wstring& executableFolder)
{
    return new Services::Engine(executableFolder);
}

API::IService* ServiceCatalog::CreateEventManager()
{
    return new Services::EventManager(CoreOnlineHost::Get(), &CoreUsageEventSources);
}

API::IService* ServiceCatalog::CreateSkinManager()
{
    return new StandIns::SkinManagerStandIn();
}

API::IService* ServiceCatalog::CreateSyncManager()
{
    return new Services::SyncManager(CoreOnlineHost::Get());
}

API::IService* ServiceCatalog::CreatePlaylistManager()
{
    return new StandIns::PlaylistManagerStandIn();
}

API::IService* ServiceCatalog::CreateImportManager()
{
    return new StandIns::ImportManagerStandIn();
}

API::IService* ServiceCatalog::CreatePluginManager()
{
    return new StandIns::PluginManagerStandIn();
}

API::IService* ServiceCatalog::CreateLibrary(const std::wstring& databaseFile)
{
    Services::LibraryServices services;
    services.skinDownloadUrl = [] { return AppSetting(L"SkinDownloadUrl"); };
    services.unescapeLocation = [](const std::wstring& location) {
        return Services::PathManager::UnescapeLocation(location);
    };
    return new Services::Library(databaseFile, services);
}

API::IBase* ServiceCatalog::CreateWebClient()
{
    return new Net::WebClient(true);
}

API::IBase* ServiceCatalog::GetInterface(API::IService* service, int interfaceId)
{
    if (auto* engine = dynamic_cast<Services::Engine*>(service))
        return interfaceId == API::IID_IEngine ? static_cast<API::IEngine*>(engine) : nullptr;
    if (auto* library = dynamic_cast<Services::Library*>(service)) {
        if (interfaceId == API::IID_ILibrary)
            return static_cast<API::ILibrary*>(library);
        if (interfaceId == API::IID_IMediaDatabase)
            return static_cast<API::IMediaDatabase*>(library);
    }
    return nullptr;
}

void ServiceCatalog::LoadPlugins(API::IService* pluginManager)
{
    if (auto* plugins = dynamic_cast<StandIns::PluginManagerStandIn*>(pluginManager))
        plugins->LoadPlugins();
}

bool ServiceCatalog::IsPlaying()
{
    StandIns::PlaylistManagerStandIn* playlists = Playlists();
    return playlists != nullptr && playlists->IsPlaying();
}

void ServiceCatalog::PlayCurrentEntry()
{
    if (StandIns::PlaylistManagerStandIn* playlists = Playlists())
        playlists->PlayCurrentEntry(0, 0);
}

void ServiceCatalog::PlayFile(const std::wstring& location)
{
    if (StandIns::PlaylistManagerStandIn* playlists = Playlists())
        playlists->PlayFile(location, 0, 0);
}

int ServiceCatalog::GetActivePlaylistId()
{
    StandIns::PlaylistManagerStandIn* playlists = Playlists();
    return playlists != nullptr ? playlists->GetActivePlaylistId() : -2;
}

int ServiceCatalog::AddLocations(int playlistId, const std::vector<std::wstring>& locations)
{
    StandIns::PlaylistManagerStandIn* playlists = Playlists();
    return playlists != nullptr ? playlists->AddLocations(playlistId, locations, 1) : -1;
}

void ServiceCatalog::PlayEntry(int playlistId, int index)
{
    if (StandIns::PlaylistManagerStandIn* playlists = Playlists())
        playlists->PlayEntry(playlistId, index, 1);
}

void ServiceCatalog::LoadSkin(const std::wstring& path)
{
    if (auto* skins = CoreImp::Get().GetSkinManager<StandIns::SkinManagerStandIn>())
        skins->LoadSkin(path, true, true);
}

std::wstring ServiceCatalog::DownloadSkin(const std::wstring& location, const std::wstring& referrer)
{
    // Commands come from pages and links: never a file of this machine.
    auto* sync = CoreImp::Get().GetSyncManager<Services::SyncManager>();
    return sync != nullptr ? sync->DownloadSkin(location, referrer, Services::SyncManager::LocalSource::Refused)
                           : std::wstring();
}

}  // namespace Sonvia
