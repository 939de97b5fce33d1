// The web views on WebKit itself, against pages served on 127.0.0.1: the user
// agent, which navigations reach the panel, page reads, script boxes, new
// windows, cookies, the browser dialog, and the scene's web view with its
// page and link shim.
#include "FileSystemPath.h"
#include "AdvertPanel.h"
#include "BrowserDialog.h"
#include "BrowserPanelEx.h"
#include "FlashVisualizer.h"
#include "FlashWebHost.h"
#include "CoreTestSupport.h"
#include "GuiTesting.h"
#include "LinkStandIn.h"
#include "LoginDialog.h"
#include "MovieWebView.h"
#include "ScenePageFile.h"
#include "TrustFile.h"
#include "WebCookieStore.h"
#include "WebKitEventArgs.h"
#include "WebKitView.h"
#include "WebTestSupport.h"
#include "RecordingBrowserTask.h"
#include "TestMedia.h"

#include "engine/Engine.h"
#include "events/EventDelivery.h"
#include "events/QueuedEventMarshaller.h"
#include "services/ConfigurationManagerImpl.h"
#include "services/PathManager.h"
#include "services/TaskManager.h"
#include "settings/PropertyMap.h"
#include "support/LocalHttpServer.h"

#include "SonviaAPI.h"

#include <webkit2/webkit2.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>
#include <wx/webview.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace Sonvia::Testing {
namespace {

using sonvia::test::HttpReply;
using sonvia::test::HttpRequest;
using sonvia::test::LocalHttpServer;
using UI::Controls::BrowserControl;
using UI::Controls::MovieWebView;
using UI::Controls::WebKitView;

constexpr int Wait = 30000;
// A page load waits, in a new view, for WebKit to start that view's web
// process: nearly all of the first load's time (2 s of 2.1 s with the machine
// at a load of 20), and it grows with the machine's load.
constexpr int LoadWait = 90000;

// Runs a script in the page and waits for its answer (as text), running the
// toolkit's events meanwhile.
std::string EvaluateNow(wxWebView* view, const std::string& script)
{
    auto answer = std::make_shared<std::pair<bool, std::string>>(false, std::string());
    WebKitView::Evaluate(view, script, std::string(), [answer](const WebKitView::Result& result) {
        answer->first = true;
        answer->second = result.text;
    });
    RunUntil([&] { return answer->first; }, Wait);
    return answer->second;
}

void ServePage(LocalHttpServer& server, const std::string& path, const std::string& body,
               const std::string& headers = std::string())
{
    server.route(path, [body, headers](const HttpRequest&, HttpReply& reply) {
        reply.sendResponse(200, "<!DOCTYPE html><html>" + body + "</html>", "text/html; charset=utf-8", headers);
    });
}

size_t RequestsFor(const LocalHttpServer& server, const std::string& path)
{
    size_t count = 0;
    for (const HttpRequest& request : server.requests()) {
        if (request.pathOnly() == path)
            ++count;
    }
    return count;
}

bool EndsWith(const std::wstring& text, const std::wstring& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), std::wstring::npos, end) == 0;
}

// Records the page notifications and refuses what it is told to.
class RecordingSite : public API::IBrowserSite {
public:
    bool IsNavigationSite() override { return false; }
    void OnPageRequested() override {}
    bool BeforeNavigate(std::wstring& url) override
    {
        asked.push_back(url);
        return refuse.empty() || url.find(refuse) == std::wstring::npos;
    }
    void OnNavigationEnded(const std::wstring&, const std::wstring& url) override { ended.push_back(url); }
    bool OnLoadFailed(const std::wstring& url) override
    {
        failed.push_back(url);
        return true;
    }
    void OnLoadStarted() override {}
    void OnLoadCompleted() override {}
    bool OnCloseRequested() override { return true; }
    void OnResizeRequested(int, int) override {}
    void OnCanGoBackChanged(bool) override {}
    void OnCanGoForwardChanged(bool) override {}
    SONVIA_RESERVED_SLOTS

    bool Ended(const std::string& path) const
    {
        return !ended.empty() && EndsWith(ended.back(), Helpers::FromUtf8(path));
    }

    // What the site heard, for a failure's message.
    std::string Describe() const
    {
        std::string text;
        for (const auto& [name, list] : {std::make_pair("asked", &asked), std::make_pair("ended", &ended),
                                         std::make_pair("failed", &failed)}) {
            text += std::string("\n") + name + ":";
            for (const std::wstring& url : *list)
                text += " " + Helpers::ToUtf8(url);
        }
        return text;
    }

    std::vector<std::wstring> asked;
    std::vector<std::wstring> ended;
    std::vector<std::wstring> failed;
    std::wstring refuse;
};

class WebKitTest : public ::testing::Test {
protected:
    WebKitTest()
    {
        frame = new wxFrame(nullptr, wxID_ANY, "web", wxPoint(0, 0), wxSize(800, 600));
        frame->Show();
    }
    ~WebKitTest() override
    {
        if (control != nullptr)
            control->Close();
        for (wxWindow* window : wxTopLevelWindows) {
            if (window != frame && dynamic_cast<UI::BrowserDialog*>(window) != nullptr)
                window->Destroy();
        }
        frame->Destroy();
        ProcessEvents();
        EventDelivery::SetMarshaller(nullptr);
        marshaller.Shutdown();
    }
    BrowserControl* Make(const std::string& url)
    {
        control = new BrowserControl(frame, &site, Helpers::FromUtf8(url), BrowserControl::AllowScrolling);
        control->SetSize(frame->GetClientSize());
        control->Initialize();
        return control;
    }
    void WaitEnded(const std::string& path)
    {
        ASSERT_TRUE(RunUntil([&] { return site.Ended(path); }, LoadWait)) << path << site.Describe();
    }
    std::wstring Url(const std::string& path) { return Helpers::FromUtf8(server.url(path)); }

