/*
 * Builds the web view of the scene page and ties WebKit's signals to it. The constructor installs
 * the page file, makes the view and, with the player on, injects a script that puts a player entry
 * into the page's plug-in list and creates the shim that carries messages to the program.
 * Navigations pass through MayNavigate, which spends one permission for each load. The toolkit's
 * navigated and loaded events then take the shim's link down and up again, so a link belongs to
 * one loaded page.
 */
#include "MovieWebView.h"

#include "AddressRule.h"
#include "HomeFolder.h"
#include "ScenePageFile.h"
#include "TrustFile.h"
#include "WebCookieStore.h"
#include "WebKitView.h"

#include "core/CoreImp.h"
#include "services/LogManager.h"
#include "services/PathManager.h"

#include <webkit2/webkit2.h>
#include <wx/filefn.h>
#include <wx/sizer.h>
#include <wx/utils.h>
#include <wx/webview.h>
#include <wx/gtk/webview_webkit.h>

namespace Sonvia::UI::Controls {
namespace {

// The movie player check of the scene's control asks the page's plug-in
// list; the scene page's player goes in there in every page of this view.
std::string PlayerScript()
{
    // The list is an array with the item, namedItem and refresh functions a script expects of a
    // plug-in list. The try keeps a page whose navigator refuses the new property from ending in a
    // script error.
    return std::string("(function(){var p={name:'SONVIA Scene',description:'") + MovieWebView::PlayerDescription +
           "',filename:'sonvia-scene',length:0};var l=[p];"
           "l.item=function(i){return l[i]||null;};l.namedItem=function(n){return n===p.name?p:null;};"
           "l.refresh=function(){};"
           "try{Object.defineProperty(navigator,'plugins',{get:function(){return l;},configurable:true});}"
           "catch(e){}})();";
}

// The script's value is its result: with the one entry of PlayerScript that is the entry's
// description, with an empty list it is undefined, which FindMoviePlayer turns into an empty
// string.
const char* const PlayerCheck =
    "for (var i=0; i<navigator.plugins.length; i++){ if (navigator.plugins[i].description.indexOf(\"Flash\") != -1) "
    "{  navigator.plugins[i].description; }}";

void MessageReceived(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data)
{
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    gchar* text = value != nullptr ? jsc_value_to_string(value) : nullptr;
    if (text != nullptr)
        static_cast<MovieWebView*>(data)->FromPage(text);
    g_free(text);
}

// Returning TRUE says the decision has been made here; FALSE leaves it to the next handler and
// WebKit's default. New windows are refused outright and do not touch the permission MayNavigate
// keeps.
gboolean DecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data)
{
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION)
        return FALSE;
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (static_cast<MovieWebView*>(data)->MayNavigate(uri != nullptr ? uri : ""))
        return FALSE;
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

// WebKit takes the page's mouse events for itself; the toolkit never sees them.
gboolean ButtonPressed(GtkWidget*, GdkEventButton* event, gpointer data)
{
    if (event->type == GDK_2BUTTON_PRESS && event->button == 1)
        static_cast<MovieWebView*>(data)->DoubleClicked();
    // FALSE lets WebKit handle the click as well, so the page still gets it.
    return FALSE;
}

}  // namespace

