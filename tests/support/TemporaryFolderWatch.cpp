#include "TemporaryFolderWatch.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

namespace sonvia::test {
namespace {

// The watcher: waits until nobody holds the other end of the pipe (the
// binary has ended), then removes the folder.
[[noreturn]] void Watch(int ended, const std::string& folder)
{
    // Its own session: a Ctrl-C meant for the binary leaves it to clean up.
    ::setsid();
    const int quiet = ::open("/dev/null", O_RDWR);
    if (quiet >= 0) {
        ::dup2(quiet, STDIN_FILENO);
        ::dup2(quiet, STDOUT_FILENO);
        ::dup2(quiet, STDERR_FILENO);
    }
    char byte = 0;
    for (;;) {
        const ssize_t got = ::read(ended, &byte, 1);
        if (got == 0 || (got < 0 && errno != EINTR))
            break;
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    ::_exit(0);
}

}  // namespace

bool WatchTemporaryFolder(std::string& error)
{
    const char* base = std::getenv("TMPDIR");
    std::string folder = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/sonvia-test-XXXXXX";
    if (::mkdtemp(folder.data()) == nullptr) {
        error = "cannot make " + folder + ": " + std::strerror(errno);
        return false;
    }
    // Close-on-exec: only this process holds the write end, so it closes
    // exactly when this process ends.
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        error = std::string("pipe failed: ") + std::strerror(errno);
        ::rmdir(folder.c_str());
        return false;
    }
    // Twice: the watcher is no child of the binary, whose tests count the
    // processes it still has.
    const pid_t middle = ::fork();
    if (middle == 0) {
        ::close(pipeFds[1]);
        if (::fork() == 0)
            Watch(pipeFds[0], folder);
        ::_exit(0);
    }
    ::close(pipeFds[0]);
    if (middle < 0) {
        error = std::string("fork failed: ") + std::strerror(errno);
        ::close(pipeFds[1]);
        ::rmdir(folder.c_str());
        return false;
    }
    int status = 0;
    while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    ::setenv("TMPDIR", folder.c_str(), 1);
    // pipeFds[1] stays open for the life of this process.
    return true;
}

}  // namespace sonvia::test
