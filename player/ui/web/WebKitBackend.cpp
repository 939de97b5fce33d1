/*
 * Connects a wxWebView, and the WebKit view inside it, to the sink of a BrowserControl. WebKit's
 * signals arrive in the static functions of Signals, which ask or tell the sink and give WebKit
 * its decision; wxWidgets events report committed and loaded pages. Two pieces of state tie this
 * together: mAsked names the first page requested until a page is committed, and mPageGeneration
 * counts commits so that a late script answer can be matched to its page. Load, the commit handler
 * and Stop keep them up to date, and GetCurrentURL, IsStartPage and ReadStrings depend on them.
 */
#include "WebKitBackend.h"

#include "JsonText.h"
#include "NavigationGate.h"
#include "WebKitView.h"

#include "helpers/Utf8Text.h"

#include <webkit2/webkit2.h>
#include <wx/webview.h>
#include <wx/gtk/webview_webkit.h>

namespace Sonvia::UI::Controls {
namespace {

// Collects the href of every element that has one, not just of anchors. getAttribute gives the
// text as the page wrote it, so relative addresses stay relative.
const char* const LinksScript =
    "(function(){var r=[];var a=document.getElementsByTagName('*');"
    "for(var i=0;i<a.length;i++){var h=a[i].getAttribute('href');if(h!==null)r.push(h);}"
    "return JSON.stringify(r);})()";

// Returns one flat list, rel and href by turns. A missing attribute is sent as an empty string,
// because leaving it out would shift all later pairs in ReadHeadLinks.
const char* const HeadLinksScript =
    "(function(){var r=[];var h=document.getElementsByTagName('head')[0];"
    "if(h){var l=h.getElementsByTagName('link');"
    "for(var i=0;i<l.length;i++){r.push(l[i].getAttribute('rel')||'');r.push(l[i].getAttribute('href')||'');}}"
    "return JSON.stringify(r);})()";

int TypeOf(WebKitNavigationType type)
{
    using Gate = Web::NavigationGate;
    switch (type) {
    case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED: return Gate::LinkClicked;
    case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED: return Gate::FormSubmitted;
    case WEBKIT_NAVIGATION_TYPE_BACK_FORWARD: return Gate::BackForward;
    case WEBKIT_NAVIGATION_TYPE_RELOAD: return Gate::Reload;
    case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED: return Gate::FormResubmitted;
    default: return Gate::Other;
    }
}

// The page a new view shows before anything is loaded into it.
constexpr const wchar_t* BlankPage = L"about:blank";

std::wstring Wide(const gchar* text)
{
    return text == nullptr ? std::wstring() : Helpers::FromUtf8(text);
}

// Compares the first 7 characters, the length of "mailto:", without regard to case, so
// "MAILTO:someone" matches too.
bool IsMailLink(const gchar* uri)
{
    return uri != nullptr && g_ascii_strncasecmp(uri, "mailto:", 7) == 0;
}

}  // namespace

// The handlers for WebKit's signals. Each gets the backend as its data pointer. In those that
// return gboolean, TRUE says the matter is settled here and FALSE leaves it to WebKit's default
// handling. The sink may be null at any call, so it is tested before each use.
struct WebKitBackend::Signals {
    static gboolean DecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                 gpointer data)
    {
        auto* self = static_cast<WebKitBackend*>(data);
        if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
            return DecideResponse(self, WEBKIT_RESPONSE_POLICY_DECISION(decision));
        if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
            type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
            return FALSE;
        WebKitNavigationAction* action =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        if (self->mSink == nullptr)
            return FALSE;
        if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
            // WebKit opens no window of its own: the request is refused and the address is passed
            // to the sink, which decides what becomes of it.
            webkit_policy_decision_ignore(decision);
            self->mSink->OnWindowRequest(4, Wide(uri), 0, 0);
            return TRUE;
        }
        const int navigation = TypeOf(webkit_navigation_action_get_navigation_type(action));
        // Any step but DecideNow lets the load go on for the moment. WebKit does not say here
        // which frame it belongs to; DecideResponse learns that later and can still refuse it.
        if (self->mFrames.OnAction(navigation, Wide(uri)) != Web::MainFrameNavigations::Step::DecideNow)
            return FALSE;
        if (!self->mSink->OnNavigation(navigation, Wide(uri))) {
            webkit_policy_decision_ignore(decision);
            self->NavigationRefused();
            return TRUE;
        }
        // Mail links are for the mail program; WebKit cannot show them.
        if (IsMailLink(uri)) {
            webkit_policy_decision_ignore(decision);
            self->NavigationRefused();
            self->mSink->OnWindowRequest(2, Wide(uri), 0, 0);
            return TRUE;
        }
        return FALSE;
    }

    // A load held back until WebKit says whose it is: the page's own is
    // decided now, before anything of it is shown; a frame's goes on.
    static gboolean DecideResponse(WebKitBackend* self, WebKitResponsePolicyDecision* decision)
    {
        const gchar* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(decision));
        const bool mainFrame = webkit_response_policy_decision_is_main_frame_main_resource(decision) != FALSE;
        // OnResponse stands first in the condition so that mFrames hears of the response even when
        // there is no sink.
        if (!self->mFrames.OnResponse(Wide(uri), mainFrame) || self->mSink == nullptr)
            return FALSE;
        // A response decision carries no navigation type, so the sink is told Other whatever
        // started the load.
        if (self->mSink->OnNavigation(Web::NavigationGate::Other, Wide(uri)))
            return FALSE;
        webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
        self->NavigationRefused();
        return TRUE;
    }

    // Returning null tells WebKit that no new view was made. A script that opens a window without
    // an address is not passed on, as there is nothing to load.
    static GtkWidget* Create(WebKitWebView*, WebKitNavigationAction* action, gpointer data)
    {
        auto* self = static_cast<WebKitBackend*>(data);
        const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        if (self->mSink != nullptr && uri != nullptr && *uri != '\0')
            self->mSink->OnWindowRequest(4, Wide(uri), 0, 0);
        return nullptr;
    }

    // Closing is left to the sink; it gets the address of the page that asked, and the view itself
    // is not touched here.
    static void Close(WebKitWebView*, gpointer data)
    {
        auto* self = static_cast<WebKitBackend*>(data);
        if (self->mSink != nullptr)
            self->mSink->OnWindowRequest(1, self->GetCurrentURL(), 0, 0);
    }

    // Runs at each change of the geometry the page asks for. Both sides must be positive: a
    // request of 400 by 0 is dropped, one of 400 by 300 is told.
    static void Geometry(GObject* properties, GParamSpec*, gpointer data)
    {
        auto* self = static_cast<WebKitBackend*>(data);
        GdkRectangle geometry{};
        webkit_window_properties_get_geometry(WEBKIT_WINDOW_PROPERTIES(properties), &geometry);
        if (self->mSink != nullptr && geometry.width > 0 && geometry.height > 0)
            self->mSink->OnWindowRequest(8, self->GetCurrentURL(), geometry.width, geometry.height);
    }

    static gboolean LoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer data)
    {
        auto* self = static_cast<WebKitBackend*>(data);
        // A load the program or the page stopped, or one that became a
        // download, has not failed.
        const bool stopped =
            error != nullptr &&
            (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
             g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE));
        if (!stopped && self->mSink != nullptr)
            self->mSink->OnStateChanged(32, Wide(uri));
        // Handled: WebKit's own handler would show its error text in place
        // of the page the panel has just asked for.
        return TRUE;
    }

    // Puts the page's alert, confirm or prompt to the sink and carries the answer back. The page's
    // script stands still meanwhile, and the fields of dialog are read as soon as OnScriptDialog
    // returns, so the answer has to be complete by then. Without a sink the defaults of
    // ScriptDialog are the answer.
    static gboolean ScriptDialogShown(WebKitWebView*, WebKitScriptDialog* native, gpointer data)
    {
        auto* self = static_cast<WebKitBackend*>(data);
        ScriptDialog dialog;
        switch (webkit_script_dialog_get_dialog_type(native)) {
        case WEBKIT_SCRIPT_DIALOG_ALERT: dialog.kind = 1; break;
        case WEBKIT_SCRIPT_DIALOG_CONFIRM: dialog.kind = 2; break;
        case WEBKIT_SCRIPT_DIALOG_PROMPT:
            dialog.kind = 4;
            dialog.defaultText = Wide(webkit_script_dialog_prompt_get_default_text(native));
            break;
        case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
            // Leaving a page is always confirmed, without asking the sink, so a page cannot hold
            // the user back.
            webkit_script_dialog_confirm_set_confirmed(native, TRUE);
            return TRUE;
        }
        dialog.message = Wide(webkit_script_dialog_get_message(native));
        if (self->mSink != nullptr)
            self->mSink->OnScriptDialog(dialog);
        if (dialog.kind == 2)
            webkit_script_dialog_confirm_set_confirmed(native, dialog.confirmed ? TRUE : FALSE);
        else if (dialog.kind == 4)
            webkit_script_dialog_prompt_set_text(native, Helpers::ToUtf8(dialog.text).c_str());
        return TRUE;
    }
};

