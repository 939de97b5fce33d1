#pragma once

#include "core/ICommandHost.h"
#include "core/IServiceCatalog.h"

namespace Sonvia {

// The program's service catalog: for each service of the other libraries,
// the class the core makes, and the commands' way into playback and
// packages. The application shell hands one to the core
// (CoreImp::SetServiceCatalog) before CreateServices.
class ServiceCatalog : public IServiceCatalog, public Services::ICommandHost {
public:
    // Also makes the package keys come from "appSettings". `programStart`:
    // the program's own start-up runs on these services, and ends the
    // library's start (Library::EndStart) once its window is up.
    explicit ServiceCatalog(bool programStart = false);
    ~ServiceCatalog() override;

    API::IService* CreateEngine(const std::wstring& executableFolder) override;
    API::IService* CreateEventManager() override;
    API::IService* CreateSkinManager() override;
    API::IService* CreateSyncManager() override;
    API::IService* CreatePlaylistManager() override;
    API::IService* CreateImportManager() override;
    API::IService* CreatePluginManager() override;
    API::IService* CreateLibrary(const std::wstring& databaseFile) override;
    API::IBase* CreateWebClient() override;
    API::IBase* GetInterface(API::IService* service, int interfaceId) override;
    void LoadPlugins(API::IService* pluginManager) override;
    Services::ICommandHost* GetCommandHost() override { return this; }

    // ICommandHost, over the services the core holds now.
    bool IsPlaying() override;
    void PlayCurrentEntry() override;
    void PlayFile(const std::wstring& location) override;
    int GetActivePlaylistId() override;
    int AddLocations(int playlistId, const std::vector<std::wstring>& locations) override;
    void PlayEntry(int playlistId, int index) override;
    void LoadSkin(const std::wstring& path) override;
    std::wstring OpenSkinFile(const std::wstring& path) override;
    void InstallPackageFile(const std::wstring& path) override;

private:
    bool mProgramStart;
};

}  // namespace Sonvia
