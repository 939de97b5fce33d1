#pragma once

#include "api/IEventHandler.h"
#include "api/IService.h"
#include "settings/PropertyCollection.h"

#include <string>
#include <utility>
#include <vector>

namespace Sonvia::Services {

// Owns the program's two settings collections:
//   "configuration"  installation settings, never saved: section "appSettings"
//                    holds the built-in defaults with "Sonvia.exe.config" read
//                    on top (GetConfiguration().GetSection(L"appSettings")->Get(key));
//   "options"        the user's options in "options.xml" ("MajorVersion" 0,
//                    "MinorVersion" 3), one section per owner.
// Option owners subscribe to GetOptions().Changed: reason 0 (the options were
// loaded: read your section) and reason 1 (they are about to be saved: store
// your section). The core fires reason 0 once all services exist; saving
// happens at every player-exit request and when the options dialog is confirmed.
//
// A file that cannot be read (or an options file of another version) is moved
// aside to "<name>.bad" (".bad.1", ".bad.2", ... beside older ones), and the
// program goes on with the defaults; the next save writes a whole new options
// file. The configuration file is read tolerantly (PropertyMap::ReadMode):
// only one that is no XML at all, or beyond the size and depth limits, counts
// as unreadable.
class ConfigurationManagerImpl : public API::IService {
public:
    ConfigurationManagerImpl();
    ~ConfigurationManagerImpl() override;

    // Subscribes to the core's PlayerExit, then LoadDefaults and LoadOptions.
    void Initialize() override;
    // Unsubscribes and empties both collections.
    void Close() override;
    const char* GetName() override { return "Configuration Manager"; }

    void LoadDefaults();
    void LoadOptions();
    // Fires the options' Changed with reason 1, then writes the options file
    // (a temporary file renamed into place).
    void SaveOptions();
    // True once an options file of this version was loaded or saved.
    bool HasOptionsFile() const { return mHasOptionsFile != 0; }

    PropertyCollection& GetConfiguration() { return mConfiguration; }
    PropertyCollection& GetOptions() { return mOptions; }

    // The program's version text.
    static const wchar_t* const ProgramVersion;
    // The built-in "appSettings" defaults, in the order they are set (one key,
    // "PluginsUrl", twice).
    static std::vector<std::pair<std::wstring, std::wstring>> BuiltInDefaults();

    SONVIA_RESERVED_SLOTS

private:
    class OnPlayerExitHandler : public API::IEventHandler {
    public:
        int Invoke(API::IBase* sender, API::IEventArgs* args) override;
        ConfigurationManagerImpl* mOwner = nullptr;
        SONVIA_RESERVED_SLOTS
    };

    PropertyCollection mConfiguration;
    PropertyCollection mOptions;
    int mHasOptionsFile = 0;
    OnPlayerExitHandler mPlayerExitHandler;
};

}  // namespace Sonvia::Services
