/*
 * Works out the program's folders and files from environment variables, the home folder,
 * user-dirs.dirs and the location of the running executable, making missing folders on the way.
 * The constructor finds the executable folder; Initialize must run before the other paths are
 * read. It goes from base folders down to their children, so that a parent exists with its own
 * mode before a child is made in it. The helpers work on byte strings, and Wide and Narrow convert
 * to and from the wide strings kept in the members. The remaining methods work only on the path or
 * URL they are given.
 */
#include "services/PathManager.h"

#include "FileSystemPath.h"
#include "HomeFolder.h"
#include "helpers/CoreLog.h"
#include "helpers/UriText.h"
#include "helpers/Utf8Text.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Sonvia::Services {
namespace {

constexpr mode_t kFolderMode = 0755;
constexpr mode_t kPrivateFolderMode = 0700;
constexpr mode_t kFileMode = 0644;

// An unset variable and an empty one both come back as "", so callers need to test only for
// emptiness.
std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// HOME, else the password database's (a service or `env -i` has no HOME);
// with no home at all a private folder of our own, never a shared one.
std::string Home()
{
    const HomeFolderFound home = FindHomeFolder();
    if (!home.path.empty())
        return home.path;
    // Static because mkdtemp makes a new folder at each call: one result for the whole process
    // keeps all the paths under the same home. It stays empty if the folder could not be made.
    static const std::string own = [] {
        const std::string shared = Environment("TMPDIR");
        // mkdtemp replaces the six X in place, so the pattern has to be a writable string, and it
        // holds the real name afterwards.
        std::string pattern = (!shared.empty() && shared[0] == '/' ? shared : std::string("/tmp")) + "/sonvia-home-XXXXXX";
        return mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
    }();
    return own;
}

// An XDG base folder: its variable when it holds an absolute path, else the
// default under the home folder.
std::string XdgFolder(const char* variable, const char* fallback)
{
    const std::string value = Environment(variable);
    return !value.empty() && value[0] == '/' ? value : Home() + "/" + fallback;
}

// The text between the quotes of a user-dirs.dirs line, whose backslashes
// escape the next character ("\"", "\\", "\$", "\`" in a folder's name).
std::string UnescapedUserDir(const std::string& quoted)
{
    std::string value;
    for (size_t at = 0; at < quoted.size(); ++at) {
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (quoted[at] == '\\' && at + 1 < quoted.size())
            ++at;
        value += quoted[at];
    }
    return value;
}

// A user folder from user-dirs.dirs (XDG_MUSIC_DIR="$HOME/Music"), else the fallback.
std::string UserDirsFolder(const char* key, const char* fallback)
{
    std::ifstream file(XdgFolder("XDG_CONFIG_HOME", ".config") + "/user-dirs.dirs");
    std::string line;
    const std::string prefix = std::string(key) + "=\"";
    while (std::getline(file, line)) {
        // The length test rejects a line that is just XDG_MUSIC_DIR=": its last character is the
        // opening quote, and 15 - 15 - 1 below would wrap around.
        if (line.compare(0, prefix.size(), prefix) != 0 || line.size() < prefix.size() + 1 || line.back() != '"')
            continue;
        const std::string quoted = line.substr(prefix.size(), line.size() - prefix.size() - 1);
        // $HOME is recognised before the escapes are removed, so an escaped "\$HOME" stays literal
        // text. With the home /home/u, "$HOME/My\"Mix" becomes /home/u/My"Mix.
        const std::string value = quoted.compare(0, 5, "$HOME") == 0 ? Home() + UnescapedUserDir(quoted.substr(5))
                                                                     : UnescapedUserDir(quoted);
        // A relative entry or one naming the home folder itself means "not set".
        if (!value.empty() && value[0] == '/' && value != Home() && value != Home() + "/")
            return value;
    }
    return Home() + "/" + fallback;
}

std::string ExecutableFolder()
{
    std::vector<char> buffer(4096);
    // readlink returns the length and adds no terminator, so the path is built from exactly that
    // many bytes.
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (length <= 0)
        return std::string();
    const std::string path(buffer.data(), static_cast<size_t>(length));
    const size_t slash = path.find_last_of('/');
    // A program directly in the root has its slash at 0, where substr would give an empty folder;
    // "/" is returned instead.
    return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

bool IsFolder(const std::string& path)
{
    // stat follows symbolic links, so a link to a folder counts as a folder.
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsFile(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Makes the missing ancestors of path (private, as XDG asks for base folders)
// and the folder itself with mode. False when the folder is not there afterwards.
bool MakeFolder(const std::string& path, mode_t mode)
{
    if (path.empty())
        return false;
    if (IsFolder(path))
        return true;
    // The recursion stops at the first ancestor that exists or at the root. If only /home/u
    // exists, making /home/u/.local/share/SONVIA creates .local and share with 0700 and SONVIA
    // with the mode asked for. The recursive result is not needed, as mkdir below fails when the
    // parent is missing.
    const size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0)
        MakeFolder(path.substr(0, slash), kPrivateFolderMode);
    // Another process may create the folder between the test above and this call, so EEXIST is a
    // success when a folder is what stands there.
    if (mkdir(path.c_str(), mode) != 0)
        return errno == EEXIST && IsFolder(path);
    // The mode asked for, whatever the umask.
    chmod(path.c_str(), mode);
    return IsFolder(path);
}

std::wstring Wide(const std::string& path)
{
    return sonvia::PathText(path);
}

std::string Narrow(const std::wstring& path)
{
    return sonvia::PathBytes(path);
}

}  // namespace

PathManager::PathManager(const std::wstring& applicationDataPath)
    : mApplicationDataFolder(applicationDataPath)
{
    mExecutableFolder = Wide(ExecutableFolder());
}

PathManager::~PathManager() = default;

void PathManager::Initialize()
{
    mApplicationFolderName = L"SONVIA";
    mSeparator = L"/";
    const std::string name = Narrow(mApplicationFolderName);

    // A folder of our own: created when missing, its mode set every time.
    // Modes go only to what is of its kind: anything else in its place keeps
    // its own, as it is when it is set aside.
    auto ownFolder = [this](const std::string& path, mode_t mode) {
        // The path is returned even when the folder could not be made, so the members are filled
        // in either way.
        if (MakeFolder(path, mode))
            SetPermissions(Wide(path), static_cast<int>(mode));
        return Wide(path);
    };

    const std::string userData = XdgFolder("XDG_DATA_HOME", ".local/share") + "/" + name;
    mUserDataFolder = ownFolder(userData, kFolderMode);
    const std::string settings = XdgFolder("XDG_CONFIG_HOME", ".config") + "/" + name;
    mSettingsFolder = ownFolder(settings, kFolderMode);

    std::string machineData = Environment("SONVIA_MACHINE_DATA");
    if (machineData.empty() || machineData[0] != '/')
        machineData = userData + "/machine";
    // Made without ownFolder, so a machine folder that already exists keeps its mode.
    MakeFolder(machineData, kFolderMode);
    mMachineDataFolder = Wide(machineData);

    mCacheFolder = ownFolder(userData + "/cache", kFolderMode);

    const std::string stateRoot = XdgFolder("XDG_STATE_HOME", ".local/state") + "/" + name;
    // Made before Logs on purpose: as a mere missing ancestor of Logs it would be created with the
    // private mode 0700.
    ownFolder(stateRoot, kFolderMode);
    mLogFolder = ownFolder(stateRoot + "/Logs", kFolderMode);

    // The user's own folders: made when missing, their modes left as the user set them.
    const std::string music = UserDirsFolder("XDG_MUSIC_DIR", "Music");
    MakeFolder(music, kFolderMode);
    mMusicFolder = Wide(music);
    const std::string pictures = UserDirsFolder("XDG_PICTURES_DIR", "Pictures");
    MakeFolder(pictures, kFolderMode);
    mPicturesFolder = Wide(pictures);

    mNoFolder.clear();

    mSkinsFolder = ownFolder(userData + "/skins", kFolderMode);
    mVisualFolder = ownFolder(userData + "/visual", kFolderMode);
    mTempFolder = ownFolder(userData + "/temp", kPrivateFolderMode);

    mMediaDatabaseFile = Wide(userData + "/SONVIA.db");
    mPlayerDataFile = Wide(machineData + "/SONVIA.dat");
    mApplicationConfigurationFile = Wide(settings + "/Sonvia.exe.config");
    mOptionsFile = Wide(settings + "/options.xml");
    // Nothing is created here. Files that do not exist yet are passed over, so a first start logs
    // no permission errors for them.
    for (const std::wstring* file : {&mMediaDatabaseFile, &mPlayerDataFile, &mApplicationConfigurationFile, &mOptionsFile}) {
        if (IsFile(Narrow(*file)))
            SetPermissions(*file, kFileMode);
    }

    // The constructor's argument wins over the environment. Once filled, the member is also kept
    // by a later Initialize.
    if (mApplicationDataFolder.empty()) {
        std::string appData = Environment("SONVIA_APP_DATA");
        const std::string executable = Narrow(mExecutableFolder);
        // For a program in /opt/x/bin this tries /opt/x/bin/../share/SONVIA first and settles for
        // /opt/x/bin/data when that is no folder.
        if (appData.empty() || appData[0] != '/')
            appData = IsFolder(executable + "/../share/" + name) ? executable + "/../share/" + name : executable + "/data";
        mApplicationDataFolder = Wide(appData);
    }
    MakeFolder(Narrow(mApplicationDataFolder), kFolderMode);

    mPluginFolder = ownFolder(machineData + "/plugins", kFolderMode);

    mEnginePathsFile = mExecutableFolder + L"/Module Files/paths";
}

bool PathManager::CheckPermissions(const std::wstring& path, bool write) const
{
    const std::string bytes = Narrow(path);
    // Asking to write requires reading as well. An empty path is refused without asking the
    // system.
    return !bytes.empty() && access(bytes.c_str(), write ? (R_OK | W_OK) : R_OK) != -1;
}

void PathManager::SetPermissions(const std::wstring& path, int mode) const
{
    const std::string bytes = Narrow(path);
    // An empty path is not passed to chmod but is logged like a failed one.
    if (!bytes.empty() && chmod(bytes.c_str(), static_cast<mode_t>(mode)) == 0)
        return;
    Helpers::CoreLog::LogError(L"Permission error, cannot access dir: " + path +
                               L", please correct permissions and restart SONVIA.");
}

void PathManager::OnFileCopied(const std::wstring&) const {}

std::wstring PathManager::GetScheme(const std::wstring& url)
{
    const Helpers::UriParts parts = Helpers::UriParts::Parse(Helpers::ToUtf8(url));
    return parts.hasScheme ? Helpers::FromUtf8(parts.scheme) : std::wstring();
}

bool PathManager::IsRemote(const std::wstring& url, std::wstring& scheme)
{
    // The scheme found is handed back through the reference, so a caller can reuse it for the next
    // call; a scheme already filled in decides alone, without a look at url.
    if (scheme.empty())
        scheme = GetScheme(url);
    std::wstring lower = scheme;
    // Only A to Z are folded, so the result does not depend on the locale.
    for (wchar_t& c : lower) {
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
    }
    return lower == L"http" || lower == L"ftp";
}

std::wstring PathManager::UnescapeLocation(const std::wstring& location)
{
    const std::string bytes = Helpers::ToUtf8(location);
    const Helpers::UriParts parts = Helpers::UriParts::Parse(bytes);
    const std::string unescaped = Helpers::PercentDecode(parts.path.empty() ? std::string_view(bytes) : parts.path);
    std::wstring text;
    if (unescaped.empty() || !Helpers::TryFromUtf8(unescaped, text))
        return location;
    return text;
}

std::wstring PathManager::GetPathInFolder(std::wstring& path, const std::wstring& folder)
{
    std::wstring bare = folder;
    // Stops at one character so that the root folder "/" is not reduced to nothing.
    while (bare.size() > 1 && bare.back() == L'/')
        bare.pop_back();
    const size_t slash = path.find_last_of(L'/');
    // For "/a.mp3" the slash is at 0 and the directory must be "/", not an empty string, to
    // compare equal with the root folder.
    const std::wstring directory = slash == std::wstring::npos ? std::wstring() : path.substr(0, slash == 0 ? 1 : slash);
    if (directory == bare && !directory.empty())
        return path;
    // "/a/b.mp3" with the folder "/m" gives the name "b.mp3" and the result "/m/b.mp3"; with an
    // empty folder the bare name remains.
    const std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    if (folder.empty())
        path = name;
    else
        path = folder.back() == L'/' ? folder + name : folder + L"/" + name;
    return path;
}

}  // namespace Sonvia::Services