    ShellCore core;
    Reachability service;
    LocalHttpServer server;
    RecordingSite site;
    // Plays the main window's part where a test needs calls carried to the
    // GUI thread: RunPending runs them.
    Helpers::QueuedEventMarshaller marshaller;
    wxFrame* frame;
    BrowserControl* control = nullptr;
};

TEST_F(WebKitTest, NavigationsReachTheSiteFromTheFirstClickedLinkOn)
{
    ServePage(server, "/start", "<body>start</body>");
    ServePage(server, "/jump", "<script>location.replace('/landed')</script>");
    ServePage(server, "/landed", "<body><a id=go href='/clicked'>go</a></body>");
    ServePage(server, "/clicked", "<script>location.replace('/landed2')</script>");
    ServePage(server, "/landed2", "<body><a id=no href='/refused'>no</a></body>");
    ServePage(server, "/refused", "<body>refused</body>");

    Make(server.url("/start"));
    WaitEnded("/start");
    const auto requests = server.requests();
    ASSERT_FALSE(requests.empty());
    const std::string agent = requests.front().header("User-Agent");
    const std::string suffix = " SONVIA 1.1.6.0-Mac";
    EXPECT_TRUE(agent.size() > suffix.size() && agent.compare(agent.size() - suffix.size(), suffix.size(), suffix) == 0)
        << agent;
    EXPECT_EQ(agent.rfind("Mozilla/5.0", 0), 0u) << "WebKit's own agent comes first";

    // Before any click a page that sends itself on is nobody's business.
    control->LoadURL(Url("/jump"));
    WaitEnded("/landed");
    EXPECT_TRUE(site.asked.empty());

    // A clicked link goes to the site, and from then on the redirect too.
    control->RunScript(L"document.getElementById('go').click()");
    WaitEnded("/landed2");
    EXPECT_EQ(site.asked, (std::vector<std::wstring>{Url("/clicked"), Url("/landed2")}));

    // A refused navigation does not load.
    site.refuse = L"/refused";
    control->RunScript(L"document.getElementById('no').click()");
    ASSERT_TRUE(RunUntil([&] { return site.asked.size() == 3; }, Wait));
    EXPECT_FALSE(static_cast<wxWebView*>(control->GetBackend().GetWindow())->IsBusy()) << "nothing is loading";
    control->LoadURL(Url("/start"));
    WaitEnded("/start");
    EXPECT_EQ(RequestsFor(server, "/refused"), 0u);
    EXPECT_TRUE(EndsWith(control->GetCurrentURL(), L"/start"));
}

// A new view starts on a blank page of its own, which WebKit may commit after
// the page the view was made with is on its way: the view names the page it
// was asked for all along, and the site hears of no other page (a panel
// waiting for the online service took the blank page for one the user had
// moved on to, and stayed on its "connecting" page for good).
TEST_F(WebKitTest, ANewViewNamesThePageItWasMadeWithFromTheStart)
{
    ServePage(server, "/first", "<body>first</body>");
    Make(server.url("/first"));
    std::set<std::wstring> named;
    ASSERT_TRUE(RunUntil(
        [&] {
            named.insert(control->GetCurrentURL());
            return site.Ended("/first");
        },
        LoadWait))
        << site.Describe();
    EXPECT_EQ(named, std::set<std::wstring>{Url("/first")});
    EXPECT_EQ(site.ended, std::vector<std::wstring>{Url("/first")});
}

TEST_F(WebKitTest, PageReadsFindMediaLinksAndTheShortcutIcon)
{
    ServePage(server, "/music/links.html",
              "<head><link rel='icon' href='/plain.ico'><link rel='shortcut icon' href='/short.ico'></head><body>"
              "<a href='a.mp3?x=1'>a</a><a href='https://secure.test/b.mp3'>b</a>"
              "<a href='c.mp3'>c</a><a href='c.mp3'>c again</a><a href='/abs/d.mp3'>d</a>"
              "<a href='page.html'>page</a></body>");
    ServePage(server, "/plain.html", "<head><link rel='icon' href='/plain.ico'></head><body>plain</body>");
    Make(server.url("/music/links.html"));
    WaitEnded("/music/links.html");

    const std::wstring site = L"http://127.0.0.1:" + std::to_wstring(server.port());
    const std::wstring folder = site + L"/music/";
    std::vector<std::wstring> links;
    bool read = false;
    control->GetLinksByExtension({L"mp3"}, [&](const std::vector<std::wstring>& found) {
        links = found;
        read = true;
    });
    ASSERT_TRUE(RunUntil([&] { return read; }, Wait));
    // A link the page holds twice is listed once.
    EXPECT_EQ(links, (std::vector<std::wstring>{folder + L"a.mp3?x=1", L"https://secure.test/b.mp3", folder + L"c.mp3",
                                                site + L"/abs/d.mp3"}));

    std::wstring icon = L"none yet";
    control->GetIconURL([&](const std::wstring& url) { icon = url; });
    ASSERT_TRUE(RunUntil([&] { return icon != L"none yet"; }, Wait));
    EXPECT_EQ(icon, site + L"/short.ico");

    control->LoadURL(Url("/plain.html"));
    WaitEnded("/plain.html");
    icon = L"none yet";
    control->GetIconURL([&](const std::wstring& url) { icon = url; });
    ASSERT_TRUE(RunUntil([&] { return icon != L"none yet"; }, Wait));
    EXPECT_EQ(icon, L"");
}

