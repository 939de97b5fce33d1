/*
 * Loads pages into a panel's web view according to what is known of the online service, and
 * answers what the web view reports. Navigate decides whether to load, and LoadPage passes the
 * address to LoadByReachability, which loads it or shows a local page and leaves a WaitingLoad
 * behind; OnReachabilityChanged finishes or drops that load later. Navigations the web view
 * announces go through BeforeNavigate to the navigation filter, which reaches the panel and the
 * program's services through FilterHost. Site icons take a separate path, with a request counter
 * that discards late answers. Initialize has to run first, since it makes the web view.
 */
#include "BrowserPanel.h"

#include "helpers/AsciiCase.h"

#include "BrowserControl.h"
#include "INavigationFilterHost.h"
#include "LocalPageAddress.h"
#include "NavigateRule.h"
#include "NavigationFilter.h"
#include "PageAddress.h"
#include "ReachabilityNotice.h"
#include "SiteIcons.h"

#include "FocusedBrowserPanel.h"
#include "OpenDialogs.h"
#include "UIResources.h"
#include "ViewWorker.h"
#include "logic/PictureFileTypes.h"

#include "ManifestNames.h"
#include "OnlineSettings.h"
#include "SkinManager.h"
#include "SyncManager.h"
#include "api/IBrowserTask.h"
#include "api/IMovieVisualizer.h"
#include "core/CoreImp.h"
#include "engine/Engine.h"
#include "errors/Exception.h"
#include "manager/PlaylistManager.h"
#include "services/CommandManager.h"
#include "services/ConfigurationManagerImpl.h"
#include "services/LogManager.h"
#include "services/PathManager.h"
#include "services/StatusManager.h"
#include "services/TaskManager.h"

#include "WebLocation.h"

#include <wx/filedlg.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include <sys/stat.h>

namespace Sonvia::UI::Panels {
namespace {

// Holds the replacement answer for GetServiceState. A function-local static is made on first use,
// so it is ready however early SetReachabilityCheck is called; while it is empty the real answer
// counts.
std::function<Net::ServiceReachability::State()>& ReachabilityCheck()
{
    static std::function<Net::ServiceReachability::State()> check;
    return check;
}

std::wstring LoginUserName()
{
    Services::SyncManager* sync = CoreImp::Get().GetSyncManager();
    return sync != nullptr ? sync->GetLoginUserName() : std::wstring();
}

std::wstring AppSetting(const std::wstring& key)
{
    Services::ConfigurationManagerImpl* configuration = CoreImp::Get().GetConfiguration();
    return configuration != nullptr ? configuration->GetConfiguration().GetSection(L"appSettings")->Get(key)
                                    : std::wstring();
}

// The current Echoverse's "backgroundReferrer".
void SetCurrentBackgroundReferrer(const std::wstring& referrer)
{
    // Without a skin manager or a current manifest the referrer is dropped.
    Services::SkinManager* skins = CoreImp::Get().GetSkinManager();
    if (IO::SkinManifest* manifest = skins != nullptr ? skins->GetCurrentManifest() : nullptr)
        manifest->properties[IO::ManifestNames::BackgroundReferrer] = referrer;
}

}  // namespace

// What the navigation filter reaches: this panel and the program's services.
class BrowserPanel::FilterHost : public Web::INavigationFilterHost {
public:
    // Built on the stack for one BeforeNavigate call, so the panel reference cannot outlive the
    // panel, and nothing that runs later may hold on to this object.
    explicit FilterHost(BrowserPanel& panel) : mPanel(panel) {}

