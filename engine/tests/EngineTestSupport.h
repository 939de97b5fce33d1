#pragma once

#include "CDirector.h"
#include "EngineEntryPoints.h"
#include "EngineFolders.h"

#include <chrono>
#include <functional>
#include <string>

// Path of a test module library built into bin/testmodules/.
std::string TestModulePath(const std::string& name);
// Whether the library at this path is loaded in the process now.
bool IsLoaded(const std::string& path);
// Polls until the condition holds or twenty seconds pass (sanitizer builds
// under load are slow).
bool WaitFor(const std::function<bool()>& condition);
// A symbol of a loaded test module library.
void* ProbeSymbol(const std::string& libraryPath, const char* symbol);

// A connected engine over a fresh folder tree; modules to load are copied in
// before connecting.
class ConnectedEngine {
public:
    explicit ConnectedEngine(std::initializer_list<std::string> modules = {});
    ~ConnectedEngine();

    EngineFolders folders;
    IAudioEngine* engine = nullptr;
    int connectResult = -1;
    CDirector* director() { return CDirector::GetInstance(); }
};
