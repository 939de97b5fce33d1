#pragma once

#include "PluginLibrary.h"
#include "api/IActionGroup.h"
#include "api/IPlugin.h"
#include "helpers/Version.h"

#include <memory>
#include <string>

namespace Sonvia::Services {

// A plug-in's status, as kept in the "plugins" options section.
enum PluginStatus : int {
    PluginUninstall = -1,    // the library is deleted at the next start
    PluginEnabled = 0,       // started (or to be started at the next start)
    PluginIncompatible = 1,  // kept from the options; not started
    PluginError = 2,         // would not start
    PluginDisabled = 3,      // switched off by the user; not started at the next start
};

// One listed plug-in library: its file, the description it filled in, its
// status, and while it runs its library and the action group it registered.
// The plug-in manager owns the entries; the option page reads them and sets
// the status (disable, remove), which takes effect at the next start.
class PluginEntry {
public:
    PluginEntry(const std::wstring& path, API::IPlugin* info) : mPath(path), mInfo(info) {}

    // Full path of the library; also its key in the options.
    const std::wstring& GetPath() const { return mPath; }
    // The description the plug-in filled in (name, description, version in
    // the further text, pictures); owned by the manager.
    API::IPlugin* GetInfo() const { return mInfo; }
    int GetStatus() const { return mStatus; }
    void SetStatus(int status) { mStatus = status; }
    // True while its library is loaded (started and not closed).
    bool IsRunning() const { return mLibrary != nullptr; }
    // The group registered while it started; null when none. Not owned.
    API::IActionGroup* GetActionGroup() const { return mActionGroup; }

    // What the online service offers for it (the navigation panel tells).
    const Version& GetAvailableVersion() const { return mAvailableVersion; }
    const std::wstring& GetDownloadUrl() const { return mDownloadUrl; }
    const Version& GetRequiredVersion() const { return mRequiredVersion; }

private:
    friend class PluginManager;

    std::wstring mPath;
    API::IPlugin* mInfo;
    int mStatus = PluginError;
    std::unique_ptr<PluginLibrary> mLibrary;
    API::IActionGroup* mActionGroup = nullptr;
    Version mAvailableVersion;
    std::wstring mDownloadUrl;
    Version mRequiredVersion{1, 1, 6, 0};
};

}  // namespace Sonvia::Services
