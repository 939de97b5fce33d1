// sonvia_with_xvfb, which runs the test programs that start no X server
// themselves: the command runs on a private server in a temporary folder of
// its own and gives its status; however the launcher ends (the command
// ends, a signal it passes on, or SIGKILL, as a CTest time-out ends it, at
// any point of its start too), its server and its folder go, and nothing it
// started stays: killed while the command runs, it takes what the command
// started with it too.
#include "X11Screen.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// For its life, the orphans of what this process starts come back to it.
class Subreaper {
public:
    Subreaper()
    {
        ::prctl(PR_GET_CHILD_SUBREAPER, &mBefore);
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    }
    ~Subreaper() { ::prctl(PR_SET_CHILD_SUBREAPER, mBefore); }
    Subreaper(const Subreaper&) = delete;
    Subreaper& operator=(const Subreaper&) = delete;

private:
    int mBefore = 0;
};

std::vector<pid_t> ChildrenOfThisProcess()
{
    std::vector<pid_t> children;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream stat(entry.path() / "stat");
        std::string text;
        std::getline(stat, text);
        const size_t end = text.rfind(')');
        if (end == std::string::npos)
            continue;
        char state = 0;
        long parent = 0;
        if (std::sscanf(text.c_str() + end + 1, " %c %ld", &state, &parent) == 2 && parent == ::getpid())
            children.push_back(static_cast<pid_t>(std::stol(name)));
    }
    return children;
}

// Reaps this process's children as they end until none is left (true), or
// until one outlives the limit, which only bounds the test: those, and what
// they started, are then killed and reaped.
bool EveryChildEnds(std::chrono::seconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        while (::waitpid(-1, nullptr, WNOHANG) > 0) {
        }
        const std::vector<pid_t> children = ChildrenOfThisProcess();
        if (children.empty())
            return true;
        std::vector<pollfd> ends;
        for (pid_t child : children) {
            const int end = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
            if (end >= 0)
                ends.push_back({end, POLLIN, 0});
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        const int ready = left > 0 ? ::poll(ends.data(), ends.size(), static_cast<int>(left)) : 0;
        for (const pollfd& end : ends)
            ::close(end.fd);
        if (ready == 0) {
            for (std::vector<pid_t> left = children; !left.empty(); left = ChildrenOfThisProcess()) {
                for (pid_t child : left)
                    ::kill(child, SIGKILL);
                while (::waitpid(-1, nullptr, 0) < 0 && errno == EINTR) {
                }
            }
            return false;
        }
    }
}

TEST(WithXvfb, TheServerAndTheFolderGoWithTheLauncherHoweverItEnds)
{
    const struct {
        const char* how;
        int signal;  // 0: the command ends by itself
        int status;  // the launcher's exit status; -1: killed
    } cases[] = {
        {"the command ends", 0, 3},
        {"SIGTERM", SIGTERM, 128 + SIGTERM},
        {"SIGINT", SIGINT, 128 + SIGINT},
        {"SIGHUP", SIGHUP, 128 + SIGHUP},
        {"SIGKILL, as a CTest time-out sends", SIGKILL, -1},
    };
    const fs::path base = fs::temp_directory_path();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        Subreaper subreaper;
        int input[2];
        int output[2];
        ASSERT_EQ(0, ::pipe2(input, O_CLOEXEC));
        ASSERT_EQ(0, ::pipe2(output, O_CLOEXEC));
        const pid_t launcher = ::fork();
        ASSERT_GE(launcher, 0);
        if (launcher == 0) {
            for (int number : {SIGTERM, SIGINT, SIGHUP})
                ::signal(number, SIG_DFL);
            ::dup2(input[0], STDIN_FILENO);
            ::dup2(output[1], STDOUT_FILENO);
            // It tells its display and folder once it made something there,
            // then waits for a line.
            ::execl(SONVIA_WITH_XVFB_PROGRAM, SONVIA_WITH_XVFB_PROGRAM, "640x480x24", "/bin/sh", "-c",
                    "touch \"$TMPDIR/made\" && echo \"$DISPLAY $TMPDIR\" && read line; exit 3",
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(input[0]);
        ::close(output[1]);
        std::string told;
        char buffer[256];
        for (ssize_t got; told.find('\n') == std::string::npos && (got = ::read(output[0], buffer, sizeof buffer)) > 0;)
            told.append(buffer, static_cast<size_t>(got));
        ::close(output[0]);
        const size_t blank = told.find(' ');
        const std::string display = told.substr(0, blank);
        const fs::path folder = blank == std::string::npos ? fs::path() : fs::path(told.substr(blank + 1, told.find('\n') - blank - 1));
        EXPECT_EQ(':', display.empty() ? '\0' : display[0]) << told;
        EXPECT_TRUE(Sonvia::Testing::X11Screen(display).IsOpen()) << display;
        EXPECT_TRUE(fs::exists(folder / "made")) << folder;
        std::error_code unknown;
        EXPECT_TRUE(fs::equivalent(base, folder.parent_path(), unknown)) << folder << ": not a folder of its own in "
                                                                          << base;

        if (c.signal == 0)
            EXPECT_EQ(1, ::write(input[1], "\n", 1));
        else
            ::kill(launcher, c.signal);
        int status = 0;
        ASSERT_EQ(launcher, ::waitpid(launcher, &status, 0));
        ::close(input[1]);
        if (c.status < 0)
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
        else
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.status) << status;
        // The command, the server's keeper and the server, and the folder's
        // watcher: all come back here once orphaned.
        EXPECT_TRUE(EveryChildEnds(std::chrono::seconds(60))) << "something the launcher started stayed";
        EXPECT_FALSE(fs::exists(folder)) << folder;
    }
}