WebKitBackend::WebKitBackend(wxWindow* parent, bool scrolling) : mPageGeneration(std::make_shared<unsigned>(0))
{
    // An empty start leaves no entry in the page history: a page loaded
    // next is the first, and may close its window.
    mView = wxWebView::New(parent, WindowId, wxString(), wxPoint(0, 0), parent->GetClientSize(),
                           wxWebViewBackendDefault, 0, "webkitctrl");
    WebKitView::Prepare(mView, scrolling);
    WebKitWebView* web = WebKitView::Native(mView);
    // All these handlers are connected with this as their data, which is also the key the
    // destructor disconnects them by.
    g_signal_connect(web, "decide-policy", G_CALLBACK(&Signals::DecidePolicy), this);
    g_signal_connect(web, "create", G_CALLBACK(&Signals::Create), this);
    g_signal_connect(web, "close", G_CALLBACK(&Signals::Close), this);
    g_signal_connect(web, "load-failed", G_CALLBACK(&Signals::LoadFailed), this);
    g_signal_connect(web, "script-dialog", G_CALLBACK(&Signals::ScriptDialogShown), this);
    g_signal_connect(webkit_web_view_get_window_properties(web), "notify::geometry", G_CALLBACK(&Signals::Geometry),
                     this);

    // The view starts on a blank page of its own, which WebKit may commit
    // after the first page the program asked for is on its way: that page is
    // no page anyone moved on to, so it is neither told nor named.
    mView->Bind(wxEVT_WEBVIEW_NAVIGATED, [this](wxWebViewEvent& event) {
        if (IsStartPage(event.GetURL()))
            return;
        // From the first commit on, the view's own address is the right one and about:blank counts
        // as a page like any other. The count goes up before the sink is told, so that a page read
        // the sink starts from OnStateChanged belongs to the new page and is not dropped.
        mAsked.clear();
        ++*mPageGeneration;
        if (mSink != nullptr)
            mSink->OnStateChanged(8, event.GetURL().ToStdWstring());
    });
    mView->Bind(wxEVT_WEBVIEW_LOADED, [this](wxWebViewEvent& event) {
        if (IsStartPage(event.GetURL()))
            return;
        if (mSink != nullptr)
            mSink->OnStateChanged(16, event.GetURL().ToStdWstring());
    });
    mView->Bind(wxEVT_WEBVIEW_NEWWINDOW, [this](wxWebViewEvent& event) {
        if (mSink != nullptr)
            mSink->OnWindowRequest(4, event.GetURL().ToStdWstring(), 0, 0);
    });
}

