/*
 * Keeps a list of the program's live web views and uses it to end their processes when the program
 * stops. Follow adds a view and connects two signals: one takes the view off the list when its
 * widget is destroyed, the other logs the end of its process. EndAll raises a shared flag, asks
 * WebKit to end the process of each listed view and waits through ChildProcesses until none is
 * left or the time is up. List and flag have no lock, so everything here must stay on one thread.
 */
#include "WebProcesses.h"

#include "ChildProcesses.h"

#include "services/LogManager.h"

#include "helpers/LogText.h"
#include "helpers/Utf8Text.h"

#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace Sonvia::UI::Controls {
namespace {

using Clock = std::chrono::steady_clock;

const char* const WebProcessProgram = "WebKitWebProcess";
// What a process ended through WebKit needs to be gone: its threads
// scheduled once more, on a busy machine too.
constexpr auto Grace = std::chrono::milliseconds(2000);

// The views are not owned and no reference is held; Destroyed must take each one out before its
// pointer goes stale.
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
    // Only an end asked for through WebKit's API is passed over; a crash or a memory limit is
    // logged even while ending.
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
    if (state.ending)
        return;
    // Set before the first process is ended, so that ProcessEnded already sees it when a signal
    // comes during the loop.
    state.ending = true;
    const auto started = Clock::now();
    const size_t running = Web::ChildProcesses::Running(WebProcessProgram).size();
    // Runs over a copy, so a handler that changes the list does not upset the iteration.
    for (WebKitWebView* view : std::vector<WebKitWebView*>(state.views))
        webkit_web_view_terminate_web_process(view);
    // A process WebKit is still starting (or keeps without a view) is not
    // ended here: WebKit waits for one it starts to tell it its pid, and
    // aborts the program when it has gone before.
    const std::vector<pid_t> left = Web::ChildProcesses::WaitUntilNoneRuns(WebProcessProgram, Grace);
    auto* log = Services::LogManager::GetInstance();
    // With 3 processes counted before and 1 left, 2 are reported. The comparison also keeps the
    // unsigned difference from wrapping if more run now than before.
    if (running > left.size()) {
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
        log->LogTrace(L"Web views: " + std::to_wstring(running - left.size()) + L" web process(es) ended in " +
                      std::to_wstring(took.count()) + L" ms.");
    }
    if (!left.empty())
        log->LogDebug(L"Web views: " + std::to_wstring(left.size()) +
                      L" web process(es) still ran at the end, starting or without a view; they end by themselves.");
}

}  // namespace Sonvia::UI::Controls
