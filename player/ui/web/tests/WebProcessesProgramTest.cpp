// The real program, started as a user starts it (its environment without the
// tests' switch for WebKit's compositor, so that the program's own choice is
// what runs) and closed with SIGTERM a few seconds after its window while
// the machine is busy: none of its web processes outlives it untold or for
// long, none aborts, and its network process ends by itself. On the private
// X server, whose GL is Mesa's software renderer, the pages are drawn
// without the compositor.
#include "ProgramHome.h"
#include "ProgramProcess.h"
#include "ProgramTestMain.h"
#include "XvfbServer.h"

#include "support/LocalHttpServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Sonvia::Testing::ProgramHome;
using Sonvia::Testing::ProgramProcess;
using Sonvia::Testing::ReadFileText;

const char* const WebProcessProgram = "WebKitWebProcess";
const char* const NetworkProcessProgram = "WebKitNetworkProcess";
// The web views a start shows at once: the scene, the advert place and the
// home page.
constexpr size_t StartViews = 3;
// The service's home page and its advert page: a picture that turns all the
// time (the compositor's work while the page is shown), which asks for
// "drawn" once its first frames are out.
const char* const MovingPage =
    "<html><head><style>"
    "@keyframes turn { from { transform: rotate(0deg); } to { transform: rotate(360deg); } }"
    "div { width: 300px; height: 300px; margin: 40px; background: linear-gradient(45deg, #c33, #33c);"
    " animation: turn 2s linear infinite; }"
    "</style></head><body><div></div><script>"
    "requestAnimationFrame(function() { requestAnimationFrame(function() {"
    " fetch('/sonvia/drawn?' + encodeURIComponent(location.pathname)); }); });"
    "</script></body></html>";
// Closes in one test: each has its own chance to find a page busy.
constexpr int Rounds = 2;

struct Process {
    int pid = 0;
    std::string program;  // the file name of what it runs
    std::string start;    // its start time: a pid used again is another process
};

// "pid (command) state ppid ... starttime ...": the command may hold blanks
// and parentheses; the fields after it, from the state on.
std::vector<std::string> StatFields(int pid)
{
    const std::string stat = ReadFileText("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    std::vector<std::string> fields;
    if (close == std::string::npos)
        return fields;
    std::istringstream in(stat.substr(close + 1));
    for (std::string field; in >> field;)
        fields.push_back(field);
    return fields;
}

std::string StartOf(const std::vector<std::string>& fields)
{
    return fields.size() > 19 ? fields[19] : std::string();
}

// Every process below the root (children, their children, ...).
std::vector<Process> Descendants(int root)
{
    std::map<int, std::vector<int>> children;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const std::vector<std::string> fields = StatFields(std::stoi(name));
        if (fields.size() > 1)
            children[std::stoi(fields[1])].push_back(std::stoi(name));
    }
    std::vector<Process> found;
    std::vector<int> open = {root};
    while (!open.empty()) {
        const int parent = open.back();
        open.pop_back();
        for (int pid : children[parent]) {
            open.push_back(pid);
            Process process;
            process.pid = pid;
            process.program = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", error).filename().string();
            process.start = StartOf(StatFields(pid));
            found.push_back(process);
        }
    }
    return found;
}

// The web engine's processes among them.
std::vector<Process> Engine(const std::vector<Process>& processes)
{
    std::vector<Process> found;
    for (const Process& process : processes) {
        if (process.program == WebProcessProgram || process.program == NetworkProcessProgram)
            found.push_back(process);
    }
    return found;
}

std::vector<Process> Running(const std::vector<Process>& processes, const std::string& program)
{
    std::vector<Process> found;
    for (const Process& process : processes) {
        if (process.program == program)
            found.push_back(process);
    }
    return found;
}

// Still running (not ended, not a zombie, not another process under its pid).
bool Runs(const Process& process)
{
    const std::vector<std::string> fields = StatFields(process.pid);
    return !fields.empty() && fields[0] != "Z" && StartOf(fields) == process.start;
}

// Names of the threads of a process.
std::vector<std::string> ThreadNames(int pid)
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::string name = ReadFileText(task.path() / "comm");
        if (!name.empty() && name.back() == '\n')
            name.pop_back();
        names.push_back(name);
    }
    return names;
}

