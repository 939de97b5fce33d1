// The real program, started from outside, on a machine whose JACK store was
// left locked by a client killed inside it: the sound system's start then
// never returns. Each run has a /dev/shm of its own (a mount namespace), so
// the machine's store is never touched; where the machine allows no such
// namespace the test is skipped and says why.
#include "ProgramHome.h"
#include "ProgramProcess.h"
#include "ProgramTestMain.h"
#include "XvfbServer.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Sonvia::Testing::ProgramHome;
using Sonvia::Testing::ProgramProcess;

// unshare(1) with the options that give a process a mount namespace of its
// own: as root a plain one, else inside a user namespace of its own.
std::vector<std::string> PrivateMounts()
{
    std::vector<std::string> command = {"unshare", "--mount", "--propagation", "private"};
    if (geteuid() != 0)
        command.insert(command.begin() + 1, {"--user", "--map-root-user"});
    return command;
}

// Runs `script` by sh in a mount namespace of its own, with /dev/shm a new
// tmpfs; its exit status, or -1 when it could not run.
int RunWithPrivateShm(const std::string& script, const std::vector<std::string>& arguments)
{
    std::vector<std::string> command = PrivateMounts();
    command.insert(command.end(), {"/bin/sh", "-c", "mount -t tmpfs sonvia-test-shm /dev/shm && " + script, "sh"});
    command.insert(command.end(), arguments.begin(), arguments.end());
    const pid_t child = fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        std::vector<char*> argv;
        for (std::string& word : command)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

TEST(SoundSystemProgram, AStoreLockAKilledJackClientLeftNeverHoldsTheStartOrTheClose)
{
    if (RunWithPrivateShm("test -d /dev/shm", {}) != 0)
        GTEST_SKIP() << "no mount namespace of the test's own here (unshare --mount), so no /dev/shm of its own";
    const int held = RunWithPrivateShm("\"$0\"", {SONVIA_TEST_HELD_JACK_STORE});
    if (held == 2)
        GTEST_SKIP() << "this machine has no JACK library (libjack.so.0) for PortAudio to start";
    ASSERT_EQ(0, held) << "the held store could not be made in a /dev/shm of the test's own";

    ProgramHome home(Sonvia::Testing::ProgramXvfb().Display());
    // The machine's sound system, not the tests' stand-in.
    home.RemoveEnvironment("LD_LIBRARY_PATH");
    home.RemoveEnvironment("SONVIA_TEST_SOUND_SYSTEM");
    std::vector<std::string> arguments = PrivateMounts();
    arguments.erase(arguments.begin());
    arguments.insert(arguments.end(), {"/bin/sh", "-c",
                                       "mount -t tmpfs sonvia-test-shm /dev/shm && \"$0\" && exec \"$@\"",
                                       SONVIA_TEST_HELD_JACK_STORE, SONVIA_PROGRAM});
    // unshare and sh each run the next in their own place: the pid is the program's.
    ProgramProcess program("/usr/bin/unshare", arguments, home);
    ASSERT_TRUE(program.Start());
    ProgramProcess::Window window;
    ASSERT_TRUE(program.WaitForWindow("SONVIA", 720, 60000, window)) << program.StandardError();
    // Told (in a box that waits its turn behind the empty library's question).
    EXPECT_TRUE(program.WaitForLogLine("The sound system did not answer when Sonvia asked for the default output device",
                                       60000))
        << home.ReadLog();

    // The sound system's start is still held: SIGTERM ends the program all the same.
    program.Signal(SIGTERM);
    ASSERT_TRUE(program.WaitForExit(30000)) << "the program did not end after SIGTERM";
    EXPECT_TRUE(program.ExitedNormally()) << "signal " << program.TermSignal() << "\n" << program.StandardError();
    EXPECT_EQ(0, program.ExitCode()) << program.StandardError();
}

}  // namespace
