// scripts/check-tests.sh on small fake build trees: every failing entry is
// told whatever its name holds, with a command that repeats it alone under
// the same conditions; CTest's own failure fails the check; the logs go into
// a new folder and nothing of the user's is removed; the runs work in a
// folder of their own inside TMPDIR that every user reaches; what a run
// left (a process that dropped the run's mark and left its session, files
// in its folders) is told and ended; a build folder of any name leaves no
// binary unrun; a shuffled binary runs where and with what CTest runs its
// entries; what is given as a number is one; and however it ends, its load,
// its runs and its folder end with it.
#include "ScriptTestSupport.h"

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
#include <map>
#include <memory>
#include <poll.h>
#include <sched.h>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

using scripttest::Read;

// The test's own folders, reachable by every user as the temporary folder
// they stand for.
struct TemporaryFolder : scripttest::TemporaryFolder {
    TemporaryFolder() : scripttest::TemporaryFolder("check-tests-test", 0755) {}
};

void Write(const fs::path& file, const std::string& text)
{
    std::ofstream(file, std::ios::binary) << text;
}

// A shell word that stays what it is inside single quotes.
std::string Quoted(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// A process started with its output (and errors) in a file and TMPDIR set
// (and the variables `more` sets, NAME=VALUE, or leaves out, NAME), in the
// given working folder (or this process's).
class Started {
public:
    Started(const std::vector<std::string>& command, const fs::path& output, const fs::path& temporary,
            const fs::path& workingFolder = fs::path(), const std::vector<std::string>& more = {})
        : mOutput(output)
    {
        std::vector<std::string> environment;
        const auto nameOf = [](const std::string& variable) { return variable.substr(0, variable.find('=')); };
        for (char** entry = environ; *entry != nullptr; ++entry) {
            bool replaced = nameOf(*entry) == "TMPDIR";
            for (const std::string& given : more)
                replaced = replaced || nameOf(given) == nameOf(*entry);
            if (!replaced)
                environment.emplace_back(*entry);
        }
        environment.push_back("TMPDIR=" + temporary.string());
        for (const std::string& given : more) {
            if (given.find('=') != std::string::npos)
                environment.push_back(given);
        }
        std::vector<char*> arguments;
        for (const std::string& argument : command)
            arguments.push_back(const_cast<char*>(argument.c_str()));
        arguments.push_back(nullptr);
        std::vector<char*> variables;
        for (const std::string& variable : environment)
            variables.push_back(const_cast<char*>(variable.c_str()));
        variables.push_back(nullptr);
        mPid = ::fork();
        if (mPid == 0) {
            const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int nothing = ::open("/dev/null", O_RDONLY);
            if (out < 0 || nothing < 0 || (!workingFolder.empty() && ::chdir(workingFolder.c_str()) != 0))
                ::_exit(126);
            ::dup2(nothing, STDIN_FILENO);
            ::dup2(out, STDOUT_FILENO);
            ::dup2(out, STDERR_FILENO);
            ::execve(arguments[0], arguments.data(), variables.data());
            ::_exit(127);
        }
    }
    ~Started() { Finish(); }
    Started(const Started&) = delete;
    Started& operator=(const Started&) = delete;

    // Waits for it; its exit status, or -1.
    int Finish()
    {
        if (mPid > 0) {
            int status = 0;
            while (::waitpid(mPid, &status, 0) < 0 && errno == EINTR) {
            }
            mStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            mPid = -1;
        }
        return mStatus;
    }
    std::string Output() const { return Read(mOutput); }
    void Kill(int signal) const
    {
        if (mPid > 0)
            ::kill(mPid, signal);
    }

private:
    fs::path mOutput;
    pid_t mPid = -1;
    int mStatus = -1;
};

struct Entry {
    std::string name;
    std::string shell;  // what the fake test binary does for this entry
};

// A build tree (in `folder`, named `name`) with one fake GoogleTest binary
// whose CTest entries are registered as gtest_discover_tests registers them;
// run whole (shuffled), the binary does `whole`. `more` is added to the
// end of the tree's CTest file as it is.
fs::path FakeTree(const fs::path& folder, const std::vector<Entry>& entries, const std::string& whole = "exit 0",
                  const std::string& name = "tree", const std::string& more = "")
{
    const fs::path tree = folder / name;
    fs::create_directories(tree);
    const fs::path binary = tree / "fake_tests";
    std::string script = "#!/bin/sh\ncase \"$1\" in\n";
    std::string ctest;
    for (size_t i = 0; i < entries.size(); ++i) {
        script += "--gtest_filter=Entry" + std::to_string(i) + ")\n" + entries[i].shell + "\n;;\n";
        ctest += "add_test([==[" + entries[i].name + "]==] [==[" + binary.string() + "]==] \"--gtest_filter=Entry" +
                 std::to_string(i) + "\" \"--gtest_also_run_disabled_tests\")\n";
    }
    script += "*)\n" + whole + "\n;;\nesac\n";
    Write(binary, script);
    fs::permissions(binary, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    Write(tree / "CTestTestfile.cmake", ctest + more);
    return tree;
}

std::vector<std::string> Script(const std::vector<std::string>& options)
{
    std::vector<std::string> command{"/bin/bash", SONVIA_CHECK_TESTS_SCRIPT};
    command.insert(command.end(), options.begin(), options.end());
    return command;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The command printed under the failure's line that starts so, or "".
std::string RepeatCommandOf(const std::string& output, const std::string& failure)
{
    const std::vector<std::string> lines = Lines(output);
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i].rfind("  " + failure, 0) == 0)
            return lines[i + 1].substr(lines[i + 1].find_first_not_of(' '));
    }
    return std::string();
}

