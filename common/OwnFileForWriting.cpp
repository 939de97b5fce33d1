/*
 * Opens a file for writing, creating it or emptying an existing one, but only a regular file of
 * the effective user and not through a symbolic link as its last component. Checks are made on the
 * open descriptor, so they hold for the very file that will be written. The caller owns the
 * returned descriptor.
 */
#include "OwnFileForWriting.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The reason arrives as a finished string, so close cannot disturb the errno it was made from.
int Refuse(int descriptor, std::string& why, const std::string& reason)
{
    if (descriptor >= 0)
        close(descriptor);
    why = reason;
    return -1;
}

}  // namespace

int OpenOwnFileForWriting(const std::string& path, unsigned int mode, std::string& why)
{
    why.clear();
    if (path.empty())
        return Refuse(-1, why, "no file name");
    // Non-blocking, so that a FIFO planted under the name cannot hold the open.
    constexpr int kExisting = O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    // O_EXCL makes this open succeed only for a file it creates itself, so a new file can skip the
    // checks below.
    constexpr int kNew = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    int descriptor = -1;
    bool created = false;
    // A file that appears or goes between the two opens gets a second round.
    for (int attempt = 0; attempt < 2 && descriptor < 0; ++attempt) {
        descriptor = open(path.c_str(), kExisting);
        if (descriptor >= 0)
            break;
        if (errno == ELOOP)
            return Refuse(-1, why, "is a symbolic link");
        if (errno != ENOENT)
            return Refuse(-1, why, std::strerror(errno));
        descriptor = open(path.c_str(), kNew, static_cast<mode_t>(mode));
        if (descriptor >= 0) {
            created = true;
            break;
        }
        if (errno != EEXIST)
            return Refuse(-1, why, std::strerror(errno));
    }
    if (descriptor < 0)
        return Refuse(-1, why, "keeps changing");
    if (!created) {
        struct stat info {};
        if (fstat(descriptor, &info) != 0)
            return Refuse(descriptor, why, std::strerror(errno));
        if (!S_ISREG(info.st_mode))
            return Refuse(descriptor, why, "is not a regular file");
        if (info.st_uid != geteuid())
            return Refuse(descriptor, why, "belongs to another user");
        // Emptied only after the checks, so a refused file keeps its contents; O_TRUNC at the open
        // would be too early.
        if (ftruncate(descriptor, 0) != 0)
            return Refuse(descriptor, why, std::strerror(errno));
        // Clears only the non-blocking flag, which was needed just for the open.
        const int flags = fcntl(descriptor, F_GETFL);
        if (flags < 0 || fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0)
            return Refuse(descriptor, why, std::strerror(errno));
    }
    return descriptor;
}