TEST_F(WebKitTest, ScriptBoxesGoToTheStatusServicesBoxes)
{
    ServePage(server, "/boxes", "<body>boxes</body>");
    StatusBoxes boxes;
    Make(server.url("/boxes"));
    WaitEnded("/boxes");
    control->RunScript(L"alert('hi'); var c = confirm('sure?'); var p = prompt('name?'); "
                       L"document.title = c + ':' + p;");
    ASSERT_TRUE(RunUntil([&] { return control->GetPageTitle() == L"true:typed"; }, Wait)) << control->GetPageTitle();
    EXPECT_EQ(boxes.shown, (std::vector<std::wstring>{L"1 hi", L"3 sure?", L"4 name?"}));
}

std::vector<UI::BrowserDialog*> Dialogs()
{
    std::vector<UI::BrowserDialog*> dialogs;
    for (wxWindow* window : wxTopLevelWindows) {
        auto* dialog = dynamic_cast<UI::BrowserDialog*>(window);
        if (dialog != nullptr && !wxPendingDelete.Member(dialog))
            dialogs.push_back(dialog);
    }
    return dialogs;
}

TEST_F(WebKitTest, ANewWindowOpensInADialogThatTakesTheSizeItsPageAsksFor)
{
    ServePage(server, "/opener", "<body><a id=go href='/second'>go</a><a id=after href='/after'>after</a></body>");
    ServePage(server, "/second", "<body><a id=after href='/after'>after</a></body>");
    ServePage(server, "/after", "<body>after</body>");
    ServePage(server, "/popup.html", "<body onload='window.resizeTo(400, 300)'>popup</body>");
    Make(server.url("/opener"));
    WaitEnded("/opener");
    control->RunScript(L"document.getElementById('go').click()");
    WaitEnded("/second");

    control->RunScript(L"window.open('/popup.html', 'popup')");
    ASSERT_TRUE(RunUntil([] { return Dialogs().size() == 1; }, Wait));
    UI::BrowserDialog* dialog = Dialogs().front();
    EXPECT_FALSE(dialog->IsModal());
    ASSERT_TRUE(RunUntil([&] { return dialog->GetClientSize() == wxSize(400, 300); }, Wait))
        << dialog->GetClientSize().x << "x" << dialog->GetClientSize().y;
    EXPECT_EQ(RequestsFor(server, "/popup.html"), 1u);

    // The opener's next filtered navigation is cancelled, once.
    const size_t asked = site.asked.size();
    control->RunScript(L"document.getElementById('after').click()");
    control->RunScript(L"document.title = 'clicked'");
    ASSERT_TRUE(RunUntil([&] { return control->GetPageTitle() == L"clicked"; }, Wait));
    EXPECT_EQ(site.asked.size(), asked);
    control->RunScript(L"document.getElementById('after').click()");
    WaitEnded("/after");
    EXPECT_EQ(RequestsFor(server, "/after"), 1u);

    // The new window's page closes it: the dialog goes.
    dialog->GetBrowserPanel()->GetBrowser()->RunScript(L"window.close()");
    ASSERT_TRUE(RunUntil([] { return Dialogs().empty(); }, Wait));
}

TEST_F(WebKitTest, CookiesAreReadFromTheGuiThreadAndFromWorkers)
{
    ServePage(server, "/login", "<body>in</body>",
              "Set-Cookie: user=ann; Path=/\r\n"
              "Set-Cookie: Token=t1; Path=/; Expires=Fri, 01 Jan 2100 00:00:00 GMT\r\n");
    auto& store = UI::Controls::WebCookieStore::Get();
    Make(server.url("/login"));
    WaitEnded("/login");
    const std::wstring here = Url("/any/page");
    ASSERT_TRUE(RunUntil([&] { return UI::Controls::GetCookieValue(here, L"USER") == L"ann"; }, Wait));
    EXPECT_EQ(UI::Controls::GetCookieValue(here, L"token"), L"t1");
    EXPECT_EQ(UI::Controls::GetCookieValue(L"", L"user"), L"");
    EXPECT_EQ(UI::Controls::GetCookieValue(here, L""), L"");
    EXPECT_EQ(UI::Controls::GetCookieValue(L"http://localhost:" + std::to_wstring(server.port()) + L"/", L"user"), L"");

    std::atomic<bool> done{false};
    std::wstring fromWorker;
    std::thread worker([&] {
        fromWorker = UI::Controls::GetCookieValue(here, L"Token");
        done = true;
    });
    EXPECT_TRUE(RunUntil([&] { return done.load(); }, Wait));
    worker.join();
    EXPECT_EQ(fromWorker, L"t1");
    EXPECT_EQ(static_cast<void*>(webkit_web_view_get_context(
                  WebKitView::Native(static_cast<wxWebView*>(control->GetBackend().GetWindow())))),
              static_cast<void*>(webkit_web_context_get_default()))
        << "every web view shares the default context's cookies";
    (void)store;
}

// Runs a modal dialog for real (the tests' hook answers modal dialogs
// without showing them), ending it after the time in any case.
int RunModal(wxDialog& dialog, int limitMilliseconds)
{
    ModalAnswers::Get().Unregister();
    wxTimer limit;
    limit.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (dialog.IsModal())
            dialog.EndModal(wxID_ABORT);
    });
    limit.StartOnce(limitMilliseconds);
    const int result = dialog.ShowModal();
    ModalAnswers::Get().Register();
    return result;
}

TEST_F(WebKitTest, ALoginPageThatClosesItsWindowEndsTheModalDialog)
{
    ServePage(server, "/login-page", "<body onload='setTimeout(function(){ window.close(); }, 10)'>login</body>");
    UI::LoginDialog dialog(frame, Url("/login-page"));
    EXPECT_EQ(RunModal(dialog, Wait), wxID_CANCEL);
    EXPECT_EQ(RequestsFor(server, "/login-page"), 1u);
}

