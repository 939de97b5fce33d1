#include "TemporaryFolderWatch.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

namespace sonvia::test {
namespace {

// For the test of this start: when SONVIA_FOLDER_WATCH_HOLD is
// "<point>:<folder>", the process writes its id to the FIFO <folder>/reached
// at that point and waits there for a byte on <folder>/go, so that it can be
// killed at that very point.
void HoldIfAsked(const char* point)
{
    const char* asked = std::getenv("SONVIA_FOLDER_WATCH_HOLD");
    const char* colon = asked != nullptr ? std::strchr(asked, ':') : nullptr;
    if (colon == nullptr || std::string(asked, colon) != point)
        return;
    const std::string folder(colon + 1);
    const int reached = ::open((folder + "/reached").c_str(), O_WRONLY | O_CLOEXEC);
    if (reached >= 0) {
        const std::string id = std::to_string(::getpid()) + "\n";
        [[maybe_unused]] const ssize_t written = ::write(reached, id.data(), id.size());
        ::close(reached);
    }
    const int go = ::open((folder + "/go").c_str(), O_RDONLY | O_CLOEXEC);
    if (go >= 0) {
        char byte = 0;
        while (::read(go, &byte, 1) < 0 && errno == EINTR) {
        }
        ::close(go);
    }
}

void WriteAll(int descriptor, const std::string& bytes)
{
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t put = ::write(descriptor, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return;
        done += static_cast<size_t>(put);
    }
}

// The watcher: makes the folder in `base`, tells the binary its name (or why
// there is none) through `tell`, waits until nobody holds the other end of
// `ended` (the binary has ended), then removes the folder. It exists before
// the folder does, so the folder never outlives the binary, however early
// the binary ends.
[[noreturn]] void Watch(const std::string& base, int tell, int ended)
{
    // Its own session: a Ctrl-C or a kill of the binary's process group
    // leaves it to clean up.
    ::setsid();
    // A binary already gone does not hear the name: the folder goes all the same.
    ::signal(SIGPIPE, SIG_IGN);
    HoldIfAsked("watcher");
    std::string folder = base + "/sonvia-test-XXXXXX";
    const bool made = ::mkdtemp(folder.data()) != nullptr;
    const std::string told = made ? "F" + folder : "Ecannot make " + folder + ": " + std::strerror(errno);
    HoldIfAsked("made");
    WriteAll(tell, told);
    ::close(tell);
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
    if (made) {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    ::_exit(0);
}

}  // namespace

bool WatchTemporaryFolder(std::string& error)
{
    HoldIfAsked("start");
    const char* variable = std::getenv("TMPDIR");
    const std::string base = variable != nullptr && *variable != '\0' ? variable : "/tmp";
    // Close-on-exec: only this process holds the write end of `ended`, so it
    // closes exactly when this process ends. `tell` brings the folder's name.
    int ended[2];
    int tell[2];
    if (::pipe2(ended, O_CLOEXEC) != 0) {
        error = std::string("pipe failed: ") + std::strerror(errno);
        return false;
    }
    if (::pipe2(tell, O_CLOEXEC) != 0) {
        error = std::string("pipe failed: ") + std::strerror(errno);
        ::close(ended[0]);
        ::close(ended[1]);
        return false;
    }
    // Twice: the watcher is no child of the binary, whose tests count the
    // processes it still has.
    const pid_t middle = ::fork();
    if (middle == 0) {
        ::close(ended[1]);
        ::close(tell[0]);
        if (::fork() == 0)
            Watch(base, tell[1], ended[0]);
        ::_exit(0);
    }
    ::close(ended[0]);
    ::close(tell[1]);
    if (middle < 0) {
        error = std::string("fork failed: ") + std::strerror(errno);
        ::close(ended[1]);
        ::close(tell[0]);
        return false;
    }
    int status = 0;
    while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    std::string told;
    char buffer[256];
    for (ssize_t got; (got = ::read(tell[0], buffer, sizeof buffer)) != 0;) {
        if (got > 0)
            told.append(buffer, static_cast<size_t>(got));
        else if (errno != EINTR)
            break;
    }
    ::close(tell[0]);
    if (told.empty() || told[0] != 'F') {
        // The watcher made no folder; this end of `ended` lets it go.
        error = told.empty() ? std::string("the folder's watcher did not start") : told.substr(1);
        ::close(ended[1]);
        return false;
    }
    HoldIfAsked("told");
    ::setenv("TMPDIR", told.c_str() + 1, 1);
    // ended[1] stays open for the life of this process.
    return true;
}

}  // namespace sonvia::test
