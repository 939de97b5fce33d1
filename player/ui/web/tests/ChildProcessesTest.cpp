/*
 * Forks real children of the test process and checks that ChildProcesses tells them apart by the
 * program they run. Two keep the test's own program and a third turns into sleep. Killing the two
 * one after the other then covers a child that has ended but still has its process entry, and the
 * wait for the last one to go.
 */
#include "ChildProcesses.h"

#include "ForkedChild.h"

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
Testing::ForkedChild Twin()
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        for (;;)
            ::pause();
    }
    return Testing::ForkedChild(pid);
}

std::vector<pid_t> Sorted(std::vector<pid_t> pids)
{
    std::sort(pids.begin(), pids.end());
    return pids;
}

TEST(ChildProcessesTest, TheChildrenRunningAProgramAreFoundUntilTheyEnd)
{
    // The children are looked up by bare file name, so the folder is cut off the link's target.
    // Forked children share this executable until they call exec.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").filename().string();
    Testing::ForkedChild first = Twin();
    Testing::ForkedChild second = Twin();
    Testing::ForkedChild other(::fork());
    if (other.Pid() == 0) {
        ::execl("/bin/sleep", "sleep", "60", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ASSERT_GT(first.Pid(), 0);
    ASSERT_GT(second.Pid(), 0);
    ASSERT_GT(other.Pid(), 0);
    const std::vector<pid_t> twins = Sorted({first.Pid(), second.Pid()});
    // The other one runs its own program once it has started it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Between fork and exec the third child still counts as a twin, so the list may hold three
    // pids at first.
    while (Sorted(ChildProcesses::Running(self)) != twins && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));

    EXPECT_EQ(twins, Sorted(ChildProcesses::Running(self)));
    EXPECT_TRUE(ChildProcesses::Running("no-such-program").empty());

    // Ended but not reaped: it runs nothing any more.
    ::kill(first.Pid(), SIGKILL);
    siginfo_t info{};
    // This blocks until the kill has taken effect, while WNOWAIT leaves the child unreaped, so the
    // next check meets a zombie.
    ASSERT_EQ(0, ::waitid(P_PID, static_cast<id_t>(first.Pid()), &info, WEXITED | WNOWAIT));
    EXPECT_EQ(std::vector<pid_t>{second.Pid()}, ChildProcesses::Running(self));

    ::kill(second.Pid(), SIGKILL);
    EXPECT_TRUE(ChildProcesses::WaitUntilNoneRuns(self, std::chrono::seconds(30)).empty());
    EXPECT_EQ(std::vector<pid_t>{}, ChildProcesses::WaitUntilNoneRuns(self, std::chrono::milliseconds(0)));
}

}  // namespace
}  // namespace Sonvia::Web