TEST_F(WebKitTest, ClosingADialogWhileItsPageLoadsStopsThePage)
{
    std::atomic<bool> asked{false};
    server.route("/slow", [&](const HttpRequest&, HttpReply& reply) {
        asked = true;
        reply.waitForClose(std::chrono::seconds(60));
    });
    UI::BrowserDialog dialog(frame, Url("/slow"));
    wxTimer closer;
    closer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (asked)
            dialog.Close();
        else
            closer.StartOnce(20);
    });
    closer.StartOnce(20);
    EXPECT_EQ(RunModal(dialog, Wait), wxID_CANCEL);
    BrowserControl* browser = dialog.GetBrowserPanel()->GetBrowser();
    EXPECT_TRUE(RunUntil([&] { return browser->GetCurrentURL() == L"about:blank"; }, Wait))
        << Narrow(browser->GetCurrentURL());
}

std::wstring Nowhere(const std::string& path)
{
    return L"http://127.0.0.1:" + std::to_wstring(sonvia::test::closedPort()) + Helpers::FromUtf8(path);
}

// Follows a panel's web view: the pages that came in after the last failed load.
class PageProbe : public API::IEventHandler {
public:
    explicit PageProbe(BrowserControl* browser) : mBrowser(browser) { mBrowser->WebKitEvent.Subscribe(this); }
    ~PageProbe() override { mBrowser->WebKitEvent.Unsubscribe(this); }
    int Invoke(API::IBase*, API::IEventArgs* args) override
    {
        auto* event = dynamic_cast<UI::Controls::WebKitEventArgs*>(args);
        if (event == nullptr || event->kind != UI::Controls::WebKitEventArgs::Kind::State)
            return 0;
        if (event->code == 32) {
            failed = true;
            committedSinceFailure.clear();
            finishedSinceFailure.clear();
        } else if (event->code == 8 && failed) {
            committedSinceFailure.push_back(event->url);
        } else if (event->code == 16) {
            finished.push_back(event->url);
            if (failed)
                finishedSinceFailure.push_back(event->url);
        }
        return 0;
    }
    SONVIA_RESERVED_SLOTS

    bool Finished(const std::wstring& end) const { return !finished.empty() && EndsWith(finished.back(), end); }
    // The first page that came in after the failure has finished loading.
    bool ShownAfterFailure() const
    {
        return !committedSinceFailure.empty() &&
               std::find(finishedSinceFailure.begin(), finishedSinceFailure.end(), committedSinceFailure.front()) !=
                   finishedSinceFailure.end();
    }

    bool failed = false;
    std::vector<std::wstring> finished;
    std::vector<std::wstring> committedSinceFailure;
    std::vector<std::wstring> finishedSinceFailure;

private:
    BrowserControl* mBrowser;
};

// A load that fails shows the program's error page, in a panel of the main
// window as in a dialog (the login dialog of an upload while offline).
TEST_F(WebKitTest, ALoadErrorShowsTheErrorPageInAPanelAndInADialog)
{
    auto* panel = new UI::Panels::BrowserPanel(frame, Nowhere("/page"));
    panel->SetSize(frame->GetClientSize());
    panel->Initialize();
    auto* dialog = new UI::BrowserDialog(frame, L"");
    dialog->Show();
    for (UI::Panels::BrowserPanel* failing : {panel, static_cast<UI::Panels::BrowserPanel*>(dialog->GetBrowserPanel())}) {
        PageProbe probe(failing->GetBrowser());
        if (failing != panel)
            failing->Navigate(Nowhere("/page"), true);
        ASSERT_TRUE(RunUntil([&] { return probe.ShownAfterFailure(); }, Wait));
        EXPECT_TRUE(EndsWith(probe.committedSinceFailure.front(), L"/errorpage.html"))
            << Narrow(probe.committedSinceFailure.front());
        EXPECT_TRUE(RunUntil([&] { return failing->GetBrowser()->GetPageTitle() == L"Page not loaded"; }, Wait));
    }
    panel->Close();
    dialog->Destroy();
}

// The home task that the advert panel sends other pages to.
RecordingBrowserTask& HomeTask()
{
    static RecordingBrowserTask task;
    return task;
}

void SetAppSetting(const wchar_t* key, const std::wstring& value)
{
    CoreImp::Get().GetConfiguration()->GetConfiguration().GetSection(L"appSettings")->Set(key, value);
}

