// sonvia_with_xvfb SCREEN COMMAND [ARGUMENTS...]
// Runs the command on a private X server (one screen such as 1024x768x24;
// DISPLAY set) with a temporary folder of its own (TMPDIR), for test programs
// that start no server themselves. Both go with this process however it
// ends: the server's keeper and the folder's watcher see it end; should it
// end while the command runs, the command's keeper ends the command and every
// process the command started. A SIGTERM, SIGINT or SIGHUP goes on to the
// command, which is waited for. Exits with the command's status (128 plus the
// signal that ended it; 127 when it could not start).
#include "KeptCommand.h"
#include "XvfbServer.h"
#include "support/TemporaryFolderWatch.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s SCREEN COMMAND [ARGUMENTS...]\n", argv[0]);
        return 2;
    }
    std::string error;
    if (!sonvia::test::WatchTemporaryFolder(error)) {
        std::fprintf(stderr, "sonvia_with_xvfb: no temporary folder: %s\n", error.c_str());
        return 1;
    }
    const std::string folder = std::getenv("TMPDIR");
    Sonvia::Testing::XvfbServer server;
    if (!server.Start(argv[1], error)) {
        std::fprintf(stderr, "sonvia_with_xvfb: no X server: %s\n", error.c_str());
        return 1;
    }
    ::setenv("DISPLAY", server.Display().c_str(), 1);

    // Taken one at a time below, so that none is lost between the fork and the wait.
    sigset_t handled;
    sigemptyset(&handled);
    for (int signal : {SIGCHLD, SIGTERM, SIGINT, SIGHUP})
        sigaddset(&handled, signal);
    sigset_t before;
    ::sigprocmask(SIG_BLOCK, &handled, &before);
    // The command's keeper stands for it here: it passes the signals on and ends with its status.
    const pid_t keeper = Sonvia::Testing::StartKeptCommand(argv + 2, before);
    int result = 1;
    if (keeper < 0) {
        std::fprintf(stderr, "sonvia_with_xvfb: fork failed: %s\n", std::strerror(errno));
    } else {
        for (;;) {
            siginfo_t info;
            const int signal = ::sigwaitinfo(&handled, &info);
            if (signal == SIGCHLD) {
                // The server's keeper is a child too: only the command keeper's end counts.
                int status = 0;
                if (::waitpid(keeper, &status, WNOHANG) == keeper) {
                    result = Sonvia::Testing::ExitStatusOf(status);
                    break;
                }
            } else if (signal > 0) {
                ::kill(keeper, signal);
            }
        }
    }
    server.Stop();
    // At once, not only once the watcher sees this process gone.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return result;
}
