/*
 * Decides whether WebKit composites its pages and passes the decision on through an environment
 * variable. NoteLoadedThreads records the threads present at the start, and
 * ProgramThreadsBesidesThis leaves them out later, so that Choose can refuse to touch the
 * environment while threads of the program run. Choose next gives way to a setting that is already
 * there, and otherwise makes a short-lived GL context to learn the renderer's name. The switch is
 * set only when GlRenderer counts that renderer as software.
 */
#include "WebRendering.h"

#include "GlRenderer.h"

#include "services/LogManager.h"

#include "helpers/LogText.h"
#include "helpers/Utf8Text.h"

#include <epoxy/gl.h>
#include <gdk/gdk.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <system_error>

#include <sys/syscall.h>
#include <unistd.h>

namespace Sonvia::UI::Controls {
namespace {

const char* const CompositingSwitch = "WEBKIT_DISABLE_COMPOSITING_MODE";

// The renderer a GL context of the toolkit gets; empty without GL.
std::string RendererName(std::wstring& why)
{
    // A window of 1 x 1 is enough to make a context for; it is never shown.
    GdkWindowAttr attributes{};
    attributes.window_type = GDK_WINDOW_TOPLEVEL;
    attributes.wclass = GDK_INPUT_OUTPUT;
    attributes.width = 1;
    attributes.height = 1;
    GdkWindow* window = gdk_window_new(nullptr, &attributes, 0);
    if (window == nullptr) {
        why = L"no window for a GL context";
        return std::string();
    }
    std::string name;
    GError* error = nullptr;
    // Realizing is tried only once a context exists, so at most one of the two steps fills the
    // error.
    GdkGLContext* context = gdk_window_create_gl_context(window, &error);
    if (context != nullptr && gdk_gl_context_realize(context, &error)) {
        gdk_gl_context_make_current(context);
        // glGetString needs a current context and may answer null; the name then stays empty.
        if (const GLubyte* renderer = glGetString(GL_RENDERER))
            name = reinterpret_cast<const char*>(renderer);
        gdk_gl_context_clear_current();
    }
    if (error != nullptr) {
        why = Helpers::FromUtf8(error->message);
        g_error_free(error);
    }
    // The context is released before the window it was made for.
    if (context != nullptr)
        g_object_unref(context);
    gdk_window_destroy(window);
    return name;
}

// The ids of the threads NoteLoadedThreads found.
std::set<std::string>& LoadedThreads()
{
    static std::set<std::string> ids;
    return ids;
}

// A thread's name as /proc gives it; "" when it cannot be read.
std::string ThreadName(const std::string& path)
{
    std::ifstream in(path);
    std::string name;
    // getline drops the line break that ends the entry in /proc, so two names can be compared
    // directly.
    std::getline(in, name);
    return name;
}

void LogTrace(const std::wstring& text)
{
    Services::LogManager::GetInstance()->LogTrace(text);
}

}  // namespace

void WebRendering::NoteLoadedThreads()
{
    // With an error code, a folder that cannot be opened gives an empty loop instead of an
    // exception.
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error))
        LoadedThreads().insert(task.path().filename().string());
}

// A thread counts only if it passes all three tests. With 100 calling, 101 noted earlier, 102
// bearing the process's name and 103 a name of its own, the answer is 102 alone.
std::vector<long> WebRendering::ProgramThreadsBesidesThis()
{
    const std::string own = ThreadName("/proc/self/comm");
    // The kernel's thread id is what /proc lists; the id of std::thread could not be compared with
    // it.
    const std::string self = std::to_string(static_cast<long>(::syscall(SYS_gettid)));
    std::vector<long> ids;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        const std::string id = task.path().filename().string();
        // A thread that ended since the folder was listed reads as an empty name and so does not
        // match the process's.
        if (id != self && LoadedThreads().count(id) == 0 && ThreadName(task.path().string() + "/comm") == own)
            ids.push_back(std::stol(id));
    }
    return ids;
}

void WebRendering::Choose()
{
    const size_t running = ProgramThreadsBesidesThis().size();
    if (running > 0) {
        Services::LogManager::GetInstance()->LogError(
            L"Web views: the compositor switch was asked for with " + std::to_wstring(running) +
            L" of the program's threads running; the environment is left as it is.");
        return;
    }
    // Only the presence counts: an empty value or "0" also leaves the decision to WebKit.
    if (std::getenv(CompositingSwitch) != nullptr) {
        LogTrace(L"Web views: " + Helpers::FromUtf8(CompositingSwitch) + L" is given; WebKit follows it.");
        return;
    }
    std::wstring why;
    const std::string renderer = RendererName(why);
    if (!Web::GlRenderer::IsSoftware(renderer)) {
        LogTrace(L"Web views: the GL renderer is " + Helpers::LogQuoted(Helpers::FromUtf8(renderer)) +
                 L"; pages are composited.");
        return;
    }
    // WebKit and its web processes read it when they start; none has yet.
    ::setenv(CompositingSwitch, "1", 1);
    // The reason is told only when there is no renderer name; it may be empty if GL failed without
    // an error text.
    const std::wstring found = renderer.empty() ? L"no GL (" + why + L")"
                                                : L"the software GL renderer " +
                                                      Helpers::LogQuoted(Helpers::FromUtf8(renderer));
    LogTrace(L"Web views: " + found + L"; pages are drawn without compositing.");
}

}  // namespace Sonvia::UI::Controls
