/*
 * Keeps the loaded add-ons in a handle table and turns away one that is already there.
 */
#include "PluginRegistry.h"

namespace sonvia::bass {

HPLUGIN PluginRegistry::load(const std::string& path, int* error)
{
    // Held from loading to adding, so that two loads of the same add-on at once cannot both pass
    // the check below.
    std::lock_guard<std::mutex> lock(mLoadMutex);
    std::shared_ptr<AddonLibrary> addon = AddonLibrary::load(path, error);
    if (!addon)
        return 0;
    for (const auto& [handle, loaded] : mAddons.snapshot()) {
        (void)handle;
        // The same table address means the same library reached again; the name catches a copy
        // under another path.
        if (&loaded->table() == &addon->table() || loaded->name() == addon->name()) {
            *error = BASS_ERROR_ALREADY;
            return 0;
        }
    }
    const HPLUGIN handle = mAddons.add(addon);
    *error = handle ? BASS_OK : BASS_ERROR_MEM;
    return handle;
}

bool PluginRegistry::free(HPLUGIN handle)
{
    if (handle == 0) {
        mAddons.removeAll();
        return true;
    }
    return mAddons.remove(handle) != nullptr;
}

std::vector<std::pair<HPLUGIN, std::shared_ptr<AddonLibrary>>> PluginRegistry::loaded() const
{
    return mAddons.snapshot();
}

} // namespace sonvia::bass