// What the script says of its run's conditions, without the logs' folder.
std::string ConditionsOf(const std::string& output)
{
    std::string first;
    for (const std::string& line : Lines(output)) {
        if (line.rfind("check-tests: build ", 0) == 0)
            first = line;
    }
    const size_t logs = first.find(", logs ");
    const size_t nice = first.find(", nice ");
    return logs == std::string::npos || nice == std::string::npos ? first : first.substr(0, logs) + first.substr(nice);
}

std::string CTestLogOf(const std::string& output)
{
    const size_t at = output.find("(log: ");
    const size_t end = output.find(")\n", at);
    return at == std::string::npos || end == std::string::npos ? std::string() : Read(output.substr(at + 6, end - at - 6));
}

TEST(CheckTestsScript, EveryFailingEntryIsToldWithACommandThatRepeatsItAloneAsItRan)
{
    TemporaryFolder folder;
    const std::vector<std::string> failing = {
        "Suite/Param.Test/bass 6 dB",
        "Values/Suite.Test/0  # GetParam() = (\"a b\", 3)",
        "it's \"quoted\" $HOME `id` \\ back",
        "regex .*+?[a](b){2}^|$ #",
        "na\xc3\xafve \xe9\x9f\xb3 entry",
    };
    // What a name's regex left unescaped or unanchored would also run.
    const std::vector<std::string> passing = {"Values/Suite.Test/0", "regex XXXX[a](b){2}^|$ # too", "a b"};
    std::vector<Entry> entries;
    for (const std::string& name : failing)
        entries.push_back({name, "exit 1"});
    for (const std::string& name : passing)
        entries.push_back({name, "exit 0"});
    const fs::path tree = FakeTree(folder.Path(), entries,
                                   "echo '[ RUN      ] Values/Suite.Shuffled/1'\n"
                                   "echo '[  FAILED  ] Values/Suite.Shuffled/1, where GetParam() = 2 (0 ms)'\n"
                                   "exit 1");

    Started run(Script({"-b", tree.string(), "-o", (folder.Path() / "logs").string(), "--no-load", "--no-nice",
                        "-n", "2", "-j", "4", "-g", "0", "-s", "77"}),
                folder.Path() / "run.txt", folder.Path());
    ASSERT_EQ(1, run.Finish()) << run.Output();
    const std::string output = run.Output();
    EXPECT_EQ(std::string::npos, output.find("All passed")) << output;
    for (const std::string& name : passing)
        EXPECT_EQ(std::string::npos, output.find("  ctest " + name + " (")) << output;

    std::map<std::string, std::string> repeats;
    for (const std::string& name : failing)
        repeats["ctest " + name + " (Failed)"] = "";
    repeats["shuffled fake_tests, seed 77 (exit 1; failed: Values/Suite.Shuffled/1; log "] = "";
    std::vector<std::unique_ptr<Started>> again;
    for (auto& [failure, command] : repeats) {
        command = RepeatCommandOf(output, failure);
        ASSERT_FALSE(command.empty()) << "not told: " << failure << "\n" << output;
        again.push_back(std::make_unique<Started>(std::vector<std::string>{"/bin/bash", "-c", command},
                                                  folder.Path() / ("again" + std::to_string(again.size())),
                                                  folder.Path()));
    }
    size_t next = 0;
    for (const auto& [failure, command] : repeats) {
        SCOPED_TRACE(failure + "\n" + command);
        Started& repeat = *again[next++];
        EXPECT_EQ(1, repeat.Finish());
        const std::string told = repeat.Output();
        EXPECT_EQ(ConditionsOf(output), ConditionsOf(told));
        if (failure.rfind("ctest ", 0) == 0) {
            EXPECT_NE(std::string::npos, told.find("\n  " + failure + "\n")) << told;
            EXPECT_NE(std::string::npos, CTestLogOf(told).find("tests failed out of 1\n")) << CTestLogOf(told);
            EXPECT_EQ(std::string::npos, told.find("shuffled")) << told;
        } else {
            EXPECT_NE(std::string::npos, told.find("\n  shuffled fake_tests, seed 77 (exit 1")) << told;
            EXPECT_EQ(std::string::npos, told.find("  ctest ")) << told;
        }
    }
}

