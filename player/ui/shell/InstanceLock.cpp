#include "InstanceLock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Sonvia::UI {
namespace {

std::string Failure(const std::string& path, const char* what, int code)
{
    return path + ": " + what + ": " + std::strerror(code);
}

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

InstanceLock::~InstanceLock()
{
    Release();
}

InstanceLock::Taken InstanceLock::Take(const std::string& path, std::string& error)
{
    Release();
    for (;;) {
        // Never through a link; O_NONBLOCK so that a FIFO in its place cannot hold the start.
        const int descriptor = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
        if (descriptor < 0) {
            error = Failure(path, "open", errno);
            return Taken::Failed;
        }
        struct stat opened;
        if (fstat(descriptor, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_uid != geteuid()) {
            close(descriptor);
            error = path + " is not a file of this user";
            return Taken::Failed;
        }
        int locked;
        do
            locked = flock(descriptor, LOCK_EX | LOCK_NB);
        while (locked != 0 && errno == EINTR);
        if (locked != 0) {
            const int code = errno;
            close(descriptor);
            if (code == EWOULDBLOCK)
                return Taken::Held;
            error = Failure(path, "flock", code);
            return Taken::Failed;
        }
        // Its last holder removes the file before it lets the lock go: one
        // opened before that is no longer the lock, and the name is asked again.
        struct stat named;
        if (lstat(path.c_str(), &named) != 0 || !SameFile(opened, named)) {
            close(descriptor);
            continue;
        }
        if ((opened.st_mode & 07777) != 0600)
            fchmod(descriptor, 0600);
        const std::string number = std::to_string(getpid()) + "\n";
        if (ftruncate(descriptor, 0) != 0 || pwrite(descriptor, number.data(), number.size(), 0) < 0) {
            // Only for people to read: the lock holds all the same.
        }
        mDescriptor = descriptor;
        mPath = path;
        return Taken::Yes;
    }
}

void InstanceLock::Release()
{
    if (mDescriptor < 0)
        return;
    // Only while the name is still this lock's: one made after it was
    // removed from outside is a later player's.
    struct stat held;
    struct stat named;
    if (fstat(mDescriptor, &held) == 0 && lstat(mPath.c_str(), &named) == 0 && SameFile(held, named))
        unlink(mPath.c_str());
    close(mDescriptor);
    mDescriptor = -1;
    mPath.clear();
}

}  // namespace Sonvia::UI
