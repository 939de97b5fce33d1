#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "AddonLibrary.h"
#include "HandleTable.h"
#include "bass.h"

namespace sonvia::bass {

// The add-ons loaded with BASS_PluginLoad, one per add-on name.
class PluginRegistry {
public:
    PluginRegistry() : mAddons(HandleTable<AddonLibrary>::Plugin) {}

    // A handle, or 0 with *error set (BASS_ERROR_ALREADY for an add-on that is loaded).
    HPLUGIN load(const std::string& path, int* error);
    // 0 frees every add-on; false for a handle that names none.
    bool free(HPLUGIN handle);
    // The loaded add-ons with their handles, to try on data of an unknown format.
    std::vector<std::pair<HPLUGIN, std::shared_ptr<AddonLibrary>>> loaded() const;

private:
    std::mutex mLoadMutex;
    HandleTable<AddonLibrary> mAddons;
};

} // namespace sonvia::bass