TEST(CheckTestsScript, CTestsOwnFailureFailsTheCheck)
{
    const struct {
        const char* what;
        const char* ctestFile;
        std::vector<std::string> options;
    } cases[] = {
        {"a tree CTest cannot read", "add_test(broken \"/bin/true\"\n", {}},
        {"a tree without entries", "", {}},
        {"a selection of no entry", "add_test(present \"/bin/true\")\n", {"-R", "^absent$"}},
    };
    // Side by side: each on a tree of its own.
    std::vector<std::unique_ptr<TemporaryFolder>> folders;
    std::vector<std::unique_ptr<Started>> runs;
    for (const auto& c : cases) {
        folders.push_back(std::make_unique<TemporaryFolder>());
        const fs::path& folder = folders.back()->Path();
        fs::create_directories(folder / "tree");
        Write(folder / "tree" / "CTestTestfile.cmake", c.ctestFile);
        std::vector<std::string> options{"-b", (folder / "tree").string(), "--no-load", "--no-nice", "-g", "0"};
        options.insert(options.end(), c.options.begin(), c.options.end());
        runs.push_back(std::make_unique<Started>(Script(options), folder / "run.txt", folder));
    }
    for (size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(1, runs[i]->Finish());
        const std::string output = runs[i]->Output();
        EXPECT_NE(std::string::npos, output.find("  ctest ended with status ")) << output;
        EXPECT_EQ(std::string::npos, output.find("All passed")) << output;
    }
}