TEST_F(WebKitTest, TheAdvertPanelKeepsItsOwnAndHelpPagesAndSendsRedirectsHome)
{
    HomeTask().addresses.clear();
    CoreImp::Get().GetTaskManager()->AddTask(&HomeTask());
    // The advert holds a frame, which sends itself on, and then sends itself
    // elsewhere: the frame's loads stay in the frame.
    ServePage(server, "/advert",
              "<body>advert<iframe src='/frame'></iframe>"
              "<script>function away(){ setTimeout(function(){ location.href = '/elsewhere'; }, 0); }</script></body>");
    ServePage(server, "/frame", "<body>frame<script>location.replace('/frame/next')</script></body>");
    ServePage(server, "/frame/next", "<body><p>the frame's next page</p><script>parent.away()</script></body>");
    ServePage(server, "/elsewhere", "<body>elsewhere</body>");
    ServePage(server, "/help/start", "<body>start here</body>");
    SetAppSetting(L"AdvertUrl", Url("/advert"));
    SetAppSetting(L"GettingStartedUrl", Url("/help/start"));
    SetAppSetting(L"FAQUrl", Nowhere("/faq"));

    auto* advert = new UI::Panels::AdvertPanel(frame);
    advert->SetSize(frame->GetClientSize());
    advert->Initialize();
    PageProbe probe(advert->GetBrowser());

    // The frame's loads are no navigations of the panel and stay in the
    // frame; the advert's own redirect goes to the home task, not into the panel.
    ASSERT_TRUE(RunUntil([&] { return !HomeTask().addresses.empty(); }, LoadWait));
    EXPECT_EQ(HomeTask().addresses, (std::vector<std::wstring>{Url("/elsewhere")}));
    EXPECT_EQ(RequestsFor(server, "/frame/next"), 1u);
    auto* view = dynamic_cast<wxWebView*>(advert->GetBrowser()->GetBackend().GetWindow());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(EvaluateNow(view, "document.querySelector('iframe').contentDocument.querySelector('p').textContent"),
              "the frame's next page");
    // WebKit tells a load of type "other" is the page's own only with its
    // answer: the panel asked for it once and showed nothing of it.
    EXPECT_LE(RequestsFor(server, "/elsewhere"), 1u);
    EXPECT_TRUE(RunUntil([&] { return probe.Finished(L"/advert"); }, Wait));
    EXPECT_EQ(view->GetCurrentURL().ToStdWstring(), Url("/advert"));

    // A help page stays in the panel.
    advert->Execute(0);
    ASSERT_TRUE(RunUntil([&] { return probe.Finished(L"/help/start"); }, Wait));
    EXPECT_EQ(HomeTask().addresses.size(), 1u);

    // A help page that cannot be loaded: the panel's own offline page.
    advert->Execute(1);
    ASSERT_TRUE(RunUntil([&] { return probe.ShownAfterFailure(); }, Wait));
    EXPECT_TRUE(EndsWith(probe.committedSinceFailure.front(), L"/advert.html"))
        << Narrow(probe.committedSinceFailure.front());
    EXPECT_EQ(HomeTask().addresses.size(), 1u);
    advert->Close();
}

// ---- the scene's web view -----------------------------------------------------------------

class MovieViewTest : public WebKitTest {
protected:
    std::wstring VisualFolder() { return CoreImp::Get().GetPathManager()->GetVisualFolder(); }
    // Follows the pages the view finished loading.
    void Watch(MovieWebView& movie)
    {
        movie.GetView()->Bind(wxEVT_WEBVIEW_LOADED,
                              [this](wxWebViewEvent& event) { loaded.push_back(event.GetURL().ToStdWstring()); });
    }
    void WaitLoaded(const std::string& path)
    {
        ASSERT_TRUE(RunUntil(
            [&] { return !loaded.empty() && EndsWith(loaded.back(), Helpers::FromUtf8(path)); }, Wait))
            << path;
    }
    std::vector<std::wstring> loaded;
    std::string Evaluate(MovieWebView& movie, const std::string& script)
    {
        return EvaluateNow(movie.GetView(), script);
    }
};

TEST_F(MovieViewTest, WithoutTheScenePlayerNoMoviePlayerIsFound)
{
    MovieWebView movie(frame, [] { return 0; }, false);
    EXPECT_EQ(movie.FindMoviePlayer(), L"");
}

TEST_F(MovieViewTest, TheScenePlayerIsFoundAndTheVisualFolderTrusted)
{
    MovieWebView movie(frame, [] { return 0; }, true);
    const std::wstring player = movie.FindMoviePlayer();
    EXPECT_EQ(Narrow(player), MovieWebView::PlayerDescription);
    EXPECT_NE(player.find(L"Flash"), std::wstring::npos);

    movie.TrustFolder(VisualFolder());
    const std::filesystem::path file =
        std::filesystem::path(Web::TrustFile::FolderOf(std::getenv("HOME"))) / Web::TrustFile::FileName;
    std::ifstream in(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, Narrow(VisualFolder()));
    EXPECT_TRUE(std::filesystem::exists(sonvia::ToPath(VisualFolder()) / sonvia::ToPath(Web::ScenePageFile::Name)));
}

TEST_F(MovieViewTest, OnlyTheLoadsTheProgramAllowsPass)
{
    ServePage(server, "/movie.html", "<body><a id=away href='/escape'>away</a></body>");
    ServePage(server, "/movie2.html", "<body>movie two</body>");
    ServePage(server, "/escape", "<body>escaped</body>");
    MovieWebView movie(frame, [] { return 0; }, true);
    Watch(movie);

    movie.AllowNextNavigation();
    movie.LoadPage(Url("/movie.html"));
    WaitLoaded("/movie.html");

    // The page's own navigation is refused (its request reaches the view
    // before the script's answer does).
    EXPECT_EQ(Evaluate(movie, "document.getElementById('away').click(); 'clicked'"), "clicked");
    ASSERT_TRUE(RunUntil([&] { return movie.GetRefusedCount() == 1; }, Wait));
    movie.AllowNextNavigation();
    movie.LoadPage(Url("/movie2.html"));
    WaitLoaded("/movie2.html");
    EXPECT_EQ(RequestsFor(server, "/escape"), 0u);
    EXPECT_EQ(movie.GetRefusedCount(), 1);
}

std::string Invoke(const std::string& name, const std::string& arguments)
{
    return "<invoke name=\"" + name + "\"returntype=\"xml\"><arguments>" + arguments + "</arguments></invoke>";
}

bool Has(const std::vector<std::string>& messages, const std::string& start)
{
    for (const std::string& message : messages) {
        if (message.compare(0, start.size(), start) == 0)
            return true;
    }
    return false;
}

