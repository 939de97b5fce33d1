#pragma once

#include "EnginePaths.h"

#include <string>

// A temporary engine folder tree: <root>/App/, <root>/App/Modules/,
// <root>/Log/, <root>/Temp/. Removed again when the object goes.
class EngineFolders {
public:
    EngineFolders();
    ~EngineFolders();
    EngineFolders(const EngineFolders&) = delete;
    EngineFolders& operator=(const EngineFolders&) = delete;

    // App, Log and Temp set; the App folder without its trailing "/".
    EnginePaths Paths() const;

    std::string Root() const { return mRoot; }
    std::string App() const { return mRoot + "/App"; }
    std::string Modules() const { return mRoot + "/App/Modules"; }
    std::string Log() const { return mRoot + "/Log"; }
    std::string Temp() const { return mRoot + "/Temp"; }

    // Copies a built module library (by path) into the Modules folder,
    // optionally under another file name. Returns the new path.
    std::string CopyModule(const std::string& libraryPath, const std::string& asName = "") const;
    // Writes a file with the given content into the Modules folder.
    std::string WriteModuleFile(const std::string& name, const std::string& content) const;

    // The text of a file in the Log folder ("" when missing).
    std::string ReadLog(const std::string& fileName) const;

    // Folder of the running test executable (where the build puts libraries).
    static std::string ExecutableFolder();

private:
    std::string mRoot;
};

// Wide text of a UTF-8 string, for comparing with engine texts.
std::wstring Wide(const std::string& text);
std::string Narrow(const std::wstring& text);