TEST(CheckTestsScript, LogsGoIntoANewFolderTheRunsWorkInAFolderEveryUserReachesAndNothingElseIsRemoved)
{
    TemporaryFolder folder;
    const fs::path temporary = folder.Path() / "temporary";
    fs::create_directories(temporary);
    const fs::path seen = folder.Path() / "seen";
    // As root, the test that becomes the user nobody meets it at a socket in TMPDIR.
    const fs::path tree = FakeTree(
        folder.Path(), {{"where", "echo \"$TMPDIR\" > " + Quoted(seen.string())},
                        {"another user",
                         "[ \"$(id -u)\" != 0 ] || setpriv --reuid=65534 --regid=65534 --clear-groups "
                         "sh -c 'mkdir \"$TMPDIR/x\" && rmdir \"$TMPDIR/x\"'"}});
    const fs::path logs = folder.Path() / "my results";
    fs::create_directories(logs / "kept folder");
    Write(logs / "kept file", "mine");

    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        Started check(Script({"-b", tree.string(), "-o", logs.string(), "--no-load", "--no-nice", "--no-shuffle", "-g", "0"}),
                      folder.Path() / "run.txt", temporary);
        EXPECT_EQ(0, check.Finish()) << check.Output();
        EXPECT_NE(std::string::npos, check.Output().find("All passed; nothing was left.")) << check.Output();
        EXPECT_EQ("mine", Read(logs / "kept file"));
        EXPECT_TRUE(fs::is_directory(logs / "kept folder"));
        size_t runs = 0;
        for (const auto& entry : fs::directory_iterator(logs))
            runs += fs::exists(entry.path() / "ctest.log") ? 1 : 0;
        EXPECT_EQ(static_cast<size_t>(run), runs);
        const std::string where = Read(seen);
        EXPECT_EQ(0u, where.rfind(temporary.string() + "/", 0)) << where;
        EXPECT_TRUE(fs::is_empty(temporary)) << "the run's folder stayed";
    }
}

TEST(CheckTestsScript, WhatARunLeftIsToldAndEnded)
{
    TemporaryFolder folder;
    const fs::path pidFile = folder.Path() / "pid";
    // A process that drops the run's mark, leaves its session and its
    // parent: it comes back to the run only as an orphan. The entry ends
    // once it has become the sleep (env and setsid exec into it), so the
    // script finds it under that name however late it comes to run.
    const fs::path tree = FakeTree(
        folder.Path(), {{"leaves a process",
                         "(env -u SONVIA_CHECK_RUN setsid sleep infinity </dev/null >/dev/null 2>&1 & p=$!; "
                         "until [ \"$(cat /proc/$p/comm 2>/dev/null)\" = sleep ]; do kill -0 $p || break; done; "
                         "echo $p > " +
                             Quoted(pidFile.string()) + ")"},
                        {"leaves a file", "touch \"$TMPDIR/left behind\" \"$XDG_RUNTIME_DIR/socket\""}},
        "touch \"$TMPDIR/left by the binary\"");
    Started run(Script({"-b", tree.string(), "--no-load", "--no-nice", "-n", "1", "-g", "0", "-s", "5"}), folder.Path() / "run.txt",
                folder.Path());
    EXPECT_EQ(1, run.Finish());
    const std::string output = run.Output();
    const pid_t left = static_cast<pid_t>(std::atoi(Read(pidFile).c_str()));
    ASSERT_GT(left, 0);
    const bool gone = ::kill(left, 0) != 0 && errno == ESRCH;
    if (!gone)
        ::kill(left, SIGKILL);
    EXPECT_TRUE(gone) << "the process left running was not ended";
    EXPECT_NE(std::string::npos,
              output.find("Left running (now ended by this check):\n  after the CTest entries:\n    " +
                          std::to_string(left) + " sleep infinity\n"))
        << output;
    EXPECT_NE(std::string::npos, output.find("\n  r/socket\n  t/left behind\n  t/left by the binary\n")) << output;
    EXPECT_EQ(std::string::npos, output.find("Failed")) << output;
}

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
        char state = 0;
        long parent = 0;
        if (end != std::string::npos && std::sscanf(text.c_str() + end + 1, " %c %ld", &state, &parent) == 2 &&
            parent == ::getpid())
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
            // What they started comes back here as each is killed.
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

