#pragma once

#include "PluginEntry.h"
#include "api/ICommandGroup.h"
#include "api/IEventHandler.h"
#include "api/IService.h"
#include "helpers/WorkerThread.h"
#include "events/SnEvent.h"

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Sonvia {
class PropertyEventArgs;
class PropertyMap;
}  // namespace Sonvia

namespace Sonvia::Services {

// Loads the plug-in libraries of the machine-wide plug-ins folder into the
// player (see api/PluginExports.h for what a plug-in exports): at start-up it
// reads each library's description, starts the enabled ones, and at the end
// closes them. It keeps each plug-in's status in the options section
// "plugins" (library path -> status), remembers which action group each
// plug-in registered (its settings are that group's action 5002), and
// installs plug-ins that web pages offer through the command group "pm", after
// the user said yes, from allowed sites, and only when the download carries a
// valid signature.
//
// Only libraries that nobody else could have put there run: the folder and
// each file must belong to the user (or root) and not be writable by others.
//
// GUI thread only (a download waits on a thread of its own); its events are
// fired on it, not marshalled.
class PluginManager : public API::IService, public ICommandGroup {
public:
    using Entries = std::vector<std::unique_ptr<PluginEntry>>;

    PluginManager();
    ~PluginManager() override;
    PluginManager(const PluginManager&) = delete;
    PluginManager& operator=(const PluginManager&) = delete;

    // Subscribes to the options and to the action manager's registrations,
    // and tells the action manager which plug-in registers while one starts.
    void Initialize() override;
    // Closes and unloads every running plug-in, releases every description.
    // A second call does nothing.
    void Close() override;
    const char* GetName() override { return "Plugin Manager"; }

    // The positional form answers false to everything.
    bool ExecuteCommand(const std::wstring& command, const std::vector<std::wstring>& arguments) override;
    // "pm": "load" with "baseUrl", the address of a library a page offers. Asks
    // the user, then downloads and installs it; true whatever happened. Any
    // other command: false.
    bool ExecuteCommand(const std::wstring& command, std::map<std::wstring, std::wstring>& parameters) override;

    // The start-up scan (once, after the options were loaded): pending
    // updates ("x.so.new") replace their library, libraries marked for removal
    // are deleted, the others are listed and, when enabled, started.
    void LoadPlugins();
    // Lists the library when it fills its description; its index, else -1.
    int LoadPluginInfo(const std::wstring& path);
    // Starts a listed plug-in; one that runs already only becomes Enabled.
    bool InitializePlugin(int index);
    // Closes a running plug-in and unloads it; false when it failed to close.
    bool UnloadPlugin(int index);

    // The listed plug-ins; index = plug-in index.
    const Entries& GetPlugins() const { return mPlugins; }
    // "Enabled", "InCompatible", "Error", "Disabled"; "" otherwise.
    std::wstring GetStatusText(int index) const;
    static std::wstring StatusText(int status);
    // Index of the first plug-in whose description name is `name`, ignoring
    // the letter case of ASCII letters; -1 when none.
    int FindPlugin(const std::wstring& name) const;
    // What the online service offers for a listed plug-in.
    void SetPluginUpdateInfo(int index, const std::wstring& url, const std::wstring& version,
                             const std::wstring& appVersion);
    // Runs action 5002 of the group the plug-in registered; false when it has none.
    bool ShowPluginSettings(int index);
    // True while a library's description or start runs.
    bool IsLoadingPlugin() const { return mLoadingPlugin; }

    // True when the host is the online service's domain or a name inside it,
    // or an allowed site or a name inside one (whole labels only).
    bool IsDownloadAllowed(const std::wstring& host) const;
    // An allowed download site from the online service's media list.
    void AddAllowedSite(const std::wstring& site);
    const std::vector<std::wstring>& GetAllowedSites() const { return mAllowedSites; }
    // Checks the address, then downloads the library into a private file
    // and its signature on a thread of the manager's own (at most one
    // download at a time; Close ends it). Back on the GUI thread the
    // signature is checked and the library installed: a new plug-in is listed
    // and started, an update is put next to the old one and replaces it at
    // the next start. Tells the user the outcome; false when the address or
    // the key is refused before anything is fetched, or a download is under
    // way.
    bool DownloadPlugin(const std::wstring& url);
    // Waits until the download under way (and its install) has ended; not on
    // the GUI thread (tests).
    void WaitForDownload();
    bool IsDownloading() const { return mDownload->downloading; }

    // Options loaded (0): take the section; about to be saved (1): write every
    // listed plug-in's status into it, and nothing else.
    void OnOptionsUpdate(PropertyEventArgs* args);

    // Fired (plain EventArgs) when a plug-in was started.
    SnEvent PluginsUpdated;

    SONVIA_RESERVED_SLOTS

private:
    class OnOptionsUpdateHandler : public API::IEventHandler {
    public:
        int Invoke(API::IBase* sender, API::IEventArgs* args) override;
        PluginManager* mOwner = nullptr;
        SONVIA_RESERVED_SLOTS
    };
    class OnActionGroupRegisteredHandler : public API::IEventHandler {
    public:
        int Invoke(API::IBase* sender, API::IEventArgs* args) override;
        PluginManager* mOwner = nullptr;
        SONVIA_RESERVED_SLOTS
    };

    void OnActionGroupRegistered(API::IEventArgs* args);
    // The stored status of the library: 0 without a section, key or number.
    int StoredStatus(const std::wstring& path) const;
    PropertyMap* Settings();
    // Unloads a library after a call into it, unless it registered an action
    // group meanwhile: the menus hold that group, so its code stays mapped
    // until Close.
    void ReleaseLibrary(std::unique_ptr<PluginLibrary> library);
    void ReleaseEverything();
    bool Install(const std::wstring& url, const std::wstring& target, bool update);
    // Download thread: the library and its signature; false when either
    // could not be had (or `stop` was set).
    static bool Fetch(const std::wstring& url, const std::string& temporary, std::string& library,
                      std::string& signature, const std::atomic<bool>& stop);
    void FinishInstall(const std::wstring& url, const std::wstring& target, bool update, const std::string& key,
                       bool fetched, const std::string& library, const std::string& signature);

    Entries mPlugins;
    bool mLoadingPlugin = false;
    PropertyMap* mSettings = nullptr;
    int mCurrentPlugin = -1;
    std::vector<std::wstring> mAllowedSites;
    OnOptionsUpdateHandler mOptionsHandler;
    OnActionGroupRegisteredHandler mActionGroupHandler;
    // What a download shares with its thread, which Close lets go: it may
    // outlive the manager. Close clears `live`: nothing is installed then.
    struct Download {
        std::atomic<bool> stop{false};
        std::atomic<bool> downloading{false};
        std::atomic<bool> live{true};
    };
    std::shared_ptr<Download> mDownload = std::make_shared<Download>();
    Helpers::WorkerThread mDownloadThread{L"plug-in download"};
    // Set while a plug-in's SNV_PluginInit runs (mCurrentPlugin is its index).
    bool mStarting = false;
    // An action group was registered during the current call into a library.
    bool mGroupRegistered = false;
    // Libraries whose plug-in failed after registering an action group.
    std::vector<std::unique_ptr<PluginLibrary>> mRetained;
    bool mInitialized = false;
};

}  // namespace Sonvia::Services
