#pragma once

#include <memory>
#include <string>

namespace Sonvia::Services {

// One load of a plug-in library, with every symbol bound at once (a library
// that lacks something it needs fails here, not later in the middle of a
// call). The library is unloaded when the object goes.
class PluginLibrary {
public:
    // Null, with the loader's reason in `why`, when the file does not load.
    static std::unique_ptr<PluginLibrary> Open(const std::string& path, std::string& why);

    ~PluginLibrary();
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    // The exported symbol of that name, null when there is none.
    void* Find(const char* name) const;

    template <class Function> Function FindFunction(const char* name) const
    {
        return reinterpret_cast<Function>(Find(name));
    }

private:
    explicit PluginLibrary(void* handle) : mHandle(handle) {}

    void* mHandle;
};

}  // namespace Sonvia::Services