MovieWebView::MovieWebView(wxWindow* parent, MovieLinkShim::PortSource port, bool withPlayer)
    : mWithPlayer(withPlayer), mParent(parent)
{
    if (Services::PathManager* paths = CoreImp::Get().GetPathManager()) {
        if (!Web::ScenePageFile::Install(paths->GetApplicationDataFolder(), paths->GetVisualFolder()))
            Services::LogManager::GetInstance()->LogError(L"The scene page could not be put into the visual folder.");
    }
    mView = wxWebView::New(parent, wxID_ANY, "about:blank", wxPoint(0, 0), parent->GetClientSize(),
                           wxWebViewBackendDefault, 0, "webkitctrl");
    WebKitView::Prepare(mView, false);
    mView->SetEditable(false);
    WebCookieStore::Get().Attach(mView);
    // A parent that already has a sizer keeps it, and the view is not added to it here.
    if (parent->GetSizer() == nullptr) {
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(mView, 1, wxEXPAND);
        parent->SetSizer(sizer);
    }
    g_signal_connect(WebKitView::Native(mView), "decide-policy", G_CALLBACK(&DecidePolicy), this);
    g_signal_connect(WebKitView::Native(mView), "button-press-event", G_CALLBACK(&ButtonPressed), this);
    mView->Bind(wxEVT_WEBVIEW_NAVIGATED, &MovieWebView::OnNavigated, this);
    mView->Bind(wxEVT_WEBVIEW_LOADED, &MovieWebView::OnLoaded, this);
    if (withPlayer) {
        // WebKit's own calls: the toolkit's ones run a nested event loop.
        WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(WebKitView::Native(mView));
        // Injected at the start of the document and into all frames, so the entry is in place
        // before a page's own scripts ask for it.
        WebKitUserScript* script =
            webkit_user_script_new(PlayerScript().c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(content, script);
        webkit_user_script_unref(script);
        // The signal is connected before the handler's name is registered, so that no message can
        // arrive with nobody listening.
        g_signal_connect(content, (std::string("script-message-received::") + MessageHandler).c_str(),
                         G_CALLBACK(&MessageReceived), this);
        webkit_user_content_manager_register_script_message_handler(content, MessageHandler);
        mShim = std::make_unique<MovieLinkShim>(mView, std::move(port));
    }
}

MovieWebView::~MovieWebView()
{
    // The shim goes first, as its end joins the reader thread, which queues calls on the view. The
    // view must still exist here: the handlers taken off below carry this object's pointer and
    // would otherwise be called with it after its end.
    mShim.reset();
    WebKitWebView* web = WebKitView::Native(mView);
    g_signal_handlers_disconnect_by_data(webkit_web_view_get_user_content_manager(web), this);
    g_signal_handlers_disconnect_by_data(web, this);
    mView->Unbind(wxEVT_WEBVIEW_NAVIGATED, &MovieWebView::OnNavigated, this);
    mView->Unbind(wxEVT_WEBVIEW_LOADED, &MovieWebView::OnLoaded, this);
}

std::wstring MovieWebView::FindMoviePlayer()
{
    // The check runs against what the view puts into every page, in a script
    // context of its own and at once: waiting for a page's answer would turn
    // the event loop inside the scene's start (at the program's start, with
    // whatever is pending then, modal questions included).
    JSCContext* context = jsc_context_new();
    std::string setup = "var navigator = { plugins: [] };";
    if (mWithPlayer)
        setup += PlayerScript();
    // The setup's value is of no use, but it is a reference the caller owns and has to release.
    if (JSCValue* done = jsc_context_evaluate(context, setup.c_str(), static_cast<gssize>(setup.size())))
        g_object_unref(done);
    std::wstring found;
    JSCValue* value = jsc_context_evaluate(context, PlayerCheck, -1);
    // An exception or an undefined value both mean that no player was found, and leave the result
    // empty.
    if (value != nullptr && jsc_context_get_exception(context) == nullptr && !jsc_value_is_undefined(value)) {
        gchar* text = jsc_value_to_string(value);
        if (text != nullptr)
            found = wxString::FromUTF8(text).ToStdWstring();
        g_free(text);
    }
    if (value != nullptr)
        g_object_unref(value);
    g_object_unref(context);
    return found;
}

void MovieWebView::TrustFolder(const std::wstring& folder)
{
    const std::string configuration = FindHomeFolder().path;
    if (!Web::TrustFile::Write(configuration, folder))
        Services::LogManager::GetInstance()->LogDebug(L"The movie player's trust file could not be written.");
}

void MovieWebView::LoadPage(const std::wstring& path)
{
    const Web::AddressRule::Request request = Web::AddressRule::ResolveHere(path);
    if (request.valid)
        mView->LoadURL(wxString::FromUTF8(request.url));
}

void MovieWebView::SetBackground(const wxColour& colour)
{
    // WebKit wants each channel from 0 to 1: a red of 51 becomes 0.2.
    const GdkRGBA rgba{colour.Red() / 255.0, colour.Green() / 255.0, colour.Blue() / 255.0, colour.Alpha() / 255.0};
    webkit_web_view_set_background_color(WebKitView::Native(mView), &rgba);
}

bool MovieWebView::MayNavigate(const std::string& uri)
{
    // An empty page shows nothing and loads nothing.
    if (uri == "about:blank")
        return true;
    // A permission is good for one navigation: after AllowNextNavigation the first address passes
    // and clears the flag, and a link followed from that page is refused and counted. An empty
    // page returns earlier and leaves the permission for the load that follows.
    const bool allowed = mLoadAllowed;
    mLoadAllowed = false;
    if (!allowed) {
        ++mRefused;
        // The toolkit took the navigation for started before it reached us.
        if (auto* view = dynamic_cast<wxWebViewWebKit*>(mView))
            view->m_busy = false;
    }
    return allowed;
}

void MovieWebView::OnNavigated(wxWebViewEvent& event)
{
    // The old document is gone by now, so its unsent messages and its connection are dropped
    // before the new page's load ends in OnLoaded.
    if (mShim)
        mShim->PageGone();
    event.Skip();
}

void MovieWebView::OnLoaded(wxWebViewEvent& event)
{
    // The empty page has no functions to call, so the link stays down for it.
    if (mShim && event.GetURL() != "about:blank")
        mShim->PageReady();
    event.Skip();
}

void MovieWebView::DoubleClicked()
{
    // Queued: its handlers may change the window layout, which must not happen
    // inside WebKit's own handling of the click.
    auto* event = new wxCommandEvent(wxEVT_COMMAND_LEFT_DCLICK, mParent->GetId());
    event->SetEventObject(mParent);
    mParent->GetEventHandler()->QueueEvent(event);
}

void MovieWebView::FromPage(const std::string& message)
{
    if (mShim)
        mShim->FromPage(message);
}

}  // namespace Sonvia::UI::Controls