    void TakeFocus() override { mPanel.SetFocus(); }
    void SetBusy(bool busy) override
    {
        // wxWidgets counts these calls: each true needs its own false, or the busy cursor stays.
        if (busy)
            wxBeginBusyCursor();
        else
            wxEndBusyCursor();
    }
    std::wstring Setting(const std::wstring& key) override
    {
        // These two keys are answered by OnlineSettings; any other key is read from the
        // "appSettings" section, which gives an empty text when there is no configuration.
        if (key == Net::OnlineSettings::ServiceHost || key == Net::OnlineSettings::ServiceDomain)
            return Net::OnlineSettings::Get(key);
        return AppSetting(key);
    }
    std::wstring CurrentPageUrl() override { return mPanel.m_browser->GetCurrentURL(); }
    bool AskToRun(const std::wstring& question) override
    {
        Services::StatusManager* status = CoreImp::Get().GetStatusManager();
        // Only the answer 1 is a yes. Without a status manager nobody can be asked, which counts
        // as a no.
        return status != nullptr && status->AskToRun(question) == 1;
    }
    std::wstring ExecuteUrl(const std::wstring& url, int* schemeFlag) override
    {
        Services::CommandManager* commands = CoreImp::Get().GetCommandManager();
        return commands != nullptr ? commands->ExecuteUrl(url, schemeFlag) : std::wstring();
    }
    void ShowHomePage(const std::wstring& address) override
    {
        Services::TaskManager* tasks = CoreImp::Get().GetTaskManager();
        API::ITask* home = tasks != nullptr ? tasks->FindTask(0) : nullptr;
        if (home == nullptr)
            return;
        // The task is shown first and then sent to the address; one that is not a browser task is
        // shown and nothing more.
        tasks->SetTaskVisible(home, true, 0);
        if (auto* browserTask = dynamic_cast<API::IBrowserTask*>(home))
            browserTask->Navigate(address);
    }
    bool IsMediaHost(const std::wstring& host) override { return mPanel.IsMediaHost(host); }
    bool HandleMediaLink(const std::wstring& url) override { return mPanel.HandleMediaLink(url); }
    std::vector<std::wstring> MediaExtensions() override { return mPanel.m_mediaExtensions; }
    std::wstring MakeAbsoluteURL(const std::wstring& link) override
    {
        return mPanel.m_browser->MakeAbsoluteURL(link, false);
    }
    bool IsAltDown() override { return wxGetKeyState(WXK_ALT); }
    std::wstring DownloadVisualFile(const std::wstring& source, bool chosenByUser) override
    {
        Services::SyncManager* sync = CoreImp::Get().GetSyncManager();
        if (sync == nullptr)
            return std::wstring();
        // A source on this computer is accepted only when the user picked it, not when a page's
        // link named it.
        return sync->DownloadVisualFile(source, chosenByUser ? Services::SyncManager::LocalSource::Allowed
                                                             : Services::SyncManager::LocalSource::Refused);
    }
    void FetchVisualFile(const std::wstring& url) override
    {
        Services::SyncManager* sync = CoreImp::Get().GetSyncManager();
        Services::PlaylistManager* playlists = CoreImp::Get().GetPlaylistManager();
        if (sync == nullptr || playlists == nullptr)
            return;
        // For the Echoverse shown now: another one shown or asked for meanwhile does not get it.
        const unsigned shown = playlists->GetEchoversesShown();
        // Both callbacks may run after this host is gone, so they capture just the number or the
        // address and look the managers up again.
        sync->FetchVisualFile(
            url,
            [shown] {
                // If the count was 7 at the request and is 8 by now, another Echoverse has been
                // shown and this gives false.
                Services::PlaylistManager* now = CoreImp::Get().GetPlaylistManager();
                return now != nullptr && now->GetEchoversesShown() == shown;
            },
            [url](const Helpers::FetchedFile& fetched) {
                // A path means the file arrived, and the address becomes the referrer; a failure
                // text is shown to the user; with neither, nothing happens.
                if (!fetched.path.empty()) {
                    SetCurrentBackgroundReferrer(url);
                } else if (!fetched.failure.empty()) {
                    if (Services::StatusManager* status = CoreImp::Get().GetStatusManager())
                        status->ShowMessage(fetched.failure);
                }
            });
    }
    void SetBackgroundReferrer(const std::wstring& referrer) override { SetCurrentBackgroundReferrer(referrer); }
    void SetItemVideo(const std::wstring& url, const std::wstring& referrer, int notVideoSite) override
    {
        if (API::IMovieVisualizer* scene = CoreImp::Get().GetActiveVisualizer())
            scene->SetItemVideo(url, referrer, notVideoSite);
    }
    std::wstring ChooseImageFile() override
    {
        wxFileDialog chooser(&mPanel, "Choose an Image", wxEmptyString, wxEmptyString, Controls::PictureFileTypes,
                             wxFD_OPEN | wxFD_FILE_MUST_EXIST);
        // Run through OpenDialogs, like the browser dialogs, so that the program can end the
        // chooser when it closes. Cancelling gives an empty path.
        if (OpenDialogs::ShowModal(chooser) != wxID_OK)
            return std::wstring();
        return chooser.GetPath().ToStdWstring();
    }

private:
    BrowserPanel& mPanel;
};

wxBEGIN_EVENT_TABLE(BrowserPanel, BasePanel)
    EVT_KEY_DOWN(BrowserPanel::OnKeyDown)
    EVT_SET_FOCUS(BrowserPanel::OnSetFocus)
    EVT_KILL_FOCUS(BrowserPanel::OnKillFocus)
wxEND_EVENT_TABLE()

BrowserPanel::BrowserPanel(wxWindow* parent, const std::wstring& startUrl)
    : BasePanel(parent),
      m_url(startUrl),
      m_iconFetcher(std::make_unique<ViewWorker>(L"page icon")),
      m_taskWorker(std::make_unique<ViewWorker>(L"search providers"))
{
    // Without an engine the list of media extensions stays empty.
    if (auto* engine = CoreImp::Get().GetEngine()) {
        engine->GetLinkFileTypes(m_mediaExtensions);
        engine->GetPlaylistSerializers().GetPlaylistExtensions(m_mediaExtensions);
    }
}

BrowserPanel::~BrowserPanel()
{
    // The same stops as in Close, for a panel destroyed without it. The notice and the icon tasks
    // call back into this object, so they have to end before its members go.
    StopWaiting();
    StopIconFetch();
    m_taskWorker->Stop();
    if (GetFocusedBrowserPanel() == this)
        SetFocusedBrowserPanel(nullptr);
}

void BrowserPanel::Initialize()
{
    // The order matters: the web view is made first, then laid out, and starts reporting to the
    // panel only with its own Initialize at the end.
    BasePanel::Initialize();
    CreateBrowser();
    m_browser->SetPanelFlag(true);
    m_wasLoggedIn = !LoginUserName().empty();
    // When an override of GetBrowserParent puts the web view into another window, its layout is
    // left to that window.
    if (m_browser->GetParent() == this) {
        // A minimum the owner gave the panel stays.
        const wxSize minimum = GetMinSize();
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(m_browser, 1, wxEXPAND, 0);
        // Sets the panel's minimum size from the sizer, which is why the owner's minimum was read
        // beforehand and is put back below.
        sizer->SetSizeHints(this);
        SetSizer(sizer);
        if (minimum != wxDefaultSize)
            SetMinSize(minimum);
    }
    m_browser->Initialize();
}

void BrowserPanel::Close()
{
    StopWaiting();
    StopIconFetch();
    m_taskWorker->Stop();
    // There is no web view yet when the panel is closed before Initialize.
    if (m_browser != nullptr)
        m_browser->Close();
    // Tells the panel's window, as every panel does; a panel is not destroyed by it.
    BasePanel::Close();
}

wxWindow* BrowserPanel::GetBrowserParent()
{
    return this;
}

void BrowserPanel::CreateBrowser()
{
    using State = Net::ServiceReachability::State;
    wxWindow* parent = GetBrowserParent();
    const State state = GetServiceState();
    // Even with the service reachable the view starts on the connecting page, and Navigate
    // replaces it at once. With no start address that page simply stays.
    const std::wstring first = state == State::Unreachable ? GetOfflinePageURL() : LocalPage(ConnectingPage);
    m_browser = new Controls::BrowserControl(parent, this, first,
                                             m_allowScrolling ? Controls::BrowserControl::AllowScrolling : 0);
    if (state == State::Reachable) {
        if (!m_url.empty())
            Navigate(m_url, true);
        return;
    }
    // Once the service answers, the start address, as if it had answered now.
    Wait({first, GetOfflinePageURL(), [this] {
              // Reads m_url when the service answers, not when the wait begins. Going through
              // Navigate also brings the login state up to date and arms the filter.
              if (m_url.empty())
                  m_browser->LoadURL(LocalPage(ConnectingPage));
              else
                  Navigate(m_url, true);
          }});
}

void BrowserPanel::Reload()
{
    if (m_browser != nullptr)
        m_browser->Reload();
}

void BrowserPanel::SetCloseAllowed(bool allowed)
{
    m_closeAllowed = allowed;
}

bool BrowserPanel::IsCloseAllowed()
{
    return m_closeAllowed;
}

void BrowserPanel::SetResizeAllowed(bool allowed)
{
    m_resizeAllowed = allowed;
}

bool BrowserPanel::IsResizeAllowed()
{
    return m_resizeAllowed;
}

void BrowserPanel::Activate()
{
    SetFocusedBrowserPanel(this);
    if (m_browser != nullptr)
        m_browser->Activate();
}

void BrowserPanel::Deactivate()
{
    SetFocusedBrowserPanel(nullptr);
}

void BrowserPanel::Navigate(const std::wstring& url, bool filterNext)
{
    // Has to be set before the load starts, because BeforeNavigate hands it to the filter when the
    // web view announces that navigation.
    m_filterArmed = filterNext;
    if (m_browser == nullptr)
        return;
    // Not known yet counts as there: the load waits for the answer.
    const bool reachable = GetServiceState() != Net::ServiceReachability::State::Unreachable;
    const bool loggedIn = !LoginUserName().empty();
    // Compares with the address the web view shows now, not with m_url, since links may have led
    // the page elsewhere after the last request.
    if (!Web::NavigateRule::ShouldLoad(m_browser->GetCurrentURL(), url, reachable, loggedIn, m_wasLoggedIn))
        return;
    m_url = url;
    // Both values change only when a load goes ahead. A refused request leaves the old login
    // state, so the next call still sees the difference.
    m_wasLoggedIn = loggedIn;
    LoadPage(m_url);
    SetFocus();
}

void BrowserPanel::GetPageIcon(std::function<void(const wxImage&)> done)
{
    if (m_browser == nullptr) {
        done(wxImage());
        return;
    }
    // The web view answers later, perhaps after the panel was destroyed; the weak reference is
    // then null and the request is dropped.
    wxWeakRef<BrowserPanel> self(this);
    m_browser->GetIconURL([self, done = std::move(done)](const std::wstring& iconUrl) {
        if (!self)
            return;
        BrowserPanel& panel = *self;
        std::wstring address = iconUrl;
        const SiteIcons::Source source = SiteIcons::Plan(panel.m_browser->GetCurrentURL(), address);
        // Only the newest page's icon is wanted: an older download ends.
        if (panel.m_iconStop != nullptr)
            panel.m_iconStop->store(true);
        // Lets go of the panel's share only; the running download keeps its own and still sees the
        // flag.
        panel.m_iconStop.reset();
        panel.m_iconDone = nullptr;
        // Makes older requests stale. If request 4 is still downloading, the counter becomes 5,
        // and the tasks of request 4 find the mismatch and answer nobody.
        ++panel.m_iconRequest;
        // Three outcomes: no cache file planned means the answer is known already, a cached icon
        // is read at once, and anything else is downloaded first. The first two answer before this
        // callback returns.
        if (source.cache.empty())
            done(source.known);
        else if (SiteIcons::IsCached(source))
            done(SiteIcons::Read(source.cache));
        else
            panel.FetchPageIcon(source.address, source.cache, done);
    });
}

void BrowserPanel::FetchPageIcon(const std::wstring& address, const std::wstring& cache,
                                 std::function<void(const wxImage&)> done)
{
    // Shared between the panel, which raises it, and the download, which watches it on the other
    // thread; each request gets a flag of its own, so stopping one cannot stop the next.
    auto stop = std::make_shared<std::atomic<bool>>(false);
    m_iconStop = stop;
    m_iconDone = std::move(done);
    const unsigned request = m_iconRequest;
    // The server of a page's icon may never answer: the download waits on the
    // panel's own thread, never on the window's. The tasks hold no window
    // references, as they are copied and dropped on that thread.
    m_iconFetcher->Start([this, request, stop, address, cache] {
        ViewWorker::Task task;
        // A newer request came before this one's turn: the empty task downloads and answers
        // nothing.
        if (request != m_iconRequest)
            return task;
        // Checks the number again, because a newer request may arrive during the download. The
        // icon is read back from the cache file, so this step is the same whether or not a
        // download was needed.
        task.done = [this, request, cache] {
            if (request != m_iconRequest || !m_iconDone)
                return;
            auto answer = std::move(m_iconDone);
            // Cleared before the call: a moved-from function has no defined content, and the
            // receiver may ask for another icon, which sets the member anew.
            m_iconDone = nullptr;
            answer(SiteIcons::Read(cache));
        };
        // An earlier request of the same site may have fetched it meanwhile.
        if (!SiteIcons::HoldsAnswer(cache))
            task.work = [stop, address, cache] { SiteIcons::Fetch(address, cache, stop.get()); };
        // With no work set, the task consists of the answer alone, from the file already there.
        return task;
    });
}

void BrowserPanel::StopIconFetch()
{
    // Invalidates requests that have started but not answered; the flag then tells the running
    // download to end before the fetcher itself is stopped. Repeating all this is harmless to the
    // members, as they are merely reset again.
    ++m_iconRequest;
    if (m_iconStop != nullptr)
        m_iconStop->store(true);
    m_iconStop.reset();
    m_iconDone = nullptr;
    if (m_iconFetcher != nullptr)
        m_iconFetcher->Stop();
}

bool BrowserPanel::HandleMediaLink(const std::wstring&)
{
    // The base panel takes no media links; an override that returns true has dealt with the link
    // itself.
    return false;
}

bool BrowserPanel::IsMediaHost(const std::wstring&)
{
    return false;
}

bool BrowserPanel::IsCancelled()
{
    return false;
}

void BrowserPanel::NotifyProgress(int) {}

void BrowserPanel::Cancel()
{
    if (m_browser != nullptr)
        m_browser->StopLoading();
}

std::wstring BrowserPanel::GetProgressText()
{
    return L"Loading";
}

bool BrowserPanel::IsNavigationSite()
{
    return false;
}

void BrowserPanel::OnPageRequested() {}

bool BrowserPanel::BeforeNavigate(std::wstring& url)
{
    // A fresh host for each navigation; the panel's state between navigations is kept in its own
    // members, such as m_filterArmed.
    FilterHost host(*this);
    return Web::NavigationFilter::BeforeNavigate(url, m_filterArmed, host);
}

void BrowserPanel::OnNavigationEnded(const std::wstring&, const std::wstring&) {}

// Returns true whether or not a page was loaded. The extension is lowered first, so "CLIP.FLV" is
// spared the error page just like "clip.flv". An address containing "errorpage.html" is left alone
// too, which breaks the loop when that file is missing.
bool BrowserPanel::OnLoadFailed(const std::wstring& url)
{
    if (url.empty() || m_browser == nullptr)
        return true;
    const std::wstring errorPage = LocalPage(ErrorPage);
    // The error page itself failing must not load it again and again.
    if (sonvia::LowerExtension(Web::PageAddress::Extension(url)).find(L"flv") == std::wstring::npos &&
        url.find(ErrorPage) == std::wstring::npos)
        m_browser->LoadURL(errorPage);
    return true;
}

void BrowserPanel::OnLoadStarted() {}

void BrowserPanel::OnLoadCompleted() {}

bool BrowserPanel::OnCloseRequested()
{
    // The false makes this a request, not a forced close: the parent gets a close event and may
    // refuse. In a BrowserDialog it arrives at OnClose.
    if (m_closeAllowed && GetParent() != nullptr)
        GetParent()->Close(false);
    return true;
}

void BrowserPanel::OnResizeRequested(int width, int height)
{
    // The size is that of the parent's client area, so title bar and borders are added around it.
    if (m_resizeAllowed && GetParent() != nullptr)
        GetParent()->SetClientSize(width, height);
}

void BrowserPanel::OnCanGoBackChanged(bool) {}

void BrowserPanel::OnCanGoForwardChanged(bool) {}

std::wstring BrowserPanel::GetOfflinePageURL()
{
    return LocalPage(NoConnectionPage);
}

void BrowserPanel::LoadPage(const std::wstring& url)
{
    if (m_browser == nullptr || url.empty())
        return;
    // Names its offline page directly: an override of GetOfflinePageURL affects CreateBrowser but
    // not this load. OnPageRequested follows even when just a local page was put up and the
    // address is still waiting.
    LoadByReachability(url, LocalPage(NoConnectionPage));
    OnPageRequested();
}

void BrowserPanel::LoadByReachability(const std::wstring& url, const std::wstring& offlinePage)
{
    using State = Net::ServiceReachability::State;
    if (m_browser == nullptr)
        return;
    const State state = GetServiceState();
    if (state == State::Reachable) {
        // An earlier load still waiting is dropped first, or it could replace this page later.
        StopWaiting();
        m_browser->LoadURL(url);
        return;
    }
    const std::wstring shown = state == State::Unknown ? LocalPage(ConnectingPage) : offlinePage;
    // A connecting page already on show is not loaded again, so several requests in a row do not
    // make it flicker. The offline page is loaded each time.
    if (state == State::Unreachable || !Shows(shown))
        m_browser->LoadURL(shown);
    // Replaces whatever was waiting: after requests for A and then B, only B is loaded once the
    // service answers.
    Wait({shown, offlinePage, [this, url] { m_browser->LoadURL(url); }});
}

void BrowserPanel::Wait(WaitingLoad waiting)
{
    m_waiting = std::move(waiting);
    // One notice serves successive waits; it is made for the first and lives until StopWaiting.
    if (m_reachabilityNotice == nullptr)
        m_reachabilityNotice = std::make_unique<ReachabilityNotice>(this, [this] { OnReachabilityChanged(); });
}

void BrowserPanel::StopWaiting()
{
    m_waiting.reset();
    m_reachabilityNotice.reset();
}

void BrowserPanel::OnReachabilityChanged()
{
    using State = Net::ServiceReachability::State;
    if (!m_waiting.has_value() || m_browser == nullptr)
        return;
    const State state = GetServiceState();
    // Still no answer, so the wait goes on unchanged.
    if (state == State::Unknown)
        return;
    // The page moved on meanwhile (a link, another load): it stays.
    if (!Shows(m_waiting->shown)) {
        StopWaiting();
        return;
    }
    if (state == State::Reachable) {
        // Moved out before StopWaiting, which destroys the record holding it. The load runs last
        // because it may itself begin a new wait, as Navigate does when the service is gone again,
        // and that must not be cleared.
        const std::function<void()> load = std::move(m_waiting->load);
        StopWaiting();
        load();
    } else if (m_waiting->shown != m_waiting->offline) {
        // Happens once per wait: the connecting page gives way to the offline page, and recording
        // this lets the next call recognise the page as its own. A panel already on its offline
        // page is not reloaded and keeps waiting.
        m_waiting->shown = m_waiting->offline;
        m_browser->LoadURL(m_waiting->offline);
    }
}

bool BrowserPanel::Shows(const std::wstring& page)
{
    // Needs a web view; both callers check for one first. Two comparisons, because the web view
    // may report a local page as a file address while the page is given here as a path, and
    // "about:blank" is plain text.
    const std::wstring current = m_browser->GetCurrentURL();
    return Web::LocalPageAddress::Is(current, page) || Web::LocalPageAddress::SameText(current, page);
}

bool BrowserPanel::IsLocalPage()
{
    if (m_browser == nullptr)
        return false;
    // Lowered before comparing, so "FILE:" counts as well.
    const std::wstring scheme = Helpers::AsciiLowered(Services::PathManager::GetScheme(m_browser->GetCurrentURL()));
    return scheme == L"file" || scheme == L"res";
}

bool BrowserPanel::IsServiceReachable()
{
    // Not known yet counts as no here, whereas Navigate treats it as reachable and lets the load
    // wait.
    return GetServiceState() == Net::ServiceReachability::State::Reachable;
}

Net::ServiceReachability::State BrowserPanel::GetServiceState()
{
    using State = Net::ServiceReachability::State;
    // A replacement answer comes first, even before the test for a sync manager, so it also works
    // where the program's services are not set up.
    if (ReachabilityCheck())
        return ReachabilityCheck()();
    if (CoreImp::Get().GetSyncManager() == nullptr)
        return State::Unreachable;
    // What the service's background check found last (SyncManager::IsOnline
    // on this thread), with "not known yet" told apart.
    return Net::ServiceReachability::Known();
}

void BrowserPanel::SetReachabilityCheck(std::function<Net::ServiceReachability::State()> check)
{
    ReachabilityCheck() = std::move(check);
}

std::wstring BrowserPanel::LocalPage(const std::wstring& name)
{
    Services::PathManager* paths = CoreImp::Get().GetPathManager();
    const std::wstring folder = paths != nullptr ? paths->GetApplicationDataFolder() : std::wstring();
    // Without a path manager the folder is empty and the separator is "/", giving for example
    // "/errorpage.html".
    return folder + (paths != nullptr ? paths->GetSeparator() : std::wstring(L"/")) + name;
}

ViewWorker& BrowserPanel::GetTaskWorker()
{
    return *m_taskWorker;
}

void BrowserPanel::OnKeyDown(wxKeyEvent& event)
{
    const bool modifier = event.ControlDown() || event.ShiftDown() || event.AltDown() || event.MetaDown() ||
                          event.RawControlDown();
    const int key = event.GetKeyCode();
    // Blocked keys are stopped only together with a modifier: Ctrl+N has key code 78, "N", which
    // is in the list, and goes no further, while a plain N is passed on. The range test keeps
    // codes that are no Unicode characters out of the cast.
    if (modifier && key > 0 && key < 0x110000 && m_blockedKeys.find(static_cast<wchar_t>(key)) != std::wstring::npos)
        return;
    if (m_browser != nullptr)
        m_browser->OnKeyDown(event);
}

void BrowserPanel::OnSetFocus(wxFocusEvent&) {}

void BrowserPanel::OnKillFocus(wxFocusEvent&) {}

}  // namespace Sonvia::UI::Panels
