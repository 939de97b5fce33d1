#pragma once

#include <string>

// The engine's eight folders. A caller fills the members it wants to set and
// leaves the others empty; every folder the engine stores ends with "/".
struct EnginePaths {
    std::wstring AppPath;
    std::wstring KovaFilesPath;
    std::wstring ModulePath;
    std::wstring ModuleFilesPath;
    std::wstring ModuleUtilitiesPath;
    std::wstring PortPath;
    std::wstring LogPath;
    std::wstring TempPath;
};
