/*
 * Declares the keeper of the engine's folder record, which also serves as the entry for loading
 * modules, ports and parameters under ids the caller chooses.
 */
#pragma once

#include "EnginePaths.h"
#include "IConfiguration.h"

#include <string>
#include <vector>

// The engine's folders and the pins of the compiled-in graph. The folder
// record is process-wide and outlives the manager.
class CConfigManager : public IConfiguration, public ISerializer {
public:
    explicit CConfigManager(const EnginePaths& paths);
    ~CConfigManager() override = default;

    // Returns a copy, so editing the result changes nothing until it is given to SetPaths.
    EnginePaths GetPaths() override;
    void SetPaths(const EnginePaths& paths) override;

    int Load(const wchar_t* fileName) override;
    int Save(const wchar_t* fileName) override;
    const wchar_t* GetFileName() override;
    void SetFileName(const std::wstring& fileName) { mFileName = fileName; }
    void SetUnsaved() override;
    bool IsSaved() override;
    int LoadModule(int mid, const std::wstring& libraryFileName) override;
    int LoadPort(int mid, int pid, const std::wstring& portName) override;
    int LoadParameter(int mid, int parameterId, const std::wstring& name, const std::wstring& description,
                      const std::vector<std::wstring>& items) override;

    void PrintPaths();

    // Shared by all instances: constructing a new manager overwrites the folders set through an
    // earlier one.
    static EnginePaths mPaths;
    // Static so that the graph builder can mark the configuration as changed without holding a
    // manager.
    static bool bIsSaved;

private:
    std::wstring mFileName;
    std::wstring mSeparator;
};