TEST_F(MovieViewTest, TheScenePageTalksToTheLinkThroughTheShim)
{
    LinkStandIn link;
    MovieWebView movie(frame, [&] { return link.Port(); }, true);
    const std::wstring page = VisualFolder() + L"/" + Web::ScenePageFile::Name;
    movie.AllowNextNavigation();
    movie.LoadPage(page);
    ASSERT_TRUE(RunUntil([&] { return Has(link.Messages(), "Version,1.0"); }, Wait));
    EXPECT_EQ(link.Connections(), 1);

    ASSERT_TRUE(link.Send(Invoke("addSound", "")));
    ASSERT_TRUE(link.Send(Invoke("addSound", "")));
    ASSERT_TRUE(link.Send(Invoke("setGripEnable", "<number>1</number>")));
    ASSERT_TRUE(link.Send(Invoke("setStatusText", "<string>UnLocked &amp; &lt;ok&gt;</string>")));
    ASSERT_TRUE(link.Send(Invoke("setListenerPosition", "<number>0.250000</number><number>0.750000</number>")));
    // The scene describes itself by what it shows, as it takes it to start on.
    ASSERT_TRUE(link.Send(Invoke("initMovieString", "<string>scenes/a, b.swf</string>")));
    ASSERT_TRUE(link.Send(Invoke("getMovieDescrip", "")));
    ASSERT_TRUE(RunUntil([&] { return Has(link.Messages(), "GetMovieDescrip,"); }, Wait));
    EXPECT_TRUE(Has(link.Messages(), "GetMovieDescrip,0,scenes/a, b.swf")) << ::testing::PrintToString(link.Messages());
    EXPECT_EQ(Evaluate(movie, "snMovie.scene.listener.x + ',' + snMovie.scene.listener.y"), "0.25,0.75");
    EXPECT_EQ(Evaluate(movie, "snMovie.scene.statusText"), "UnLocked & <ok>");
    ASSERT_TRUE(link.Send(Invoke("getGripEnable", "")));
    ASSERT_TRUE(RunUntil([&] { return Has(link.Messages(), "Return,<number>1</number>"); }, Wait));
    SaveScreenshot(frame, "scene-page.png");

    // The user drags the listener to the right.
    const wxSize size = movie.GetView()->GetClientSize();
    const int bar = 28;
    const int side = std::min(size.x, size.y - bar) - 16;
    const wxPoint room((size.x - side) / 2, (size.y - bar - side) / 2);
    const wxPoint from = movie.GetView()->ClientToScreen(
        wxPoint(room.x + static_cast<int>(0.25 * side), room.y + static_cast<int>(0.75 * side)));
    wxUIActionSimulator hand;
    hand.MouseMove(from);
    hand.MouseDown();
    for (int step = 1; step <= 5; ++step) {
        hand.MouseMove(from.x + step * side / 10, from.y);
        ProcessEvents();
    }
    hand.MouseUp();
    ASSERT_TRUE(RunUntil([&] { return Has(link.Messages(), "SkinDirty,1"); }, Wait));
    EXPECT_TRUE(Has(link.Messages(), "ListenerPosition,0.7"));

    // A new page: the shim connects again and the page reports once more.
    movie.AllowNextNavigation();
    movie.LoadPage(page);
    ASSERT_TRUE(RunUntil([&] { return link.Connections() == 2 && movie.GetShim()->IsConnected(); }, Wait));
    ASSERT_TRUE(RunUntil(
        [&] {
            const auto messages = link.Messages();
            return std::count(messages.begin(), messages.end(), std::string("Version,1.0")) == 2;
        },
        Wait));
}

// The whole road in one process: the scene visualizer on the real movie link,
// its web view with the scene page and shim, the engine service's command
// group behind the link.
TEST_F(MovieViewTest, TheSceneShowsWhatTheProgramSendsAndTheUsersDragMovesTheEngine)
{
    Services::Engine* engine = CoreImp::Get().GetEngine();
    ASSERT_NE(engine, nullptr);
    EventDelivery::SetMarshaller(&marshaller);
    const auto gui = [this] { marshaller.RunPending(); };
    auto* scene = new UI::Controls::FlashVisualizer(frame, 0, UI::Controls::FlashWebHost::Create());
    scene->SetPendingCallRunner(gui);
    scene->SetSize(frame->GetClientSize());
    MovieWebView* movie = static_cast<UI::Controls::FlashWebHost*>(scene->GetHost())->GetView();
    ASSERT_NE(movie, nullptr);

    scene->InitMovie(L"");
    scene->Initialize();
    EXPECT_TRUE(EndsWith(scene->GetMoviePath(), L"/SONVIA.html"));
    ASSERT_TRUE(RunUntil([&] { return scene->GetLink().IsConnected(); }, Wait));

    scene->SetGripEnable(1);
    scene->AddSound(L"");
    scene->SetListenerPosition(0.25f, 0.75f);
    ASSERT_TRUE(RunUntil([&] { return Evaluate(*movie, "snMovie.scene.listener.x") == "0.25"; }, Wait));
    EXPECT_EQ(Evaluate(*movie, "snMovie.scene.statusText"), "UnLocked");
    SaveScreenshot(frame, "scene-visualizer.png");

    const wxSize size = movie->GetView()->GetClientSize();
    const int bar = 28;
    const int side = std::min(size.x, size.y - bar) - 16;
    const wxPoint room((size.x - side) / 2, (size.y - bar - side) / 2);
    const wxPoint from = movie->GetView()->ClientToScreen(
        wxPoint(room.x + static_cast<int>(0.25 * side), room.y + static_cast<int>(0.75 * side)));
    wxUIActionSimulator hand;
    hand.MouseMove(from);
    hand.MouseDown();
    for (int step = 1; step <= 5; ++step) {
        hand.MouseMove(from.x + step * side / 10, from.y - step * side / 20);
        ProcessEvents();
    }
    hand.MouseUp();
    // The engine takes a position's x and y one after the other from its
    // queue of changes, so a look in between sees the new x with the
    // previous step's y: the test waits for the place the drag ended at.
    float x = 0, y = 0;
    ASSERT_TRUE(RunUntil(
        [&] {
            gui();
            engine->GetListenerPosition(&x, &y);
            return x > 0.7f && std::abs(y - 0.5f) <= 0.05f;
        },
        Wait))
        << x << "," << y;
    ASSERT_TRUE(RunUntil(
        [&] {
            gui();
            return scene->IsDirty() == 1;
        },
        Wait))
        << "the page's SkinDirty reached the scene";
    EXPECT_FLOAT_EQ(scene->GetMovieVersion(), 1.0f);
}