// How a process that outlived the program ended: this process adopts such
// orphans and reaps them. Waits for each, up to the deadline; "running" for
// one still there then, nothing for one the program reaped itself.
std::map<int, std::string> EndsOf(const std::vector<Process>& processes, int timeoutMilliseconds)
{
    std::map<int, std::string> ends;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    std::vector<Process> waiting = processes;
    while (!waiting.empty()) {
        std::vector<Process> still;
        for (const Process& process : waiting) {
            int status = 0;
            const pid_t reaped = ::waitpid(process.pid, &status, WNOHANG);
            if (reaped == process.pid) {
                ends[process.pid] = WIFSIGNALED(status)
                                        ? "signal " + std::to_string(WTERMSIG(status))
                                        : "exit " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
            } else if (reaped == 0 || Runs(process)) {
                still.push_back(process);
            }
        }
        waiting = std::move(still);
        if (waiting.empty())
            break;
        if (Clock::now() >= deadline) {
            for (const Process& process : waiting)
                ends[process.pid] = "running";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return ends;
}

// Keeps every processor of the machine busy from its making to its end.
class BusyMachine {
public:
    BusyMachine()
    {
        const unsigned count = std::max(2u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < count; ++i)
            mThreads.emplace_back([this] {
                volatile unsigned long spin = 0;
                while (!mStop.load(std::memory_order_relaxed))
                    spin = spin + 1;
            });
    }
    ~BusyMachine() { Stop(); }
    void Stop()
    {
        mStop = true;
        for (std::thread& thread : mThreads) {
            if (thread.joinable())
                thread.join();
        }
    }

private:
    std::atomic<bool> mStop{false};
    std::vector<std::thread> mThreads;
};

std::string Describe(const std::vector<Process>& processes)
{
    std::string text;
    for (const Process& process : processes)
        text += " " + process.program + "[" + std::to_string(process.pid) + "]";
    return text;
}

TEST(WebProcessesProgram, EndWithTheProgramClosedWhileTheMachineIsBusy)
{
    for (int round = 1; round <= Rounds; ++round) {
        SCOPED_TRACE("close " + std::to_string(round));
        ProgramHome home(Sonvia::Testing::ProgramXvfb().Display());
        home.WriteNullOutputOptions();
        home.RemoveEnvironment("WEBKIT_DISABLE_COMPOSITING_MODE");
        sonvia::test::LocalHttpServer server;
        std::mutex lock;
        std::set<std::string> drawn;
        for (const char* page : {"/sonvia/home", "/sonvia/advert"})
            server.route(page, [](const sonvia::test::HttpRequest&, sonvia::test::HttpReply& reply) {
                reply.sendResponse(200, MovingPage, "text/html");
            });
        server.route("/sonvia/drawn", [&](const sonvia::test::HttpRequest& request, sonvia::test::HttpReply& reply) {
            {
                std::lock_guard<std::mutex> hold(lock);
                drawn.insert(request.path);
            }
            reply.sendResponse(200, "", "text/plain");
        });
        home.SetAppSetting("HomeUrl", server.url("/sonvia/home"));
        home.SetAppSetting("AdvertUrl", server.url("/sonvia/advert"));
        ProgramProcess program(SONVIA_PROGRAM, {}, home);
        ASSERT_TRUE(program.Start());
        ProgramProcess::Window window;
        ASSERT_TRUE(program.WaitForWindow("SONVIA", 720, 120000, window)) << program.StandardError();

        BusyMachine busy;
        // Both pages are drawn, each in a web process of its own.
        const auto bothDrawn = [&] {
            std::lock_guard<std::mutex> hold(lock);
            return drawn.size() == 2;
        };
        const auto deadline = Clock::now() + std::chrono::seconds(180);
        const auto programRuns = [&] {
            const std::vector<std::string> fields = StatFields(program.Pid());
            return !fields.empty() && fields[0] != "Z";
        };
        while (!bothDrawn() && programRuns() && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_TRUE(bothDrawn()) << "the pages were not drawn\n" << program.StandardError() << home.ReadLog();
        const std::vector<Process> engine = Engine(Descendants(program.Pid()));
        const std::vector<Process> web = Running(engine, WebProcessProgram);
        ASSERT_GE(web.size(), StartViews) << "web processes:" << Describe(engine);
        // Mesa's software renderer draws with threads of its own.
        for (const Process& process : web) {
            const std::vector<std::string> threads = ThreadNames(process.pid);
            EXPECT_EQ(0, std::count_if(threads.begin(), threads.end(), [](const std::string& name) {
                          return name.find("llvmpipe") != std::string::npos;
                      })) << process.pid << ": the page is composited with the software renderer";
        }

        program.Signal(SIGTERM);
        ASSERT_TRUE(program.WaitForExit(60000)) << "the program did not end after SIGTERM";
        std::vector<Process> leftBehind;
        for (const Process& process : web) {
            if (Runs(process))
                leftBehind.push_back(process);
        }
        busy.Stop();
        // The network process writes the cookies out once the program has
        // gone, and then ends.
        const std::map<int, std::string> ends = EndsOf(engine, 60000);

        EXPECT_TRUE(program.ExitedNormally()) << "signal " << program.TermSignal();
        EXPECT_EQ(0, program.ExitCode()) << program.StandardError();
        // The program ends the views' processes and waits for them; one WebKit
        // was still starting, or keeps without a view, or that was not gone
        // within the program's wait on a busy machine, it leaves to end by
        // itself and says so. Each must then end (checked below).
        if (!leftBehind.empty()) {
            EXPECT_NE(std::string::npos, home.ReadLog().find("still ran at the end"))
                << "running after the program ended, untold:" << Describe(leftBehind) << "\n"
                << home.ReadLog();
        }
        for (const Process& process : engine) {
            const auto end = ends.find(process.pid);
            if (end == ends.end())
                continue;
            // The program ends a web process with SIGKILL; one that ends by
            // itself exits with 0.
            const bool ended = end->second == "exit 0" ||
                               (process.program == WebProcessProgram && end->second == "signal 9");
            EXPECT_TRUE(ended) << process.program << "[" << process.pid << "]: " << end->second;
        }
        EXPECT_EQ(1u, Running(engine, NetworkProcessProgram).size()) << Describe(engine);
        EXPECT_EQ(std::string::npos, program.StandardError().find("didn't exit as expected"))
            << program.StandardError();
        EXPECT_NE(std::string::npos, home.ReadLog().find("pages are drawn without compositing")) << home.ReadLog();
        if (HasFailure())
            return;
    }
}

}  // namespace
