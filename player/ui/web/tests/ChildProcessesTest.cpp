#include "ChildProcesses.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace Sonvia::Web {
namespace {

// A child that runs this test's own program until it is killed.
pid_t Twin()
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        for (;;)
            ::pause();
    }
    return pid;
}

std::vector<pid_t> Sorted(std::vector<pid_t> pids)
{
    std::sort(pids.begin(), pids.end());
    return pids;
}

TEST(ChildProcessesTest, TheChildrenRunningAProgramAreFoundUntilTheyEnd)
{
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").filename().string();
    const pid_t first = Twin();
    const pid_t second = Twin();
    const pid_t other = ::fork();
    if (other == 0) {
        ::execl("/bin/sleep", "sleep", "60", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    ASSERT_GT(other, 0);
    // The other one runs its own program once it has started it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (Sorted(ChildProcesses::Running(self)) != Sorted({first, second}) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));

    EXPECT_EQ(Sorted({first, second}), Sorted(ChildProcesses::Running(self)));
    EXPECT_TRUE(ChildProcesses::Running("no-such-program").empty());

    // Ended but not reaped: it runs nothing any more.
    ::kill(first, SIGKILL);
    siginfo_t info{};
    ASSERT_EQ(0, ::waitid(P_PID, static_cast<id_t>(first), &info, WEXITED | WNOWAIT));
    EXPECT_EQ(std::vector<pid_t>{second}, ChildProcesses::Running(self));

    ::kill(second, SIGKILL);
    EXPECT_TRUE(ChildProcesses::WaitUntilNoneRuns(self, std::chrono::seconds(30)).empty());
    EXPECT_EQ(std::vector<pid_t>{}, ChildProcesses::WaitUntilNoneRuns(self, std::chrono::milliseconds(0)));

    ::kill(other, SIGKILL);
    for (pid_t pid : {first, second, other})
        ::waitpid(pid, nullptr, 0);
}

}  // namespace
}  // namespace Sonvia::Web
