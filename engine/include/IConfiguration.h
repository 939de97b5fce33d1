/*
 * Declares the interfaces for the engine's folder settings and for loading the pieces of a graph
 * under ids that the caller chooses. Folders travel as one whole EnginePaths value.
 */
#pragma once

#include "EnginePaths.h"

#include <string>
#include <vector>

class IConfiguration {
public:
    virtual ~IConfiguration() = default;
    // Returned by value: editing the result changes nothing in the engine until it is passed to
    // SetPaths.
    virtual EnginePaths GetPaths() = 0;
    virtual void SetPaths(const EnginePaths& paths) = 0;
};

// Pins of the compiled-in graph, and a configuration-file facade that the
// engine does not use for files.
class ISerializer {
public:
    virtual ~ISerializer() = default;
    virtual int Load(const wchar_t* fileName) = 0;
    virtual int Save(const wchar_t* fileName) = 0;
    virtual void SetUnsaved() = 0;
    virtual bool IsSaved() = 0;
    virtual const wchar_t* GetFileName() = 0;
    virtual int LoadModule(int mid, const std::wstring& libraryFileName) = 0;
    virtual int LoadPort(int mid, int pid, const std::wstring& portName) = 0;
    virtual int LoadParameter(int mid, int parameterId, const std::wstring& name, const std::wstring& description,
                              const std::vector<std::wstring>& items) = 0;
};
