/*
 * Sets up the native WebKit widget behind a wxWebView and runs scripts in it. Prepare is meant for
 * a new view before its first page: it changes signal handlers, settings and style sheets, hands
 * the view to WebProcesses and ends in RedrawOnExpose. From there the widget's map and unmap
 * signals install and remove an X11 event filter, whose window is remembered on the widget itself.
 * Evaluate stands apart: it passes a heap-allocated callback through WebKit, and Finished takes it
 * back and answers it.
 */
#include "WebKitView.h"

#include "WebProcesses.h"

#include "services/ConfigurationManagerImpl.h"

#include "helpers/Utf8Text.h"

#include <webkit2/webkit2.h>
#include <wx/webview.h>

#include <memory>

#include <gdk/gdkx.h>
#include <X11/Xlib.h>

namespace Sonvia::UI::Controls {
namespace {

// Carries the callback through WebKit's untyped data pointer; Evaluate allocates it and Finished
// frees it.
struct Evaluation {
    WebKitView::Done done;
};

void Finished(GObject* source, GAsyncResult* outcome, gpointer data)
{
    // Takes the ownership back first, so the callback is freed on every way out, after it has been
    // called.
    std::unique_ptr<Evaluation> evaluation(static_cast<Evaluation*>(data));
    WebKitView::Result result;
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), outcome, &error);
    if (value != nullptr) {
        result.ok = true;
        result.undefined = jsc_value_is_undefined(value);
        // A null answer leaves the text empty with ok true and undefined false, just as an empty
        // string does.
        if (!result.undefined && !jsc_value_is_null(value)) {
            gchar* text = jsc_value_to_string(value);
            if (text != nullptr)
                result.text = text;
            g_free(text);
        }
        g_object_unref(value);
    } else if (error != nullptr) {
        // ok stays false, and the text carries the error message instead of an answer.
        result.text = error->message;
        g_error_free(error);
    }
    if (evaluation->done)
        evaluation->done(result);
}

// The top-level window whose exposures a view watches while it is mapped.
const char* const WatchedWindowKey = "sonvia-exposure-window";

// Only looks at the event: each path returns CONTINUE, so GDK still handles the exposure itself.
GdkFilterReturn TopLevelEvent(GdkXEvent* native, GdkEvent*, gpointer data)
{
    const XEvent* event = static_cast<const XEvent*>(native);
    if (event->type != Expose)
        return GDK_FILTER_CONTINUE;
    GtkWidget* view = static_cast<GtkWidget*>(data);
    GtkWidget* top = gtk_widget_get_toplevel(view);
    int x = 0;
    int y = 0;
    // Moves the view's origin into the top level's coordinates to compare it with the exposed
    // area. A view at (0, 100) of 800 x 600 is redrawn for an exposure of 20 x 20 at (50, 650),
    // but not for one at (50, 10).
    if (!gtk_widget_is_drawable(view) || !gtk_widget_translate_coordinates(view, top, 0, 0, &x, &y))
        return GDK_FILTER_CONTINUE;
    const GdkRectangle area{x, y, gtk_widget_get_allocated_width(view), gtk_widget_get_allocated_height(view)};
    const GdkRectangle exposed{event->xexpose.x, event->xexpose.y, event->xexpose.width, event->xexpose.height};
    if (gdk_rectangle_intersect(&area, &exposed, nullptr))
        gtk_widget_queue_draw(view);
    return GDK_FILTER_CONTINUE;
}

// Undoes StartWatching and does nothing when no window is watched, so it may be called at any
// time.
void StopWatching(GtkWidget* view)
{
    auto* window = static_cast<GdkWindow*>(g_object_steal_data(G_OBJECT(view), WatchedWindowKey));
    if (window == nullptr)
        return;
    // GDK finds a filter by function and data together, so both must be the ones StartWatching
    // gave. The reference is dropped only afterwards.
    gdk_window_remove_filter(window, &TopLevelEvent, view);
    g_object_unref(window);
}

void StartWatching(GtkWidget* view)
{
    // A second start without a stop would add the filter twice and lose the reference to the first
    // window.
    StopWatching(view);
    GdkWindow* window = gtk_widget_get_window(gtk_widget_get_toplevel(view));
    if (window == nullptr || !GDK_IS_X11_WINDOW(window))
        return;
    g_object_set_data(G_OBJECT(view), WatchedWindowKey, g_object_ref(window));
    gdk_window_add_filter(window, &TopLevelEvent, view);
}

}  // namespace

WebKitWebView* WebKitView::Native(wxWebView* view)
{
    return view == nullptr ? nullptr : static_cast<WebKitWebView*>(view->GetNativeBackend());
}

std::string WebKitView::ApplicationUserAgent(const std::string& engineAgent)
{
    return engineAgent + " SONVIA " + Helpers::ToUtf8(Services::ConfigurationManagerImpl::ProgramVersion) + "-Mac";
}

void WebKitView::Prepare(wxWebView* view, bool scrolling)
{
    WebKitWebView* web = Native(view);
    if (web == nullptr)
        return;
    const guint create = g_signal_lookup("create", WEBKIT_TYPE_WEB_VIEW);
    // Matches by signal and user data, not by function: handlers of "create" connected with this
    // wxWebView as their data go, others stay.
    g_signal_handlers_disconnect_matched(web, static_cast<GSignalMatchType>(G_SIGNAL_MATCH_ID | G_SIGNAL_MATCH_DATA),
                                         create, 0, nullptr, nullptr, view);
    WebProcesses::Follow(web);

    WebKitSettings* settings = webkit_web_view_get_settings(web);
    const gchar* engineAgent = webkit_settings_get_user_agent(settings);
    webkit_settings_set_user_agent(settings, ApplicationUserAgent(engineAgent != nullptr ? engineAgent : "").c_str());

    if (!scrolling) {
        // An !important rule at user level wins over the page's own styles. Only the top frame
        // gets it, so frames inside the page keep their scroll bars.
        WebKitUserStyleSheet* sheet = webkit_user_style_sheet_new(
            "html, body { overflow: hidden !important; }", WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
            WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
        webkit_user_content_manager_add_style_sheet(webkit_web_view_get_user_content_manager(web), sheet);
        webkit_user_style_sheet_unref(sheet);
    }
    RedrawOnExpose(web);
}

void WebKitView::RedrawOnExpose(WebKitWebView* web)
{
    GtkWidget* view = GTK_WIDGET(web);
    // The top level is looked up anew at each map, so a view that was moved to another window
    // watches the right one.
    g_signal_connect(view, "map", G_CALLBACK(+[](GtkWidget* widget, gpointer) { StartWatching(widget); }), nullptr);
    g_signal_connect(view, "unmap", G_CALLBACK(+[](GtkWidget* widget, gpointer) { StopWatching(widget); }), nullptr);
    // A view that is mapped already sends no map signal now, so its watch has to start here.
    if (gtk_widget_get_mapped(view))
        StartWatching(view);
}

void WebKitView::Evaluate(wxWebView* view, const std::string& script, const std::string& world, Done done)
{
    WebKitWebView* web = Native(view);
    if (web == nullptr) {
        // Without a native view the callback runs before Evaluate returns, with ok false;
        // otherwise it runs later, from Finished.
        if (done)
            done(Result());
        return;
    }
    auto* evaluation = new Evaluation{std::move(done)};
    webkit_web_view_evaluate_javascript(web, script.c_str(), static_cast<gssize>(script.size()),
                                        world.empty() ? nullptr : world.c_str(), nullptr, nullptr, &Finished,
                                        evaluation);
}

}  // namespace Sonvia::UI::Controls
