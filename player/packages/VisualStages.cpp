#include "VisualStages.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace Sonvia {
namespace IO {
namespace VisualStages {

namespace {

constexpr int MaxFolderDepth = 64;
constexpr std::size_t RandomLength = 6;  // mkdtemp's XXXXXX
constexpr const char* OldSuffix = "-old";

// How often the stages of each visual folder were removed, and the stage
// folders this process made there. Never destroyed: a load's thread may
// still be at its work when the process ends.
struct Rounds {
    std::mutex lock;
    std::map<std::string, std::uint64_t> removed;
    std::map<std::string, std::set<std::string>> own;
};

Rounds& TheRounds()
{
    static Rounds* rounds = new Rounds();
    return *rounds;
}

std::uint64_t CurrentRound(const std::string& visual)
{
    Rounds& rounds = TheRounds();
    std::lock_guard<std::mutex> guard(rounds.lock);
    return rounds.removed[visual];
}

bool IsLetterOrDigit(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Opens the folder `name` in `parent`, never through a link, when it is a
// folder of this user: -1 otherwise. Where its mode keeps this user out (a
// stage takes the visual folder's mode, and the folders of the files a load
// replaced keep theirs), it lets this user in first: the folder goes all
// the same.
int OpenOwnFolder(int parent, const std::string& name)
{
    const int folder = openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat info;
    if (folder >= 0) {
        if (fstat(folder, &info) != 0 || info.st_uid != geteuid()) {
            close(folder);
            return -1;
        }
        if ((info.st_mode & S_IRWXU) != S_IRWXU)
            fchmod(folder, (info.st_mode & 07777) | S_IRWXU);
        return folder;
    }
    if (errno != EACCES)
        return -1;
    // One this user may not even read: named through a descriptor that
    // needs no leave, so no link put in its place meanwhile is followed.
    const int named = openat(parent, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (named < 0)
        return -1;
    int opened = -1;
    if (fstat(named, &info) == 0 && info.st_uid == geteuid()) {
        const std::string self = "/proc/self/fd/" + std::to_string(named);
        if (chmod(self.c_str(), (info.st_mode & 07777) | S_IRWXU) == 0)
            opened = open(self.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    close(named);
    return opened;
}

bool RemoveOwnFolderAt(int parent, const std::string& name, int depth);

// Removes everything below the folder open at `folder` (which it closes),
// folders of this user too; links are removed, never followed.
void RemoveBelow(int folder, int depth)
{
    DIR* listing = fdopendir(folder);
    if (listing == nullptr) {
        close(folder);
        return;
    }
    std::vector<std::string> files;
    std::vector<std::string> folders;
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat info;
        if (fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        (S_ISDIR(info.st_mode) ? folders : files).push_back(name);
    }
    for (const std::string& name : files)
        unlinkat(folder, name.c_str(), 0);
    for (const std::string& name : folders) {
        if (depth < MaxFolderDepth)
            RemoveOwnFolderAt(folder, name, depth + 1);
        else
            unlinkat(folder, name.c_str(), AT_REMOVEDIR);
    }
    closedir(listing);
}

// Removes the folder `name` in `parent` with all that is in it, when it is
// a folder of this user; whether it is gone.
bool RemoveOwnFolderAt(int parent, const std::string& name, int depth)
{
    const int folder = OpenOwnFolder(parent, name);
    if (folder < 0)
        return false;
    RemoveBelow(folder, depth);
    return unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0;
}

// Removes the folder at `path` as RemoveOwnFolderAt does.
bool RemoveOwnFolder(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash + 1 == path.size())
        return false;
    const std::string parentPath = slash == 0 ? std::string("/") : path.substr(0, slash);
    const int parent = open(parentPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0)
        return false;
    const bool removed = RemoveOwnFolderAt(parent, path.substr(slash + 1), 0);
    close(parent);
    return removed;
}

}  // namespace

Ticket::Ticket(std::string visual) : mVisual(std::move(visual)), mRound(CurrentRound(mVisual)) {}

int Ticket::Make(const std::function<int()>& make) const
{
    Rounds& rounds = TheRounds();
    // Held while the entry is made: a removal waits for it, and once the
    // removal has begun, nothing is made that it would not see.
    std::lock_guard<std::mutex> guard(rounds.lock);
    if (rounds.removed[mVisual] != mRound) {
        errno = ECANCELED;
        return -1;
    }
    return make();
}

int Ticket::MakeStageFolder(std::string& pattern) const
{
    Rounds& rounds = TheRounds();
    std::lock_guard<std::mutex> guard(rounds.lock);
    if (rounds.removed[mVisual] != mRound) {
        errno = ECANCELED;
        return -1;
    }
    if (mkdtemp(pattern.data()) == nullptr)
        return -1;
    rounds.own[mVisual].insert(pattern);
    return 0;
}

bool Ticket::IsRemoved() const
{
    return CurrentRound(mVisual) != mRound;
}

std::string Prefix(const std::string& visual)
{
    return visual + ".loading-";
}

bool IsStageName(const std::string& name, const std::string& visualName)
{
    const std::string prefix = Prefix(visualName);
    if (name.size() < prefix.size() + RandomLength || name.compare(0, prefix.size(), prefix) != 0)
        return false;
    for (std::size_t at = prefix.size(); at < prefix.size() + RandomLength; ++at)
        if (!IsLetterOrDigit(name[at]))
            return false;
    const std::string rest = name.substr(prefix.size() + RandomLength);
    return rest.empty() || rest == OldSuffix;
}

int RemoveAll(const std::string& visual)
{
    {
        Rounds& rounds = TheRounds();
        std::lock_guard<std::mutex> guard(rounds.lock);
        ++rounds.removed[visual];
        rounds.own.erase(visual);
    }
    const std::size_t slash = visual.rfind('/');
    if (slash == std::string::npos || slash + 1 == visual.size())
        return 0;
    const std::string parent = slash == 0 ? std::string("/") : visual.substr(0, slash);
    const std::string visualName = visual.substr(slash + 1);
    const int folder = open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return 0;
    DIR* listing = fdopendir(folder);
    if (listing == nullptr) {
        close(folder);
        return 0;
    }
    std::vector<std::string> stages;
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (IsStageName(name, visualName))
            stages.push_back(name);
    }
    int removed = 0;
    for (const std::string& name : stages) {
        if (RemoveOwnFolderAt(folder, name, 0))
            ++removed;
    }
    closedir(listing);
    return removed;
}

int RemoveOwn(const std::string& visual)
{
    std::set<std::string> own;
    {
        Rounds& rounds = TheRounds();
        std::lock_guard<std::mutex> guard(rounds.lock);
        ++rounds.removed[visual];
        own.swap(rounds.own[visual]);
    }
    int removed = 0;
    for (const std::string& stage : own) {
        for (const std::string& name : {stage, stage + OldSuffix}) {
            if (RemoveOwnFolder(name))
                ++removed;
        }
    }
    return removed;
}

void ForgetStage(const std::string& visual, const std::string& folder)
{
    Rounds& rounds = TheRounds();
    std::lock_guard<std::mutex> guard(rounds.lock);
    const auto found = rounds.own.find(visual);
    if (found != rounds.own.end())
        found->second.erase(folder);
}

void RemoveFolder(const std::string& path)
{
    RemoveOwnFolder(path);
}

}  // namespace VisualStages
}  // namespace IO
}  // namespace Sonvia
