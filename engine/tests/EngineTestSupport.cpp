/*
 * Helpers for tests that run the engine with real module libraries: building their paths, looking
 * into loaded ones, waiting for conditions and connecting over a fresh folder tree.
 */
#include "EngineTestSupport.h"

#include <dlfcn.h>
#include <thread>

std::string TestModulePath(const std::string& name)
{
    return EngineFolders::ExecutableFolder() + "/testmodules/lib" + name + ".so";
}

bool IsLoaded(const std::string& path)
{
    // RTLD_NOLOAD never loads the library, but a successful call still adds a reference. Without
    // the dlclose below, the check itself would keep the module in memory.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr)
        return false;
    dlclose(handle);
    return true;
}

bool WaitFor(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The condition is tested before the deadline, so one that already holds returns at once.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void* ProbeSymbol(const std::string& libraryPath, const char* symbol)
{
    void* handle = dlopen(libraryPath.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr)
        return nullptr;
    void* address = dlsym(handle, symbol);
    // Drops only the reference taken here. The address stays usable just as long as something else
    // keeps the library loaded.
    dlclose(handle);
    return address;
}

ConnectedEngine::ConnectedEngine(std::initializer_list<std::string> modules)
{
    // Must come before the connect, so that the modules are in place when the engine starts.
    for (const auto& name : modules)
        folders.CopyModule(TestModulePath(name));
    const EnginePaths paths = folders.Paths();
    connectResult = ConnectToAudioEngine(&engine, &paths);
}

ConnectedEngine::~ConnectedEngine()
{
    // The members are destroyed after this body, so the engine is gone before its folders are.
    DisconnectFromAudioEngine();
}
