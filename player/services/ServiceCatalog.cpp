#include "ServiceCatalog.h"

#include "core/CoreImp.h"
#include "services/ConfigurationManagerImpl.h"
#include "services/PathManager.h"

#include "Library.h"
#include "PackageKeys.h"
#include "engine/Engine.h"

#include "EventManagerStandIn.h"
#include "ImportManagerStandIn.h"
#include "PlaylistManagerStandIn.h"
#include "PluginManagerStandIn.h"
#include "SkinManagerStandIn.h"
#include "SyncManagerStandIn.h"
#include "WebClientStandIn.h"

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

}  // namespace

ServiceCatalog::ServiceCatalog()
{
    IO::PackageKeys::SetSettingLookup(&AppSetting);
}

ServiceCatalog::~ServiceCatalog()
{
    IO::PackageKeys::SetSettingLookup(nullptr);
}

API::IService* ServiceCatalog::CreateEngine(const std::wstring& executableFolder)
{
    return new Services::Engine(executableFolder);
}

API::IService* ServiceCatalog::CreateEventManager()
{
    return new StandIns::EventManagerStandIn();
}

API::IService* ServiceCatalog::CreateSkinManager()
{
    return new StandIns::SkinManagerStandIn();
}

API::IService* ServiceCatalog::CreateSyncManager()
{
    return new StandIns::SyncManagerStandIn();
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
    return new StandIns::WebClientStandIn();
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
    auto* sync = CoreImp::Get().GetSyncManager<StandIns::SyncManagerStandIn>();
    return sync != nullptr ? sync->DownloadSkin(location, referrer) : std::wstring();
}

}  // namespace Sonvia
