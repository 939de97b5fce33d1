#include "WebProcesses.h"

#include "ChildProcesses.h"

#include "services/LogManager.h"

#include "helpers/LogText.h"
#include "helpers/Utf8Text.h"

#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <string>
#include <vector>

namespace Sonvia::UI::Controls {
namespace {

using Clock = std::chrono::steady_clock;

const char* const WebProcessProgram = "WebKitWebProcess";
// What a process ended through WebKit needs to be gone (its threads
// scheduled once more on a busy machine); a web process still there
// afterwards did not come from a view and is ended by this program.
constexpr auto EndedGrace = std::chrono::milliseconds(1500);
constexpr auto KilledGrace = std::chrono::milliseconds(1500);

struct Followed {
    std::vector<WebKitWebView*> views;
    bool ending = false;
};

Followed& State()
{
    static Followed state;
    return state;
}

void ProcessEnded(WebKitWebView* web, WebKitWebProcessTerminationReason reason, gpointer)
{
    if (State().ending && reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API)
        return;
    const char* why = reason == WEBKIT_WEB_PROCESS_CRASHED                 ? "crashed"
                      : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "went over its memory limit"
                                                                           : "was ended by the program";
    const gchar* uri = webkit_web_view_get_uri(web);
    const std::wstring page = Helpers::FromUtf8(uri != nullptr ? uri : "");
    Services::LogManager::GetInstance()->LogError(L"Web view: the process of the page " + Helpers::LogQuoted(page) +
                                                  L" " + Helpers::FromUtf8(why) + L".");
}

void Destroyed(GtkWidget* widget, gpointer)
{
    auto& views = State().views;
    views.erase(std::remove(views.begin(), views.end(), WEBKIT_WEB_VIEW(widget)), views.end());
}

}  // namespace

void WebProcesses::Follow(WebKitWebView* view)
{
    if (view == nullptr)
        return;
    State().views.push_back(view);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(&ProcessEnded), nullptr);
    g_signal_connect(view, "destroy", G_CALLBACK(&Destroyed), nullptr);
}

void WebProcesses::EndAll()
{
    Followed& state = State();
    state.ending = true;
    const auto started = Clock::now();
    const size_t running = Web::ChildProcesses::Running(WebProcessProgram).size();
    for (WebKitWebView* view : std::vector<WebKitWebView*>(state.views))
        webkit_web_view_terminate_web_process(view);
    std::vector<pid_t> left = Web::ChildProcesses::WaitUntilNoneRuns(WebProcessProgram, EndedGrace);
    if (left.empty()) {
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
        if (running != 0)
            Services::LogManager::GetInstance()->LogTrace(L"Web views: " + std::to_wstring(running) +
                                                          L" web process(es) ended in " +
                                                          std::to_wstring(took.count()) + L" ms.");
        return;
    }
    Services::LogManager::GetInstance()->LogError(L"Web views: " + std::to_wstring(left.size()) +
                                                  L" web process(es) still ran at the end; ended.");
    for (pid_t pid : left)
        ::kill(pid, SIGKILL);
    left = Web::ChildProcesses::WaitUntilNoneRuns(WebProcessProgram, KilledGrace);
    if (!left.empty())
        Services::LogManager::GetInstance()->LogError(L"Web views: " + std::to_wstring(left.size()) +
                                                      L" web process(es) did not end in time.");
}

}  // namespace Sonvia::UI::Controls
