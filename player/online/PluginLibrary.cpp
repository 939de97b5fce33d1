/*
 * Loads, searches and unloads shared libraries through the system's dynamic loader. Earlier loader
 * errors are cleared first, so the reason Open reports belongs to its own attempt.
 */
#include "PluginLibrary.h"

#include <dlfcn.h>

namespace Sonvia::Services {

std::unique_ptr<PluginLibrary> PluginLibrary::Open(const std::string& path, std::string& why)
{
    dlerror();
    // RTLD_LOCAL: one plug-in's symbols never stand in for another's.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* reason = dlerror();
        why = reason != nullptr ? reason : "the library could not be loaded";
        return nullptr;
    }
    return std::unique_ptr<PluginLibrary>(new PluginLibrary(handle));
}

PluginLibrary::~PluginLibrary()
{
    dlclose(mHandle);
}

void* PluginLibrary::Find(const char* name) const
{
    dlerror();
    // A symbol whose address is null looks the same as a missing one.
    return dlsym(mHandle, name);
}

}  // namespace Sonvia::Services
