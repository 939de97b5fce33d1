#include "helpers/KeepAside.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>

namespace Sonvia::Helpers {

namespace {

// More names than any folder will hold copies of one file.
constexpr unsigned MaxNumber = 100000;

}  // namespace

std::string KeepAside(const std::string& path, const std::string& suffix, std::error_code& error)
{
    error.clear();
    for (unsigned number = 0; number <= MaxNumber; ++number) {
        const std::string aside = path + suffix + (number == 0 ? std::string() : "." + std::to_string(number));
        // Never over an earlier copy, also one kept meanwhile by another process.
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0)
            return aside;
        if (errno == EEXIST)
            continue;
        if (errno != EINVAL && errno != ENOSYS) {
            error.assign(errno, std::generic_category());
            return std::string();
        }
        // A file system that cannot refuse to replace: the name is looked at first.
        struct stat info;
        if (::lstat(aside.c_str(), &info) == 0)
            continue;
        if (::rename(path.c_str(), aside.c_str()) == 0)
            return aside;
        error.assign(errno, std::generic_category());
        return std::string();
    }
    error = std::make_error_code(std::errc::file_exists);
    return std::string();
}

}  // namespace Sonvia::Helpers