// A SIGKILL (a time-out's, an impatient user's) in either part leaves
// nothing of the script running: its busy loops, its reapers, CTest and the
// tests, a process a test started that dropped the run's mark and left its
// session too; and its folder in TMPDIR goes. The load counts the
// processors the script may run on, whatever OMP_NUM_THREADS says.
TEST(CheckTestsScript, NothingOfItStaysWhenItIsKilled)
{
    const struct {
        const char* part;
        std::vector<std::string> options;
    } cases[] = {
        {"the CTest entries, with the load", {"-n", "1", "--no-shuffle"}},
        {"the shuffled binaries", {"--no-load", "--no-repeat", "-s", "5"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.part);
        TemporaryFolder folder;
        const fs::path temporary = folder.Path() / "temporary";
        fs::create_directories(temporary);
        const fs::path started = folder.Path() / "started";
        const fs::path go = folder.Path() / "go";
        ASSERT_EQ(0, ::mkfifo(started.c_str(), 0600));
        ASSERT_EQ(0, ::mkfifo(go.c_str(), 0600));
        // Held at both ends here: the test's opens never wait, its read does, for ever.
        const int startedEnd = ::open(started.c_str(), O_RDWR | O_CLOEXEC);
        const int goEnd = ::open(go.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(startedEnd, 0);
        ASSERT_GE(goEnd, 0);
        const std::string held = "(env -u SONVIA_CHECK_RUN setsid sleep infinity </dev/null >/dev/null 2>&1 &); echo started > " +
                                 Quoted(started.string()) + "; read -r line < " + Quoted(go.string());
        const fs::path tree = FakeTree(folder.Path(), {{"held", held}}, held);
        {
            Subreaper subreaper;
            std::vector<std::string> options{"-b", tree.string(), "-o", (folder.Path() / "logs").string(), "--no-nice",
                                             "-g", "0"};
            options.insert(options.end(), c.options.begin(), c.options.end());
            Started run(Script(options), folder.Path() / "run.txt", temporary, fs::path(), {"OMP_NUM_THREADS=1"});
            pollfd ready{startedEnd, POLLIN, 0};
            ASSERT_EQ(1, ::poll(&ready, 1, 120000)) << run.Output();
            if (c.options.front() == "-n") {
                // Its load started before the entries: one per processor it may run on.
                cpu_set_t mine;
                CPU_ZERO(&mine);
                ASSERT_EQ(0, ::sched_getaffinity(0, sizeof mine, &mine));
                EXPECT_NE(std::string::npos, run.Output().find(", load " + std::to_string(CPU_COUNT(&mine)) +
                                                               " busy loops\n"))
                    << run.Output();
            }
            run.Kill(SIGKILL);
            EXPECT_EQ(-1, run.Finish());
            EXPECT_TRUE(EveryChildEnds(std::chrono::seconds(60))) << "something the script started outlived it";
        }
        EXPECT_TRUE(fs::is_empty(temporary)) << "its folder stayed";
        ::close(startedEnd);
        ::close(goEnd);
    }
}

// The shuffled binary runs in the working folder and the environment CTest
// gives its entries: ENVIRONMENT, then each ENVIRONMENT_MODIFICATION.
TEST(CheckTestsScript, AShuffledBinaryRunsWhereAndWithWhatCTestRunsItsEntries)
{
    TemporaryFolder folder;
    // The variables before, and what the entry's properties do to them.
    const std::vector<std::string> before = {"A=a", "B=b", "C", "D=d", "E=e", "F=f", "G=g", "H", "I="};
    const std::string properties =
        "ENVIRONMENT [==[A=from-environment]==] ENVIRONMENT_MODIFICATION [==[A=string_append:-more;"
        "B=path_list_prepend:/first;C=path_list_append:/only;D=cmake_list_append:e;E=string_prepend:gone-;"
        "E=reset:;F=unset:;G=unset:;G=string_append:+;H=set:two words;I=cmake_list_prepend:z]==]";
    // Where it runs, and each variable's value or that it is unset.
    const auto tell = [](const fs::path& file) {
        return "exec bash -c " + Quoted("{ pwd; for v in A B C D E F G H I; do "
                                        "if [ -n \"${!v+set}\" ]; then echo \"$v=${!v}\"; else echo \"$v unset\"; fi; "
                                        "done; } > " + Quoted(file.string()));
    };
    const fs::path asCTest = folder.Path() / "ctest";
    const fs::path shuffled = folder.Path() / "shuffled";
    const fs::path tree = FakeTree(folder.Path(), {{"tells", tell(asCTest)}}, tell(shuffled), "tree",
                                   "set_tests_properties([==[tells]==] PROPERTIES " + properties + ")\n");
    Started run(Script({"-b", tree.string(), "-o", (folder.Path() / "logs").string(), "--no-load", "--no-nice", "-n",
                        "1", "-g", "0", "-s", "5"}),
                folder.Path() / "run.txt", folder.Path(), fs::path(), before);
    EXPECT_EQ(0, run.Finish()) << run.Output();
    const std::string expected = Read(asCTest);
    EXPECT_EQ(0u, expected.rfind(tree.string() + "\nA=from-environment-more\nB=/first:b\n", 0)) << expected;
    EXPECT_EQ(expected, Read(shuffled));
}

// A CTest entry whose last argument is the build folder, as the path rule's
// check is registered: the folder's name becomes a runner's name, and
// whatever that name holds, every binary is still run whole and told.
TEST(CheckTestsScript, ABuildFolderOfAnyNameLeavesNoBinaryUnrunAndRunsNothingOfItsName)
{
    const char* const names[] = {
        "my build",
        "build x[$(touch${IFS}injected)] 7",
        "build\nnext line",
    };
    for (const char* name : names) {
        SCOPED_TRACE(name);
        TemporaryFolder folder;
        const fs::path tree = FakeTree(
            folder.Path(), {{"passes", "exit 0"}},
            "echo '[ RUN      ] Whole.Test'\n"
            "echo '[  FAILED  ] Whole.Test (0 ms)'\n"
            "exit 1",
            name, "add_test(path_rule \"/bin/sh\" \"-c\" \"exit 0\" [==[" + (folder.Path() / name).string() + "]==])\n");
        const fs::path here = folder.Path() / "here";
        fs::create_directories(here);
        Started run(Script({"-b", tree.string(), "-o", (folder.Path() / "logs").string(), "--no-load", "--no-nice",
                            "-n", "1", "-g", "0", "-s", "5"}),
                    folder.Path() / "run.txt", folder.Path(), here);
        EXPECT_EQ(1, run.Finish()) << run.Output();
        const std::string output = run.Output();
        EXPECT_EQ(std::string::npos, output.find("All passed")) << output;
        EXPECT_NE(std::string::npos, output.find("\n  shuffled fake_tests, seed 5 (exit 1; failed: Whole.Test; log "))
            << output;
        EXPECT_EQ(std::string::npos, output.find("  ctest ")) << output;
        EXPECT_TRUE(fs::is_empty(here)) << "something of the folder's name was run";
    }
}

// What is given as a number is one: anything else is refused before any run.
TEST(CheckTestsScript, NumbersThatAreNoNumbersAreRefusedBeforeAnyRun)
{
    TemporaryFolder folder;
    const fs::path tree = FakeTree(folder.Path(), {{"passes", "touch ran"}});
    const fs::path here = folder.Path() / "here";
    fs::create_directories(here);
    const std::vector<std::vector<std::string>> cases = {
        {"-n", "x[$(touch${IFS}injected)]"}, {"-r", "x[$(touch${IFS}injected)]"}, {"-j", "0"},
        {"-j", "two"},  {"-t", "-1"}, {"-g", "1.5"}, {"-s", "0"}, {"-s", "100000"}, {"-s", "../up"},
        {"-r", "99999999999999999999"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c[0] + " " + c[1]);
        std::vector<std::string> options{"-b", tree.string(), "-o", (folder.Path() / "logs").string(), "--no-load",
                                         "--no-nice", "-g", "0"};
        options.insert(options.end(), c.begin(), c.end());
        Started run(Script(options), folder.Path() / "run.txt", folder.Path(), here);
        EXPECT_EQ(2, run.Finish()) << run.Output();
        EXPECT_TRUE(fs::is_empty(here)) << run.Output();
        EXPECT_FALSE(fs::exists(folder.Path() / "logs")) << run.Output();
    }
}

}  // namespace
