/*
 * Turns a shared library on disk into an add-on that can be used, or into an error code. The
 * library is kept only if its entry function returns a table that passes the checks; the
 * destructor unloads it.
 */
#include "AddonLibrary.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

namespace sonvia::bass {

std::shared_ptr<AddonLibrary> AddonLibrary::load(const std::string& path, int* error)
{
    // Tell a missing or unreadable file from one that is no add-on.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        *error = BASS_ERROR_FILEOPEN;
        return nullptr;
    }
    ::close(descriptor);

    *error = BASS_ERROR_FILEFORM;
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return nullptr;
    auto entry = reinterpret_cast<SonviaBassAddonEntryFunction>(dlsym(library, SONVIA_BASS_ADDON_ENTRY));
    const SonviaBassAddon* table = entry ? entry() : nullptr;
    // Magic and version are compared first, because the layout of the later fields is known only
    // once both match.
    if (!table || table->magic != SONVIA_BASS_ADDON_MAGIC || table->version != SONVIA_BASS_ADDON_VERSION ||
        !table->name || !table->open || !table->read || !table->seek || !table->close) {
        dlclose(library);
        return nullptr;
    }
    *error = BASS_OK;
    return std::shared_ptr<AddonLibrary>(new AddonLibrary(library, table));
}

AddonLibrary::~AddonLibrary()
{
    dlclose(mLibrary);
}

} // namespace sonvia::bass
