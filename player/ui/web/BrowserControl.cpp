/*
 * Hosts a web view backend in a panel and turns its callbacks into calls on the site. The backend
 * reports to the control as its sink; navigations, state changes and window requests are packed
 * into event arguments and fired through WebKitEvent. The control's own handler, subscribed by
 * Initialize and removed by Close, sends them on to the ReactTo methods, and a refusal travels
 * back in the cancel flag. Script dialogs skip the event and go straight to the status manager.
 */
#include "BrowserControl.h"

#include "AddressRule.h"
#include "BrowserDialog.h"
#include "BrowserPanelEx.h"
#include "IBrowserSite.h"
#include "PageAddress.h"
#include "PageLinks.h"
#include "WebCookieStore.h"
#include "WebKitBackend.h"
#include "WebKitEventArgs.h"

#include "DesktopBrowser.h"

#include "core/CoreImp.h"
#include "errors/Exception.h"
#include "helpers/LogText.h"
#include "helpers/Utf8Text.h"
#include "services/LogManager.h"
#include "services/PathManager.h"
#include "services/StatusManager.h"

#include <wx/filefn.h>
#include <wx/sizer.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include <exception>

namespace Sonvia::UI::Controls {
namespace {

// Empty until SetBackendFactory fills it; MakeBackend then uses WebKit.
WebViewBackend::Factory& Factory()
{
    static WebViewBackend::Factory factory;
    return factory;
}

std::unique_ptr<WebViewBackend> MakeBackend(wxWindow* parent, bool scrolling)
{
    // Asked once per control, in its constructor, so a replacement factory affects only controls
    // made after it is set.
    if (Factory())
        return Factory()(parent, scrolling);
    return WebKitBackend::Create(parent, scrolling);
}

void LogFailure(const std::wstring& what)
{
    Services::LogManager::GetInstance()->LogError(L"Web view: " + what);
}

// Runs a reaction of the site; what it throws is logged here: the web view
// waits in a WebKit signal, which no exception may cross. False when it threw.
template <class Work>
bool Guarded(Work&& work)
{
    try {
        work();
        return true;
    } catch (const Sonvia::Exception& error) {
        LogFailure(error.GetMessage());
    } catch (const std::exception& error) {
        LogFailure(Helpers::FromUtf8(error.what()));
    }
    return false;
}

bool MayOpenElsewhere(const std::wstring& url)
{
    std::wstring scheme = Services::PathManager::GetScheme(url);
    // Schemes ignore case, so "HTTPS" is lowered to "https" before the comparison. Only the
    // letters A to Z are changed, whatever the locale.
    for (wchar_t& c : scheme) {
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
    }
    return scheme == L"http" || scheme == L"https" || scheme == L"mailto";
}

}  // namespace

int BrowserControl::OnWebKitEventHandler::Invoke(API::IBase* sender, API::IEventArgs* args)
{
    mOwner->OnWebKitEvent(sender, args);
    return 0;
}

BrowserControl::BrowserControl(wxWindow* parent, API::IBrowserSite* site, const std::wstring& startAddress,
                               long flags)
    : wxPanel(parent, wxID_ANY, wxPoint(0, 0), parent->GetClientSize(), wxTAB_TRAVERSAL | wxNO_BORDER),
      mSite(site),
      mHandler(this)
{
    mBackend = MakeBackend(this, (flags & AllowScrolling) != 0);
    // Set before the start address is loaded, so the first load's callbacks already find the
    // control.
    mBackend->SetSink(this);
    // A backend may have no window; it then gets neither a layout nor the cookie store.
    if (wxWindow* view = mBackend->GetWindow()) {
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(view, 1, wxEXPAND);
        SetSizer(sizer);
        WebCookieStore::Get().Attach(view);
    }
    if (!startAddress.empty())
        LoadURL(startAddress);
}

BrowserControl::~BrowserControl()
{
    WebKitEvent.Unsubscribe(&mHandler);
    // The backend is still alive while this body runs, so it must lose its pointer to the control
    // that is going away.
    mBackend->SetSink(nullptr);
}

void BrowserControl::SetBackendFactory(WebViewBackend::Factory factory)
{
    Factory() = std::move(factory);
}

void BrowserControl::Initialize()
{
    WebKitEvent.Subscribe(&mHandler);
}

void BrowserControl::Close()
{
    WebKitEvent.Unsubscribe(&mHandler);
}

// An address that does not resolve to a valid request is dropped without an error, and the current
// page stays.
void BrowserControl::LoadURL(const std::wstring& address)
{
    wxBusyCursor busy;
    const Web::AddressRule::Request request = Web::AddressRule::ResolveHere(address);
    if (request.valid)
        mBackend->Load(request.url);
}

void BrowserControl::RunScript(const std::wstring& script)
{
    if (!script.empty())
        mBackend->RunScript(script);
}

std::wstring BrowserControl::GetCurrentURL()
{
    const std::wstring url = mBackend->GetCurrentURL();
    // While the backend has no address, the one from the latest state or window callback stands
    // in; OnNavigation empties that copy.
    return url.empty() ? mAddressCopy : url;
}

std::wstring BrowserControl::GetPageTitle()
{
    return mBackend->GetTitle();
}

std::wstring BrowserControl::GetCurrentHost()
{
    return Web::PageAddress::Host(GetCurrentURL());
}

std::wstring BrowserControl::GetCurrentFolder()
{
    return Web::PageAddress::Folder(GetCurrentURL());
}

std::wstring BrowserControl::MakeAbsoluteURL(const std::wstring& link, bool unescaped)
{
    return Web::PageAddress::MakeAbsolute(link, GetCurrentURL(), unescaped);
}

void BrowserControl::GetIconURL(std::function<void(const std::wstring&)> done)
{
    // The answer may arrive after the control is destroyed. The weak reference is then null and
    // done is never called, so a caller must not depend on being answered.
    wxWeakRef<BrowserControl> self(this);
    mBackend->ReadHeadLinks([self, done = std::move(done)](std::vector<std::pair<std::wstring, std::wstring>> links) {
        if (self)
            done(Web::PageLinks::IconUrl(links, self->GetCurrentURL()));
    });
}

void BrowserControl::GetLinksByExtension(const std::vector<std::wstring>& extensions,
                                         std::function<void(const std::vector<std::wstring>&)> done)
{
    wxWeakRef<BrowserControl> self(this);
    mBackend->ReadLinks([self, extensions, done = std::move(done)](std::vector<std::wstring> hrefs) {
        if (!self)
            return;
        auto* log = Services::LogManager::GetInstance();
        // The page address is read when the links arrive, not when they were asked for. The trace
        // function passed along logs the lines ByExtension reports.
        done(Web::PageLinks::ByExtension(hrefs, extensions, self->GetCurrentURL(),
                                         [log](const std::wstring& line) { log->LogTrace(line); }));
    });
}

// Tells the site of the end directly instead of through WebKitEvent, so this notice does not
// depend on Initialize.
void BrowserControl::StopLoading()
{
    mBackend->Stop();
    if (mSite != nullptr)
        mSite->OnNavigationEnded(GetPageTitle(), GetCurrentURL());
}

bool BrowserControl::CanGoBack()
{
    return mBackend->CanGoBack();
}

bool BrowserControl::CanGoForward()
{
    return mBackend->CanGoForward();
}

void BrowserControl::GoBack()
{
    mBackend->GoBack();
}

void BrowserControl::GoForward()
{
    mBackend->GoForward();
}

void BrowserControl::Reload()
{
    mBackend->Reload();
}

// ---- notifications ------------------------------------------------------------

void BrowserControl::Raise(WebKitEventArgs& args)
{
    // A navigation whose handling threw is refused, since the site's filter may not have finished.
    // The other kinds have nothing to cancel, so for them the failure is only logged.
    if (!Guarded([&] { WebKitEvent.Fire(&args, true); }) && args.kind == WebKitEventArgs::Kind::Navigation)
        args.cancel = true;
}

// The backend's question whether a load may go on: true unless a handler set cancel or threw.
bool BrowserControl::OnNavigation(int type, const std::wstring& url)
{
    // The copy belongs to the page being left; the next state or window callback brings a new one.
    mAddressCopy.clear();
    WebKitEventArgs args(WebKitEventArgs::Kind::Navigation, type, url);
    Raise(args);
    return !args.cancel;
}

void BrowserControl::OnStateChanged(int state, const std::wstring& url)
{
    mAddressCopy = url;
    WebKitEventArgs args(WebKitEventArgs::Kind::State, state, url);
    Raise(args);
    // State 16 is the one ReactToState reports as completed. The cookie store is refreshed after
    // the site has heard of it.
    if (state == 16)
        WebCookieStore::Get().Refresh();
}

void BrowserControl::OnWindowRequest(int kind, const std::wstring& url, int width, int height)
{
    mAddressCopy = url;
    WebKitEventArgs args(WebKitEventArgs::Kind::Window, kind, url);
    args.width = width;
    args.height = height;
    Raise(args);
}

// Fills in the answer in place. Without a status manager, for a kind other than 1, 2 or 4, or when
// the question throws, the dialog keeps the values it came with.
void BrowserControl::OnScriptDialog(ScriptDialog& dialog)
{
    Services::StatusManager* status = CoreImp::Get().GetStatusManager();
    if (status == nullptr)
        return;
    Guarded([&] {
        if (dialog.kind == 1)
            status->ShowMessage(dialog.message);
        else if (dialog.kind == 2)
            dialog.confirmed = status->AskQuestion(dialog.message) == 1;
        else if (dialog.kind == 4)
            dialog.text = status->AskText(dialog.message);
    });
}

void BrowserControl::OnWebKitEvent(API::IBase*, API::IEventArgs* eventArgs)
{
    auto* args = dynamic_cast<WebKitEventArgs*>(eventArgs);
    // The ReactTo methods use mSite unchecked and rely on this test.
    if (args == nullptr || mSite == nullptr)
        return;
    switch (args->kind) {
    case WebKitEventArgs::Kind::Navigation: ReactToNavigation(*args); break;
    case WebKitEventArgs::Kind::State: ReactToState(*args); break;
    case WebKitEventArgs::Kind::Window: ReactToWindowRequest(*args); break;
    }
}

void BrowserControl::ReactToNavigation(WebKitEventArgs& args)
{
    // The gate judges the navigation type before the site does. Unfiltered loads go on without the
    // site hearing of them here, cancelled ones stop, and only AskSite reaches BeforeNavigate.
    switch (mGate.Decide(args.code)) {
    case Web::NavigationGate::Verdict::Unfiltered:
        return;
    case Web::NavigationGate::Verdict::Cancelled:
        args.cancel = true;
        return;
    case Web::NavigationGate::Verdict::AskSite:
        break;
    }
    // BeforeNavigate may write to its argument, so it gets a copy; a change made there does not
    // alter the address being loaded.
    std::wstring url = args.url;
    if (!mSite->BeforeNavigate(url)) {
        args.cancel = true;
        return;
    }
    mSite->OnLoadStarted();
}

// Translates state codes for the site: 8 is a start, 16 a completed load, 32 a failed one. Other
// codes are passed over.
void BrowserControl::ReactToState(WebKitEventArgs& args)
{
    switch (args.code) {
    case 16:
        mSite->OnLoadCompleted();
        mSite->OnNavigationEnded(GetPageTitle(), args.url);
        break;
    case 32:
        mSite->OnLoadFailed(args.url);
        break;
    case 8:
        // ReactToNavigation calls this too for loads the site allowed, so a site can hear of one
        // load twice and must bear it.
        mSite->OnLoadStarted();
        mSite->OnCanGoBackChanged(CanGoBack());
        mSite->OnCanGoForwardChanged(CanGoForward());
        break;
    default:
        break;
    }
}

void BrowserControl::ReactToWindowRequest(WebKitEventArgs& args)
{
    switch (args.code) {
    case 1:
        mSite->OnCloseRequested();
        break;
    case 2:
        // The address comes from the page, so its scheme decides whether it is handed to the
        // desktop; a "file" address, for example, is only logged.
        if (MayOpenElsewhere(args.url))
            DesktopBrowser::Open(args.url);
        else
            LogFailure(L"a page asked to open " + Helpers::LogQuoted(args.url) +
                       L" elsewhere; only web and mail addresses are opened.");
        break;
    case 4:
        OpenNewWindow(args.url);
        break;
    case 8:
        // Only the size follows the page's request; the position is passed back unchanged.
        SetSize(GetPosition().x, GetPosition().y, args.width, args.height);
        mSite->OnResizeRequested(args.width, args.height);
        break;
    default:
        break;
    }
}

// The dialog starts with an empty address and is then sent to the requested one. The gate is told
// of the new window before it is shown.
void BrowserControl::OpenNewWindow(const std::wstring& url)
{
    auto* dialog = new BrowserDialog(this, std::wstring());
    dialog->GetBrowserPanel()->Navigate(url, true);
    dialog->GetBrowserPanel()->SetResizeAllowed(true);
    mGate.NewWindowOpened();
    dialog->Show();
}

// Needs no control: it reads from the cookie store that the controls share.
std::wstring GetCookieValue(const std::wstring& url, const std::wstring& name)
{
    return WebCookieStore::Get().GetCookieValue(url, name);
}

}  // namespace Sonvia::UI::Controls
