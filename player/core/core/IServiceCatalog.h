#pragma once

#include "api/IService.h"

#include <string>

namespace Sonvia {

namespace Services {
class ICommandHost;
}

// Which classes the core creates for the services that live outside
// player/core (engine service, library, playlists, packages, online services,
// plug-ins), and what it needs to know of them. The program hands the core
// its catalog (CoreImp::SetServiceCatalog) before CreateServices; a test
// hands it a catalog of its own.
class IServiceCatalog {
public:
    virtual ~IServiceCatalog() {}

    // Each answers a new service that the core owns from then on (deleted
    // through IService's virtual destructor).
    virtual API::IService* CreateEngine(const std::wstring& executableFolder) = 0;
    virtual API::IService* CreateEventManager() = 0;
    virtual API::IService* CreateSkinManager() = 0;
    virtual API::IService* CreateSyncManager() = 0;
    virtual API::IService* CreatePlaylistManager() = 0;
    virtual API::IService* CreateImportManager() = 0;
    virtual API::IService* CreatePluginManager() = 0;
    virtual API::IService* CreateLibrary(const std::wstring& databaseFile) = 0;

    // A new quiet web client (an IWebClient), owned by the caller, who ends it
    // with Release; null when the program has none.
    virtual API::IBase* CreateWebClient() = 0;
    // The sub-object of a service made here for one of the ids the core
    // registers (ILibrary 21, IEngine 24, IMediaDatabase 31, IPlaylistManager
    // 39, ITransport 41); null when the service has no such face.
    virtual API::IBase* GetInterface(API::IService* service, int interfaceId) = 0;
    // Loads the plug-ins through the plug-in manager made here.
    virtual void LoadPlugins(API::IService* pluginManager) = 0;
    // What text commands reach of playback and packages.
    virtual Services::ICommandHost* GetCommandHost() = 0;
};

}  // namespace Sonvia
