#include "VisualStages.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <set>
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

// Removes everything below the folder open at `folder` (which it closes),
// folders too; links are removed, never followed.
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
        const int child = depth < MaxFolderDepth
                              ? openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
                              : -1;
        if (child >= 0)
            RemoveBelow(child, depth + 1);
        unlinkat(folder, name.c_str(), AT_REMOVEDIR);
    }
    closedir(listing);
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
        struct stat info;
        if (IsStageName(name, visualName) && fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISDIR(info.st_mode))
            stages.push_back(name);
    }
    int removed = 0;
    for (const std::string& name : stages) {
        const int stage = openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (stage >= 0)
            RemoveBelow(stage, 0);
        if (unlinkat(folder, name.c_str(), AT_REMOVEDIR) == 0)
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
            struct stat info;
            if (lstat(name.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
                continue;
            RemoveFolder(name);
            if (lstat(name.c_str(), &info) != 0)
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
    const int folder = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return;
    RemoveBelow(folder, 0);
    rmdir(path.c_str());
}

}  // namespace VisualStages
}  // namespace IO
}  // namespace Sonvia