WebKitBackend::~WebKitBackend()
{
    mSink = nullptr;
    if (WebKitWebView* web = WebKitView::Native(mView)) {
        // The window properties are an object of their own with their own handler, so
        // disconnecting from the view alone would leave the geometry handler with a dangling
        // pointer.
        g_signal_handlers_disconnect_by_data(webkit_web_view_get_window_properties(web), this);
        g_signal_handlers_disconnect_by_data(web, this);
    }
}

// Follows each main-frame navigation that was ignored, so that the view does not stay marked busy
// for a load that will not happen.
void WebKitBackend::NavigationRefused()
{
    // The toolkit took the navigation for started before it reached us.
    if (auto* view = dynamic_cast<wxWebViewWebKit*>(mView))
        view->m_busy = false;
}

std::unique_ptr<WebViewBackend> WebKitBackend::Create(wxWindow* parent, bool scrolling)
{
    return std::make_unique<WebKitBackend>(parent, scrolling);
}

wxWindow* WebKitBackend::GetWindow()
{
    return mView;
}

void WebKitBackend::Load(const std::string& url)
{
    // mFrames is told before LoadURL, so that the load is on record when WebKit asks about it.
    mFrames.OnProgramLoad(Helpers::FromUtf8(url));
    // Needed only until the first commit. Load of page A, then of page B, with nothing shown yet,
    // leaves B in mAsked; once a page has been committed the count is above 0 and mAsked stays
    // empty.
    if (*mPageGeneration == 0)
        mAsked = Helpers::FromUtf8(url);
    mView->LoadURL(wxString::FromUTF8(url));
}

