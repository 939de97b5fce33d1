#include "PlayerFolders.h"

#include "TextConversions.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

std::string Home()
{
    const std::string home = Environment("HOME");
    return home.empty() ? "/tmp" : home;
}

// An XDG folder: its variable when set to an absolute path, else the default
// under the home folder.
std::string XdgFolder(const char* variable, const char* fallback)
{
    const std::string value = Environment(variable);
    return !value.empty() && value[0] == '/' ? value : Home() + "/" + fallback;
}

void MakeFolders(const std::string& path)
{
    std::error_code error;
    fs::create_directories(path, error);
    if (error || !fs::is_directory(path))
        throw std::runtime_error("cannot create the folder " + path);
}

std::string ExecutableFolder()
{
    std::error_code error;
    const fs::path executable = fs::read_symlink("/proc/self/exe", error);
    if (error)
        throw std::runtime_error("cannot find the program's own folder");
    return executable.parent_path().string();
}

std::wstring Wide(const std::string& text)
{
    return Utf8ToUtf16(text.data(), static_cast<int>(text.size()));
}

}  // namespace

PlayerFolders::PlayerFolders()
{
    mApp = ExecutableFolder();
    mLogs = XdgFolder("XDG_STATE_HOME", ".local/state") + "/SONVIA/Logs";
    MakeFolders(mLogs);

    std::string base = Environment("XDG_RUNTIME_DIR");
    if (base.empty() || base[0] != '/' || !fs::is_directory(base)) {
        base = XdgFolder("XDG_DATA_HOME", ".local/share") + "/SONVIA";
        MakeFolders(base);
    }
    std::string pattern = base + "/sonvia-play-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot create a temporary folder in " + base + ": " + std::strerror(errno));
    mTemp = pattern;  // mkdtemp makes it 0700
}

PlayerFolders::~PlayerFolders()
{
    std::error_code ignored;
    fs::remove_all(mTemp, ignored);
}

EnginePaths PlayerFolders::Paths() const
{
    // The engine adds the closing "/" itself.
    EnginePaths paths;
    paths.AppPath = Wide(mApp);
    paths.LogPath = Wide(mLogs);
    paths.TempPath = Wide(mTemp);
    return paths;
}