// The scene visualizer on the real link and page, as the program runs it.
class SceneViewTest : public MovieViewTest {
protected:
    SceneViewTest() { EventDelivery::SetMarshaller(&marshaller); }

    UI::Controls::FlashVisualizer* MakeScene()
    {
        scene = new UI::Controls::FlashVisualizer(frame, 0, UI::Controls::FlashWebHost::Create());
        scene->SetPendingCallRunner([this] { marshaller.RunPending(); });
        scene->SetSize(frame->GetClientSize());
        movie = static_cast<UI::Controls::FlashWebHost*>(scene->GetHost())->GetView();
        scene->InitMovie(L"");
        scene->Initialize();
        return scene;
    }
    // Runs the GUI thread's marshalled calls too.
    bool Until(const std::function<bool()>& condition)
    {
        return RunUntil(
            [&] {
                marshaller.RunPending();
                return condition();
            },
            Wait);
    }
    // A point of the page's named control in screen coordinates (`across`
    // from its left), or (-1, -1) while the page shows no such control.
    wxPoint ControlPoint(const std::string& name, double across = 0.5)
    {
        const std::string box = Evaluate(*movie, "(function(){var b=snMovie.controls()['" + name +
                                                     "'];return b?[b.x,b.y,b.w,b.h].join(' '):'';})()");
        double x = 0, y = 0, w = 0, h = 0;
        if (std::sscanf(box.c_str(), "%lf %lf %lf %lf", &x, &y, &w, &h) != 4)
            return wxPoint(-1, -1);
        return movie->GetView()->ClientToScreen(wxPoint(static_cast<int>(x + w * across), static_cast<int>(y + h / 2)));
    }
    void ClickControl(const std::string& name, double across = 0.5)
    {
        wxPoint point;
        ASSERT_TRUE(Until([&] { return (point = ControlPoint(name, across)).x >= 0; })) << name;
        wxUIActionSimulator hand;
        hand.MouseMove(point);
        hand.MouseClick();
    }

    UI::Controls::FlashVisualizer* scene = nullptr;
    MovieWebView* movie = nullptr;
    // The home task (id 0), for a test that adds it to the task service,
    // which goes with the test's core.
    RecordingBrowserTask home;
};

// The movie's commands the visualizer heard, by name.
class MovieMessageNames : public API::IEventHandler {
public:
    int Invoke(API::IBase*, API::IEventArgs* args) override
    {
        if (auto* message = dynamic_cast<UI::Controls::FlashEventArgs*>(args))
            names.push_back(Narrow(message->Name));
        return 0;
    }
    SONVIA_RESERVED_SLOTS
    std::vector<std::string> names;
};

// The colour CSS gives hsl(hue, 70%, 55%), as 0..255 channels.
std::array<int, 3> SoundColour(int index)
{
    const double hue = (index * 67 % 360) / 60.0;
    const double chroma = (1 - std::abs(2 * 0.55 - 1)) * 0.7;
    const double second = chroma * (1 - std::abs(std::fmod(hue, 2.0) - 1));
    const double low = 0.55 - chroma / 2;
    double rgb[3] = {0, 0, 0};
    const int sector = static_cast<int>(hue);
    const int strong[6] = {0, 1, 1, 2, 2, 0};
    const int weak[6] = {1, 0, 2, 1, 0, 2};
    rgb[strong[sector]] = chroma;
    rgb[weak[sector]] = second;
    return {static_cast<int>(std::lround((rgb[0] + low) * 255)), static_cast<int>(std::lround((rgb[1] + low) * 255)),
            static_cast<int>(std::lround((rgb[2] + low) * 255))};
}

TEST_F(SceneViewTest, EverySoundIsDrawnWhereTheProgramPutsIt)
{
    MakeScene();
    ASSERT_TRUE(Until([&] { return scene->GetLink().IsConnected(); }));
    const float places[3][2] = {{0.1f, 0.2f}, {0.5f, 0.9f}, {0.85f, 0.35f}};
    for (int i = 0; i < 3; ++i)
        scene->AddSound(L"");
    for (int i = 0; i < 3; ++i)
        scene->SetSoundPosition(places[i][0], places[i][1], i);
    ASSERT_TRUE(Until([&] { return Evaluate(*movie, "String(snMovie.scene.sounds[2].x)") == "0.85"; }));

    // The room as the page lays it out: a square above the 28-pixel bar.
    const wxSize size = movie->GetView()->GetClientSize();
    const double side = std::min(size.x, size.y - 28) - 16;
    const double left = (size.x - side) / 2;
    const double top = (size.y - 28 - side) / 2;
    const double radius = std::max(7.0, side * 0.035);
    // The page draws at its next frame, after the model changed.
    EXPECT_TRUE(Until([&] {
        const std::string lastX = Evaluate(
            *movie, "String(snMovie.drawn.sounds.length == 3 ? snMovie.drawn.sounds[2].x : -1)");
        return std::abs(std::atof(lastX.c_str()) - (left + places[2][0] * side)) <= 0.5;
    }));
    std::istringstream drawn(Evaluate(
        *movie, "snMovie.drawn.sounds.map(function(p){return p.x + ' ' + p.y;}).join(' ')"));
    std::string probe = "(function(){var c=document.getElementById('scene').getContext('2d'),"
                        "r=window.devicePixelRatio||1,p=[";
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const double x = left + places[i][0] * side;
        const double y = top + places[i][1] * side;
        double drawnX = -1, drawnY = -1;
        drawn >> drawnX >> drawnY;
        EXPECT_NEAR(x, drawnX, 0.5);
        EXPECT_NEAR(y, drawnY, 0.5);
        // Inside the disc, clear of its number.
        probe += (i > 0 ? "," : "") + std::to_string(x - 0.55 * radius) + "," + std::to_string(y - 0.55 * radius);
    }
    probe += "];var o=[];for(var i=0;i<p.length;i+=2){var d=c.getImageData(Math.round(p[i]*r),Math.round(p[i+1]*r),1,1)"
             ".data;o.push(d[0]+' '+d[1]+' '+d[2]);}return o.join(' ');})()";
    std::istringstream pixels(Evaluate(*movie, probe));
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const std::array<int, 3> expected = SoundColour(i);
        for (int channel = 0; channel < 3; ++channel) {
            int value = -1;
            pixels >> value;
            EXPECT_NEAR(expected[channel], value, 3) << "channel " << channel;
        }
    }
    SaveScreenshot(frame, "scene-sounds.png");
}