TEST(WithXvfb, KilledAtAnyPointOfItsStartItLeavesNoFolder)
{
    // Where it is held to be killed: the launcher before anything, the
    // folder's watcher before and after it made the folder, the launcher
    // once told the folder's name.
    const struct {
        const char* point;
        bool inWatcher;
    } cases[] = {{"start", false}, {"watcher", true}, {"made", true}, {"told", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.point);
        std::string made = (fs::temp_directory_path() / "with-xvfb-start-XXXXXX").string();
        ASSERT_NE(nullptr, ::mkdtemp(made.data()));
        const fs::path base = fs::path(made) / "temporary";
        const fs::path hold = fs::path(made) / "hold";
        fs::create_directories(base);
        fs::create_directories(hold);
        ASSERT_EQ(0, ::mkfifo((hold / "reached").c_str(), 0600));
        ASSERT_EQ(0, ::mkfifo((hold / "go").c_str(), 0600));
        // Held at both ends here: the held process's opens never wait, its read does.
        const int reached = ::open((hold / "reached").c_str(), O_RDWR | O_CLOEXEC);
        const int go = ::open((hold / "go").c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(reached, 0);
        ASSERT_GE(go, 0);
        {
            Subreaper subreaper;
            const std::string asked = std::string(c.point) + ":" + hold.string();
            const pid_t launcher = ::fork();
            ASSERT_GE(launcher, 0);
            if (launcher == 0) {
                ::setenv("TMPDIR", base.c_str(), 1);
                ::setenv("SONVIA_FOLDER_WATCH_HOLD", asked.c_str(), 1);
                ::execl(SONVIA_WITH_XVFB_PROGRAM, SONVIA_WITH_XVFB_PROGRAM, "640x480x24", "/bin/true",
                        static_cast<char*>(nullptr));
                ::_exit(127);
            }
            pollfd held{reached, POLLIN, 0};
            EXPECT_EQ(1, ::poll(&held, 1, 60000)) << "not held at " << c.point;
            char id[32] = {};
            EXPECT_LT(0, ::read(reached, id, sizeof id - 1));
            EXPECT_EQ(c.inWatcher, std::atol(id) != launcher) << id;
            ::kill(launcher, SIGKILL);
            int status = 0;
            EXPECT_EQ(launcher, ::waitpid(launcher, &status, 0));
            // A held watcher goes on, its binary gone.
            EXPECT_EQ(1, ::write(go, "x", 1));
            EXPECT_TRUE(EveryChildEnds(std::chrono::seconds(60))) << "something the launcher started stayed";
        }
        ::close(reached);
        ::close(go);
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(base))
            left.push_back(entry.path().filename().string());
        EXPECT_EQ(std::vector<std::string>(), left);
        std::error_code ignored;
        fs::remove_all(made, ignored);
    }
}

// A CTest time-out's SIGKILL while the command runs: what the command
// started goes too, in its session or out of it.
TEST(WithXvfb, KilledWhileItsCommandRunsItTakesWhatTheCommandStarted)
{
    Subreaper subreaper;
    int output[2];
    ASSERT_EQ(0, ::pipe2(output, O_CLOEXEC));
    const pid_t launcher = ::fork();
    ASSERT_GE(launcher, 0);
    if (launcher == 0) {
        ::dup2(output[1], STDOUT_FILENO);
        ::execl(SONVIA_WITH_XVFB_PROGRAM, SONVIA_WITH_XVFB_PROGRAM, "640x480x24", "/bin/sh", "-c",
                "sleep infinity </dev/null >/dev/null & setsid sleep infinity </dev/null >/dev/null & "
                "echo started; exec sleep infinity",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(output[1]);
    std::string told;
    char buffer[64];
    for (ssize_t got; told.find('\n') == std::string::npos && (got = ::read(output[0], buffer, sizeof buffer)) > 0;)
        told.append(buffer, static_cast<size_t>(got));
    ::close(output[0]);
    EXPECT_EQ("started\n", told);
    ::kill(launcher, SIGKILL);
    int status = 0;
    ASSERT_EQ(launcher, ::waitpid(launcher, &status, 0));
    EXPECT_TRUE(EveryChildEnds(std::chrono::seconds(60))) << "something the command started stayed";
}

}  // namespace
