// The program's command line, before any window: what it accepts and how it ends.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

// POSIX leaves the declaration of this variable to the program that uses it.
extern char** environ;

namespace sonvia::installer::test {
namespace {

// Runs the program without a display; its exit status.
int runProgram(const std::vector<std::string>& arguments)
{
    // Holds the strings that envp points into. It must be complete before those pointers are
    // taken, since a growing vector moves its strings and would leave them dangling.
    std::vector<std::string> environment;
    for (char** variable = environ; *variable; ++variable) {
        const std::string entry = *variable;
        // A match at position 0 is a prefix test: "DISPLAY=:0" is dropped, while "MY_DISPLAY=x"
        // stays.
        if (entry.rfind("DISPLAY=", 0) != 0 && entry.rfind("WAYLAND_DISPLAY=", 0) != 0)
            environment.push_back(entry);
    }
    std::vector<char*> argv{const_cast<char*>(SONVIA_INSTALLER_PROGRAM)};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    // posix_spawn finds the end of both arrays by their null pointer, as it takes no counts.
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard output and error are discarded, so only the exit status is judged.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // An exit status lies between 0 and 255, so -1 can't be mistaken for one. It stands for a
    // program that didn't start or was ended by a signal.
    if (spawned != 0)
        return -1;
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Help ends with 0. An unknown setting, a setting without a value and a missing display all end
// with 2.
TEST(InstallerProgramTest, ExitStatusSaysWhatHappened)
{
    struct Case {
        std::vector<std::string> arguments;
        int status;
    };
    for (const Case& given : {Case{{"--help"}, 0}, Case{{"--Colour=blue"}, 2}, Case{{"--DownloadServer"}, 2},
                              // No display to show the window on.
                              Case{{"--DownloadServer=http://127.0.0.1:1"}, 2}})
        EXPECT_EQ(given.status, runProgram(given.arguments)) << ::testing::PrintToString(given.arguments);
}

} // namespace
} // namespace sonvia::installer::test
