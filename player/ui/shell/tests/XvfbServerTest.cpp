// The private X server of the window tests: many started at the same moment
// each get a display; one that ends before it reports a display is started
// again, one that takes long to come up is waited for, and one that never
// comes up is told with what it said; a server goes with its test process
// however that ends.
#include "DisplayAnswers.h"
#include "X11Screen.h"
#include "XvfbServer.h"
#include "GrabHolder.h"

#include "ForkedChild.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using Sonvia::Testing::X11Screen;
using Sonvia::Testing::XvfbServer;

namespace {

std::string OnPath(const std::string& name)
{
    std::istringstream path(std::getenv("PATH") != nullptr ? std::getenv("PATH") : "");
    for (std::string folder; std::getline(path, folder, ':');) {
        const fs::path candidate = fs::path(folder) / name;
        if (!folder.empty() && ::access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
    }
    return std::string();
}

// An "Xvfb" first on PATH that fails its first `failures` starts (saying
// so), then waits `delaySeconds` and runs the real server; it counts its starts.
class StandInXvfb {
public:
    StandInXvfb(int failures, int delaySeconds) : mOldPath(std::getenv("PATH") != nullptr ? std::getenv("PATH") : "")
    {
        char folder[] = "/tmp/sonvia-xvfb-test-XXXXXX";
        mFolder = ::mkdtemp(folder) != nullptr ? folder : "";
        const std::string real = OnPath("Xvfb");
        const fs::path script = mFolder / "Xvfb";
        std::ofstream(script) << "#!/bin/sh\n"
                              << "count=$(cat '" << Count().string() << "' 2>/dev/null || echo 0)\n"
                              << "echo $((count + 1)) > '" << Count().string() << "'\n"
                              << "if [ \"$count\" -lt " << failures << " ]; then\n"
                              << "  echo 'stand-in Xvfb: no screen today' >&2\n"
                              << "  exit 3\n"
                              << "fi\n"
                              << "sleep " << delaySeconds << "\n"
                              << "exec '" << real << "' \"$@\"\n";
        fs::permissions(script, fs::perms::owner_all);
        ::setenv("PATH", (mFolder.string() + ":" + mOldPath).c_str(), 1);
    }
    ~StandInXvfb()
    {
        ::setenv("PATH", mOldPath.c_str(), 1);
        std::error_code ignored;
        fs::remove_all(mFolder, ignored);
    }
    StandInXvfb(const StandInXvfb&) = delete;
    StandInXvfb& operator=(const StandInXvfb&) = delete;

    int Starts() const
    {
        int count = 0;
        std::ifstream(Count()) >> count;
        return count;
    }

private:
    fs::path Count() const { return mFolder / "count"; }

    std::string mOldPath;
    fs::path mFolder;
};

TEST(XvfbServer, ManyStartedAtOnceEachGetADisplayOfTheirOwn)
{
    constexpr size_t kServers = 12;
    std::vector<std::unique_ptr<XvfbServer>> servers;
    std::vector<std::string> errors(kServers);
    std::vector<char> started(kServers, 0);
    for (size_t i = 0; i < kServers; ++i)
        servers.push_back(std::make_unique<XvfbServer>());
    std::vector<std::thread> starting;
    for (size_t i = 0; i < kServers; ++i)
        starting.emplace_back([&, i] { started[i] = servers[i]->Start("640x480x24", errors[i]); });
    for (std::thread& thread : starting)
        thread.join();

    std::set<std::string> displays;
    for (size_t i = 0; i < kServers; ++i) {
        ASSERT_TRUE(started[i]) << errors[i];
        displays.insert(servers[i]->Display());
        EXPECT_TRUE(X11Screen(servers[i]->Display()).IsOpen()) << servers[i]->Display();
    }
    EXPECT_EQ(kServers, displays.size());
}

TEST(XvfbServer, OneThatEndsBeforeItReportsADisplayIsStartedAgain)
{
    StandInXvfb standIn(2, 0);
    XvfbServer server;
    std::string error;
    ASSERT_TRUE(server.Start("640x480x24", error)) << error;
    EXPECT_EQ(3, standIn.Starts());
    EXPECT_TRUE(X11Screen(server.Display()).IsOpen()) << server.Display();
}

// Many servers starting on a busy machine take longer than the 20 seconds
// this wait once allowed.
TEST(XvfbServer, OneSlowToComeUpIsWaitedFor)
{
    StandInXvfb standIn(0, 21);
    XvfbServer server;
    std::string error;
    ASSERT_TRUE(server.Start("640x480x24", error)) << error;
    EXPECT_EQ(1, standIn.Starts());
    EXPECT_TRUE(X11Screen(server.Display()).IsOpen()) << server.Display();
}

TEST(XvfbServer, OneThatNeverComesUpIsToldWithWhatItSaid)
{
    StandInXvfb standIn(100, 0);
    XvfbServer server;
    std::string error;
    EXPECT_FALSE(server.Start("640x480x24", error));
    EXPECT_EQ(XvfbServer::Attempts, standIn.Starts());
    EXPECT_TRUE(server.Display().empty());
    EXPECT_NE(std::string::npos, error.find("attempt " + std::to_string(XvfbServer::Attempts) + ": Xvfb ended (exit status 3)"))
        << error;
    EXPECT_NE(std::string::npos, error.find("no screen today")) << error;
}

TEST(XvfbServer, OneGoesWithItsTestProcessHoweverThatEnds)
{
    int report[2];
    ASSERT_EQ(0, ::pipe(report));
    const pid_t test = ::fork();
    ASSERT_GE(test, 0);
    if (test == 0) {
        // A test process that started its server on a thread of its own,
        // which has ended, and is then killed.
        ::close(report[0]);
        static XvfbServer server;
        std::string error;
        std::thread([&] { server.Start("640x480x24", error); }).join();
        const std::string said = std::to_string(server.Pid()) + " " + server.Display() + "\n";
        if (::write(report[1], said.data(), said.size()) < 0)
            ::_exit(1);
        ::raise(SIGKILL);
    }
    ::close(report[1]);
    std::string said;
    char buffer[64];
    for (ssize_t got; (got = ::read(report[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, static_cast<size_t>(got));
    ::close(report[0]);
    int status = 0;
    ASSERT_EQ(test, ::waitpid(test, &status, 0));
    ASSERT_TRUE(WIFSIGNALED(status));
    std::istringstream fields(said);
    pid_t keeper = -1;
    std::string display;
    fields >> keeper >> display;
    ASSERT_FALSE(display.empty()) << "the test process had no server: " << said;

    // The keeper ends once its server has (the display number itself may
    // go to another test's server at once).
    const int keeperEnd = static_cast<int>(::syscall(SYS_pidfd_open, keeper, 0));
    ASSERT_TRUE(keeperEnd >= 0 || errno == ESRCH) << std::strerror(errno);
    if (keeperEnd >= 0) {
        pollfd ended{keeperEnd, POLLIN, 0};
        EXPECT_EQ(1, ::poll(&ended, 1, 60000)) << "the server on " << display << " outlived its test process";
        ::close(keeperEnd);
    }
}

}  // namespace

// A server serves nobody else while a client holds a grab: a program stopped
// inside one keeps every other program of the display from starting, which
// is how the program tests tell such a stop (ProgramProcess::Stop).
TEST(XvfbServer, WhileAClientHoldsAGrabItAnswersNobodyElse)
{
    XvfbServer server;
    std::string error;
    ASSERT_TRUE(server.Start("640x480x24", error)) << error;
    EXPECT_TRUE(Sonvia::Testing::DisplayAnswers(server.Display(), std::chrono::seconds(30)));

    Sonvia::Testing::Pipe told;
    ASSERT_TRUE(told.IsOpen());
    Sonvia::Testing::ForkedChild holder(Sonvia::Testing::HoldAGrab(server.Display(), told.Writing()));
    told.CloseWriting();
    char byte = 0;
    ASSERT_EQ(1, ::read(told.Reading(), &byte, 1));
    // A grabbed server never answers: the time only bounds the test.
    EXPECT_FALSE(Sonvia::Testing::DisplayAnswers(server.Display(), std::chrono::milliseconds(500)));

    holder.Kill();
    EXPECT_TRUE(Sonvia::Testing::DisplayAnswers(server.Display(), std::chrono::seconds(30)));
}
