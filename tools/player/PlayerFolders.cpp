/*
 * Settles where one run keeps its logs and temporary files, and makes those folders. The
 * constructor does the work: it picks a base for each, from an XDG variable, the home folder or a
 * private folder, creates what belongs below it and throws if that fails. Paths() then hands the
 * results to the engine, and the destructor takes away the temporary folder but leaves the logs.
 */
#include "PlayerFolders.h"

#include "FileSystemPath.h"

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

bool IsAbsolute(const std::string& path)
{
    return !path.empty() && path[0] == '/';
}

// An XDG folder: its variable when set to an absolute path, else the default
// under the home folder; empty when there is neither.
std::string XdgFolder(const char* variable, const std::string& home, const char* fallback)
{
    // An empty or relative value counts as unset. With home /home/u and no XDG_STATE_HOME, the
    // logs base becomes /home/u/.local/state.
    const std::string value = Environment(variable);
    if (IsAbsolute(value))
        return value;
    return home.empty() ? std::string() : home + "/" + fallback;
}

void MakeFolders(const std::string& path)
{
    std::error_code error;
    // A folder that already exists is no error here, so later runs pass.
    fs::create_directories(path, error);
    if (error || !fs::is_directory(path))
        throw std::runtime_error("cannot create the folder " + path);
}

// A new folder that only this user can enter (mkdtemp makes it 0700).
std::string MakePrivateFolder(const std::string& base, const char* prefix)
{
    // mkdtemp writes the final name over the X's, so the pattern has to be a writable string; the
    // base must exist already.
    std::string pattern = base + "/" + prefix + "-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot create a private folder in " + base + ": " + std::strerror(errno));
    return pattern;
}

std::string ExecutableFolder()
{
    std::error_code error;
    const fs::path executable = fs::read_symlink("/proc/self/exe", error);
    if (error)
        throw std::runtime_error("cannot find the program's own folder");
    return executable.parent_path().string();
}

std::wstring Wide(const std::string& path)
{
    return sonvia::PathText(path);
}

}  // namespace

PlayerFolders::PlayerFolders(const HomeFolderFound& home)
{
    mApp = ExecutableFolder();
    if (home.fromPasswordDatabase)
        mHomeNote = " (HOME is not set: the home folder " + home.path + " is the password database's)";

    std::string logsBase = XdgFolder("XDG_STATE_HOME", home.path, ".local/state");
    // The runtime folder is used only if it is there already; it is not created here.
    std::string tempBase = Environment("XDG_RUNTIME_DIR");
    if (!IsAbsolute(tempBase) || !fs::is_directory(tempBase))
        tempBase = XdgFolder("XDG_DATA_HOME", home.path, ".local/share");
    if (logsBase.empty() || tempBase.empty()) {
        // No home to keep them in: a folder of our own in the shared one.
        const std::string shared = IsAbsolute(Environment("TMPDIR")) ? Environment("TMPDIR") : "/tmp";
        // One private folder serves both when both bases are missing; with only XDG_STATE_HOME set
        // and no home, just the temporary files go there.
        const std::string own = MakePrivateFolder(shared, "sonvia-play-files");
        mHomeNote = " (no home folder: a private folder " + own + " in its place)";
        if (logsBase.empty())
            logsBase = own + "/state";
        if (tempBase.empty())
            tempBase = own + "/share";
    }
    mLogs = logsBase + "/SONVIA/Logs";
    MakeFolders(mLogs);
    // The runtime folder holds the private folder directly; another base gets a SONVIA folder
    // first, which must exist before mkdtemp runs.
    if (tempBase != Environment("XDG_RUNTIME_DIR")) {
        tempBase += "/SONVIA";
        MakeFolders(tempBase);
    }
    mTemp = MakePrivateFolder(tempBase, "sonvia-play");
}

PlayerFolders::~PlayerFolders()
{
    // File system errors go into the code instead of being thrown; an exception leaving a
    // destructor would end the program.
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

std::string PlayerFolders::Description() const
{
    return "Logs in " + mLogs + ", temporary files in " + mTemp + mHomeNote;
}