// True for about:blank while another page is still awaited. If the program asked for about:blank
// itself, that page is a real one and is told as usual.
bool WebKitBackend::IsStartPage(const wxString& url) const
{
    return !mAsked.empty() && mAsked != BlankPage && url == BlankPage;
}

void WebKitBackend::RunScript(const std::wstring& script)
{
    WebKitView::Evaluate(mView, Helpers::ToUtf8(script), std::string(), WebKitView::Done());
}

// Runs a script that returns a JSON array of strings and passes them to done. The answer comes
// later, so the page count is noted now: asked at 3 and answered at 4, it belongs to a page that
// has gone. The callback holds a weak pointer and no this, so an answer after the backend's end is
// dropped as well. In these cases, and when the script fails or its text does not parse, done is
// not called at all, so callers must not wait for it.
void WebKitBackend::ReadStrings(const char* script, std::function<void(std::vector<std::wstring>)> done)
{
    const unsigned generation = *mPageGeneration;
    std::weak_ptr<unsigned> current = mPageGeneration;
    WebKitView::Evaluate(mView, script, ReaderWorld,
                         [generation, current, done = std::move(done)](const WebKitView::Result& result) {
                             const auto alive = current.lock();
                             if (!alive || *alive != generation || !result.ok)
                                 return;
                             if (auto strings = Web::JsonText::ParseStrings(result.text))
                                 done(std::move(*strings));
                         });
}

void WebKitBackend::ReadLinks(std::function<void(std::vector<std::wstring>)> done)
{
    ReadStrings(LinksScript, std::move(done));
}

void WebKitBackend::ReadHeadLinks(std::function<void(std::vector<std::pair<std::wstring, std::wstring>>)> done)
{
    ReadStrings(HeadLinksScript, [done = std::move(done)](std::vector<std::wstring> flat) {
        std::vector<std::pair<std::wstring, std::wstring>> pairs;
        // Puts the flat list back into pairs: four strings give two. The bound i + 1 leaves out a
        // last string without a partner instead of reading past the end.
        for (size_t i = 0; i + 1 < flat.size(); i += 2)
            pairs.emplace_back(std::move(flat[i]), std::move(flat[i + 1]));
        done(std::move(pairs));
    });
}

// While the first page is on its way the view has no address or just its blank one, so the
// requested address is given instead. After the first commit, or after Stop, the view's own answer
// is used.
std::wstring WebKitBackend::GetCurrentURL()
{
    const wxString shown = mView->GetCurrentURL();
    if (!mAsked.empty() && (shown.empty() || IsStartPage(shown)))
        return mAsked;
    return shown.ToStdWstring();
}

std::wstring WebKitBackend::GetTitle()
{
    return mView->GetCurrentTitle().ToStdWstring();
}

bool WebKitBackend::CanGoBack()
{
    return mView->CanGoBack();
}

bool WebKitBackend::CanGoForward()
{
    return mView->CanGoForward();
}

void WebKitBackend::GoBack()
{
    mView->GoBack();
}

void WebKitBackend::GoForward()
{
    mView->GoForward();
}

void WebKitBackend::Reload()
{
    mView->Reload();
}

// With mAsked empty, GetCurrentURL no longer names the page that was given up, and a blank page
// committed after this is told to the sink.
void WebKitBackend::Stop()
{
    // A first page stopped before it was shown leaves the view blank.
    mAsked.clear();
    mView->Stop();
}

}  // namespace Sonvia::UI::Controls
