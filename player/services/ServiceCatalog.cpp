/*
 * Builds the concrete services behind the core's abstract interfaces and runs the core's requests
 * on them. Each service that needs a view of the program gets a host object or a set of callbacks,
 * and these look up other services only when used, so creation does not depend on the others being
 * there already. GetInterface maps a service and an interface id to the matching base class. The
 * remaining methods forward playback and loading requests and fall back to a fixed value, or do
 * nothing, when the manager is absent.
 */
#include "ServiceCatalog.h"

#include "CoreOnlineHost.h"
#include "CorePlaylistHost.h"
#include "CoreSkinHost.h"
#include "core/CoreImp.h"
#include "errors/Exception.h"
#include "services/ConfigurationManagerImpl.h"
#include "services/PathManager.h"
#include "services/TaskManager.h"

#include "EventManager.h"
#include "ImportManager.h"
#include "Library.h"
#include "OnlineSettings.h"
#include "PackageKeys.h"
#include "PluginManager.h"
#include "SkinManager.h"
#include "SyncManager.h"
#include "WebClient.h"
#include "engine/Engine.h"
#include "manager/PlaylistManager.h"


namespace Sonvia {
namespace {

std::wstring AppSetting(const std::wstring& key)
{
    // Looked up on every call, so this function can be installed as a lookup before any
    // configuration exists. Until then each key reads as an empty string.
    Services::ConfigurationManagerImpl* configuration = CoreImp::Get().GetConfiguration();
    return configuration != nullptr ? configuration->GetConfiguration().GetSection(L"appSettings")->Get(key)
                                    : std::wstring();
}

Services::PlaylistManager* Playlists()
{
    return CoreImp::Get().GetPlaylistManager();
}

// What usage events hear of the other services, once they all exist.
Services::UsageEventSources CoreUsageEventSources()
{
    CoreImp& core = CoreImp::Get();
    Services::UsageEventSources sources;
    sources.playerStart = &core.PlayerStart;
    sources.playerExit = &core.PlayerExit;
    // Each group is filled only if its service exists; otherwise its members keep their defaults,
    // and the reader must allow for that. The event addresses and the captured pointers refer
    // straight to the services, so these sources must not be used once a service is destroyed.
    if (Services::SkinManager* skins = core.GetSkinManager()) {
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

ServiceCatalog::ServiceCatalog(bool programStart) : mProgramStart(programStart)
{
    // Both lookups are set through static functions and so are shared by the whole program. The
    // destructor resets them to null without checking who set them, which means a second catalog
    // must not overlap with this one.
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
    // The function itself is passed, not its result. Calling it here would collect only the
    // services that exist at this moment and leave the rest out.
    return new Services::EventManager(CoreOnlineHost::Get(), &CoreUsageEventSources);
}

API::IService* ServiceCatalog::CreateSkinManager()
{
    return new Services::SkinManager(CoreSkinHost::Get());
}

API::IService* ServiceCatalog::CreateSyncManager()
{
    return new Services::SyncManager(CoreOnlineHost::Get());
}

API::IService* ServiceCatalog::CreatePlaylistManager()
{
    return new Services::PlaylistManager(CorePlaylistHost::Get());
}

API::IService* ServiceCatalog::CreateImportManager()
{
    return new Services::ImportManager();
}

API::IService* ServiceCatalog::CreatePluginManager()
{
    return new Services::PluginManager();
}

API::IService* ServiceCatalog::CreateLibrary(const std::wstring& databaseFile)
{
    Services::LibraryServices services;
    services.readPackage = [](const std::wstring& location) {
        Services::SkinManager* skins = CoreImp::Get().GetSkinManager();
        // Throwing keeps a missing manager from looking like a package whose information is merely
        // empty.
        if (skins == nullptr)
            throw Exception(L"Library Manager: packages cannot be read without the Echoverse Manager.");
        return skins->ReadLibraryPackageInfo(location);
    };
    // The setting is read each time the library asks, so the address is not fixed at the moment
    // the library is created.
    services.skinDownloadUrl = [] { return AppSetting(L"SkinDownloadUrl"); };
    services.unescapeLocation = [](const std::wstring& location) {
        return Services::PathManager::UnescapeLocation(location);
    };
    services.tellUser = [](const std::wstring& text) { CoreImp::Get().AddUserNote(text); };
    // Copied into the services now; the library gets the value the catalog was constructed with.
    services.startsTheProgram = mProgramStart;
    return new Services::Library(databaseFile, services);
}

API::IBase* ServiceCatalog::CreateWebClient()
{
    return new Net::WebClient(true);
}

API::IBase* ServiceCatalog::GetInterface(API::IService* service, int interfaceId)
{
    // The concrete type is found first, then the id is matched. The static_cast selects the
    // interface through which the IBase pointer is formed: a playlist manager asked for
    // IID_ITransport is returned by way of ITransport, and asked for IID_IPlaylistManager by way
    // of IPlaylistManager. The caller must convert the result back to the interface whose id it
    // passed.
    if (auto* engine = dynamic_cast<Services::Engine*>(service))
        return interfaceId == API::IID_IEngine ? static_cast<API::IEngine*>(engine) : nullptr;
    if (auto* playlists = dynamic_cast<Services::PlaylistManager*>(service)) {
        if (interfaceId == API::IID_ITransport)
            return static_cast<API::ITransport*>(playlists);
        if (interfaceId == API::IID_IPlaylistManager)
            return static_cast<API::IPlaylistManager*>(playlists);
        return nullptr;
    }
    if (auto* library = dynamic_cast<Services::Library*>(service)) {
        if (interfaceId == API::IID_ILibrary)
            return static_cast<API::ILibrary*>(library);
        if (interfaceId == API::IID_IMediaDatabase)
            return static_cast<API::IMediaDatabase*>(library);
    }
    // Reached by a library asked for another id, by services of other types, and by a null
    // service, for which all the casts above give null.
    return nullptr;
}

void ServiceCatalog::LoadPlugins(API::IService* pluginManager)
{
    // A null pointer or a service of another type fails the cast, and nothing is loaded.
    if (auto* plugins = dynamic_cast<Services::PluginManager*>(pluginManager))
        plugins->LoadPlugins();
}

bool ServiceCatalog::IsPlaying()
{
    Services::PlaylistManager* playlists = Playlists();
    return playlists != nullptr && playlists->IsPlaying();
}

void ServiceCatalog::PlayCurrentEntry()
{
    if (Services::PlaylistManager* playlists = Playlists())
        playlists->PlayCurrentEntry(false);
}

void ServiceCatalog::PlayFile(const std::wstring& location)
{
    if (Services::PlaylistManager* playlists = Playlists())
        playlists->PlayFile(location, nullptr, nullptr);
}

int ServiceCatalog::GetActivePlaylistId()
{
    Services::PlaylistManager* playlists = Playlists();
    // A missing manager gives -2 here but -1 in AddLocations, so one test does not serve for both
    // results.
    return playlists != nullptr ? playlists->GetActivePlaylistId() : -2;
}

int ServiceCatalog::AddLocations(int playlistId, const std::vector<std::wstring>& locations)
{
    Services::PlaylistManager* playlists = Playlists();
    return playlists != nullptr ? playlists->AddLocations(playlistId, locations, true) : -1;
}

void ServiceCatalog::PlayEntry(int playlistId, int index)
{
    if (Services::PlaylistManager* playlists = Playlists())
        playlists->PlayEntry(playlistId, index, true);
}

void ServiceCatalog::LoadSkin(const std::wstring& path)
{
    if (Services::SkinManager* skins = CoreImp::Get().GetSkinManager()) {
        // A copy goes to the manager, so the caller's path is unaffected by anything done to the
        // string.
        std::wstring location = path;
        skins->LoadSkin(location, true, true);
    }
}

std::wstring ServiceCatalog::OpenSkinFile(const std::wstring& path)
{
    auto* sync = CoreImp::Get().GetSyncManager<Services::SyncManager>();
    Services::SkinManager* skins = CoreImp::Get().GetSkinManager();
    // Both services are needed, so both are tested before the file is fetched; otherwise a file
    // could be taken in that nothing can load.
    if (sync == nullptr || skins == nullptr)
        return std::wstring();
    // The user's own file: the one case a local source is taken.
    const std::wstring local = sync->DownloadSkin(path, L"", Services::SyncManager::LocalSource::Allowed);
    // The service has two ways of reporting failure, an empty string and the NotFound value. Both
    // become an empty string, so the caller has one case to test.
    if (local.empty() || local == Services::SyncManager::NotFound)
        return std::wstring();
    // The row exists once it loaded; Added lets the Echoverse lists show it.
    std::wstring loading = local;
    // The callback captures the path by value, so it remains valid if it runs after this function
    // has returned. It uses local rather than loading, because the latter is the string handed to
    // LoadSkin. The manager is captured as a plain pointer and must still exist when the callback
    // runs. If loading fails, no row is added.
    skins->LoadSkin(loading, true, true, [skins, local](bool loaded) {
        if (loaded)
            skins->AddSkin(local, L"");
    });
    // A path here means that the file was taken in, not that it loaded; the load result goes only
    // to the callback.
    return local;
}

void ServiceCatalog::InstallPackageFile(const std::wstring& path)
{
    if (Services::PlaylistManager* playlists = Playlists())
        playlists->InstallPackageAndPlay(path);
}

}  // namespace Sonvia
