/*
 * Builds a uniquely named directory tree under the system's temp folder, gives tests ways to fill
 * and read it, and deletes it with the object. The folder paths all derive from the root that the
 * constructor sets, so the helpers need no setup of their own. Paths are narrow strings here and
 * are widened for the engine in Paths().
 */
#include "EngineFolders.h"

#include "TextConversions.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace fs = std::filesystem;

std::wstring Wide(const std::string& text)
{
    return Utf8ToUtf16(text.data(), static_cast<int>(text.size()));
}

std::string Narrow(const std::wstring& text)
{
    return Utf16ToUtf8(text.data(), static_cast<int>(text.size()));
}

EngineFolders::EngineFolders()
{
    std::string pattern = (fs::temp_directory_path() / "sonvia-engine-XXXXXX").string();
    // mkdtemp replaces the six X in place, so `pattern` holds the real path afterwards.
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    mRoot = pattern;
    fs::create_directories(Modules());
    fs::create_directories(Log());
    fs::create_directories(Temp());
}

EngineFolders::~EngineFolders()
{
    // The error_code overload keeps a failed removal from throwing out of the destructor, which
    // would end the process.
    std::error_code ignored;
    fs::remove_all(mRoot, ignored);
}

EnginePaths EngineFolders::Paths() const
{
    EnginePaths paths;
    paths.AppPath = Wide(App());
    paths.LogPath = Wide(Log());
    paths.TempPath = Wide(Temp());
    return paths;
}

std::string EngineFolders::CopyModule(const std::string& libraryPath, const std::string& asName) const
{
    // Without `asName` the library keeps its file name: out/libA.so lands as Modules/libA.so.
    const fs::path target = fs::path(Modules()) / (asName.empty() ? fs::path(libraryPath).filename() : fs::path(asName));
    fs::copy_file(libraryPath, target, fs::copy_options::overwrite_existing);
    return target.string();
}

std::string EngineFolders::WriteModuleFile(const std::string& name, const std::string& content) const
{
    const fs::path target = fs::path(Modules()) / name;
    std::ofstream(target, std::ios::binary) << content;
    return target.string();
}

std::string EngineFolders::ReadLog(const std::string& fileName) const
{
    std::ifstream file(fs::path(Log()) / fileName, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string EngineFolders::ExecutableFolder()
{
    char buffer[4096];
    // readlink adds no terminating zero, so the string is built from the returned length; a
    // failure gives an empty result.
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    std::string path(buffer, length > 0 ? static_cast<size_t>(length) : 0);
    return path.substr(0, path.find_last_of('/'));
}
