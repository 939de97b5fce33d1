#include "DownloadFolderSearch.h"

#include <sys/stat.h>

#include <cerrno>

namespace sonvia::installer {

namespace {

// Anything at the path counts, a dangling link included.
bool exists(const std::string& path)
{
    struct stat status;
    return ::lstat(path.c_str(), &status) == 0;
}

} // namespace

std::string DownloadFolderSearch::FolderPath(const std::string& base, int number)
{
    return base + std::to_string(number);
}

std::optional<std::string> DownloadFolderSearch::Find(const std::string& base)
{
    for (int number = 0; number < kFolderCount; ++number) {
        const std::string path = FolderPath(base, number);
        if (exists(path))
            continue;
        if (::mkdir(path.c_str(), 0700) != 0) {
            // Taken by someone else since the look: as if it had been there.
            if (errno == EEXIST)
                continue;
            return std::nullopt;
        }
        if (!exists(FolderPath(base, number + 1)))
            return path;
    }
    return std::nullopt;
}

} // namespace sonvia::installer
