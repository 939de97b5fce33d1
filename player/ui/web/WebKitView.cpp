#include "WebKitView.h"

#include "services/ConfigurationManagerImpl.h"

#include "helpers/Utf8Text.h"

#include <webkit2/webkit2.h>
#include <wx/webview.h>

#include <memory>

namespace Sonvia::UI::Controls {
namespace {

struct Evaluation {
    WebKitView::Done done;
};

void Finished(GObject* source, GAsyncResult* outcome, gpointer data)
{
    std::unique_ptr<Evaluation> evaluation(static_cast<Evaluation*>(data));
    WebKitView::Result result;
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), outcome, &error);
    if (value != nullptr) {
        result.ok = true;
        result.undefined = jsc_value_is_undefined(value);
        if (!result.undefined && !jsc_value_is_null(value)) {
            gchar* text = jsc_value_to_string(value);
            if (text != nullptr)
                result.text = text;
            g_free(text);
        }
        g_object_unref(value);
    } else if (error != nullptr) {
        result.text = error->message;
        g_error_free(error);
    }
    if (evaluation->done)
        evaluation->done(result);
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
    g_signal_handlers_disconnect_matched(web, static_cast<GSignalMatchType>(G_SIGNAL_MATCH_ID | G_SIGNAL_MATCH_DATA),
                                         create, 0, nullptr, nullptr, view);

    WebKitSettings* settings = webkit_web_view_get_settings(web);
    const gchar* engineAgent = webkit_settings_get_user_agent(settings);
    webkit_settings_set_user_agent(settings, ApplicationUserAgent(engineAgent != nullptr ? engineAgent : "").c_str());

    if (!scrolling) {
        WebKitUserStyleSheet* sheet = webkit_user_style_sheet_new(
            "html, body { overflow: hidden !important; }", WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
            WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
        webkit_user_content_manager_add_style_sheet(webkit_web_view_get_user_content_manager(web), sheet);
        webkit_user_style_sheet_unref(sheet);
    }
}

void WebKitView::Evaluate(wxWebView* view, const std::string& script, const std::string& world, Done done)
{
    WebKitWebView* web = Native(view);
    if (web == nullptr) {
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