TEST_F(SceneViewTest, TheMenusAndTheTimeLineReachTheProgram)
{
    Services::TaskManager* tasks = CoreImp::Get().GetTaskManager();
    ASSERT_EQ(nullptr, tasks->FindTask(0));
    tasks->AddTask(&home);
    StatusBoxes boxes;
    MakeScene();
    MovieMessageNames heard;
    Subscription heardHeld(scene->GetLink().MovieMessage, heard);
    ASSERT_TRUE(Until([&] { return scene->GetLink().IsConnected(); }));

    // A picture that does not load: the program's not-found item and its message.
    const std::wstring missing = VisualFolder() + L"/missing-picture.png";
    scene->SetItemIcon(missing);
    const std::wstring message = L"1 Error: Picture could not be loaded,\n" + missing;
    ASSERT_TRUE(Until([&] { return std::count(boxes.shown.begin(), boxes.shown.end(), message) == 1; }))
        << (boxes.shown.empty() ? std::string() : Narrow(boxes.shown.back()));
    ASSERT_TRUE(Until([&] { return EndsWith(Helpers::FromUtf8(Evaluate(*movie, "String(snMovie.scene.errors[0])")),
                                            L"/NotFound.swf"); }));

    // The visual menu: the picture goes, and the service's page opens and closes.
    scene->ToggleMenu(0);
    ClickControl("remove");
    ASSERT_TRUE(Until([&] { return scene->GetItemIcon().empty() && scene->IsDirty() == 1; }));
    ClickControl("online");
    ASSERT_TRUE(Until([&] { return home.addresses.size() == 1; }));
    EXPECT_EQ(1, tasks->IsTaskVisible(&home));
    scene->ToggleMenu(0);
    ASSERT_TRUE(Until([&] { return std::count(heard.names.begin(), heard.names.end(), "CloseUrl") == 1; }));
    EXPECT_EQ(ControlPoint("online"), wxPoint(-1, -1)) << "the menu is closed";

    // The time line of a playing song: a click three quarters along seeks there.
    const std::string song = (sonvia::ToPath(VisualFolder()) / "timeline-song.wav").string();
    ASSERT_EQ("", sonvia::input::test::WriteWav(song, sonvia::input::test::MakeSignal(44100 * 20, 2), 2, 44100));
    Services::Engine* engine = CoreImp::Get().GetEngine();
    engine->LoadFile(Helpers::FromUtf8(song));
    ASSERT_TRUE(Until([&] { return engine->IsPlaying() && engine->GetTotalTime() > 0; }));
    const int total = engine->GetTotalTime();
    scene->SetCurrentTime(engine->GetCurrentTime());
    ASSERT_TRUE(Until([&] { return Evaluate(*movie, "String(snMovie.scene.length)") == std::to_string(total); }));
    ClickControl("timeline", 0.75);
    EXPECT_TRUE(Until([&] { return engine->GetCurrentTime() >= total * 7 / 10; })) << engine->GetCurrentTime();
    EXPECT_EQ(std::count(heard.names.begin(), heard.names.end(), "SetAudioTime"), 0) << "the engine took it";

    // Moves opens the motion menu in the visual menu's place; its rows reach the engine.
    scene->ToggleMenu(0);
    ASSERT_TRUE(Until([&] { return ControlPoint("online").x >= 0; }));
    scene->ToggleMenu(1);
    ASSERT_TRUE(Until([&] { return ControlPoint("reset").x >= 0; }));
    EXPECT_EQ(ControlPoint("online"), wxPoint(-1, -1));
    ClickControl("loop");
    bool loops = false;
    EXPECT_TRUE(Until([&] { return SNV_GetMotionLoop(0, &loops) == 0 && loops; })) << "every target loops";
    const float xs[3] = {0.1f, 0.2f, 0.3f};
    const float ys[3] = {0.4f, 0.5f, 0.6f};
    engine->LoadSourceTranslationData(0, 0, xs, ys, 3);
    // The engine takes the samples in from its queue of changes.
    ASSERT_TRUE(Until([&] {
        engine->RefreshMotionStatus();
        return engine->IsMotionDataPresent();
    }));
    ClickControl("reset");
    EXPECT_TRUE(Until([&] { return !engine->IsMotionDataPresent(); })) << "the recorded motion is cleared";
    engine->Stop();
}

}  // namespace
}  // namespace Sonvia::Testing
