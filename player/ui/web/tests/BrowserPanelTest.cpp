// The browser panel and the browser dialog's panel over a web view without
// WebKit: what they load and when, failed loads, the page's window requests,
// page reads, media links and site icons.
#include "FileSystemPath.h"
#include "BrowserDialog.h"
#include "BrowserPanelEx.h"
#include "FakeWebView.h"
#include "GuiTesting.h"
#include "WebTestSupport.h"
#include "SiteIcons.h"

#include "AddressRule.h"
#include "NavigationGate.h"

#include "OnlineSettings.h"
#include "ServiceReachability.h"
#include "api/ICommandGroup.h"
#include "services/CommandManager.h"
#include "services/ConfigurationManagerImpl.h"
#include "services/PathManager.h"
#include "support/FakeOnlineService.h"
#include "support/LocalHttpServer.h"

#include <wx/dialog.h>
#include <wx/mstream.h>
#include <wx/toplevel.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

namespace Sonvia::Testing {
namespace {

using UI::Panels::BrowserPanel;
using UI::Panels::SiteIcons;
using Gate = Web::NavigationGate;

// Exposes the panel's state and records the media links offered to it.
class TestPanel : public BrowserPanel {
public:
    using BrowserPanel::BrowserPanel;
    // Returning true claims the link, so the panel refuses to load it: after b.mp3 is offered
    // here, the view's Navigate gives false.
    bool HandleMediaLink(const std::wstring& url) override
    {
        media.push_back(url);
        return true;
    }
    // False while one unfiltered load is still owed; the load that uses it up sets this to true
    // again.
    bool FilterArmed() const { return m_filterArmed; }
    std::vector<std::wstring> media;
};

// Built with the program's own rule, so an expected local address is spelled as the panel spells
// the one it loads.
std::string FileUrl(const std::wstring& path)
{
    return Web::AddressRule::FileUrl(Helpers::ToUtf8(path));
}

// The service's real answer as the panels read it, which the test gives when
// it likes: until then each check waits (or ends with its abort flag).
class HeldAnswer {
public:
    // The panel's own check is cleared first, so that the answer has to come through
    // ServiceReachability, where the waiting check is then set.
    HeldAnswer()
    {
        BrowserPanel::SetReachabilityCheck(nullptr);
        // A check the reachability thread began may outlive this object: it holds the answer.
        Net::ServiceReachability::SetCheck([answer = mAnswer](const std::atomic<bool>* abort) {
            // A negative value means no answer yet. The abort pointer may be null, as in
            // CheckElsewhere, so it is tested before it is read.
            while (answer->load() < 0 && !(abort != nullptr && abort->load()))
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            // A check ended by its abort flag still finds -1 here and so reports the service as
            // unreachable.
            return answer->load() == 1;
        });
    }
    ~HeldAnswer() { Net::ServiceReachability::SetCheck(nullptr); }
    // With two copies, the end of one would remove the check that the other still counts on.
    HeldAnswer(const HeldAnswer&) = delete;
    HeldAnswer& operator=(const HeldAnswer&) = delete;
    // May be called again with another value, but a check that has already ended does not see it:
    // the offline test gives false, then true, and needs a new check before the panel hears of it.
    void Give(bool reachable) { *mAnswer = reachable ? 1 : 0; }
    // A check on another thread, as the panels' workers make them: heard by
    // every panel that waits.
    static void CheckElsewhere()
    {
        // The check has no abort flag and is joined, so Give must come first or this call waits
        // without end. On return the check has finished.
        std::thread([] { Net::ServiceReachability::CheckNow(nullptr); }).join();
    }

private:
    // -1 is no answer yet, 0 unreachable, 1 reachable. The running check shares ownership, and
    // being atomic it can be set on the test's thread while another polls it.
    const std::shared_ptr<std::atomic<int>> mAnswer = std::make_shared<std::atomic<int>>(-1);
};

class BrowserPanelTest : public ::testing::Test {
protected:
    BrowserPanelTest()
    {
        // Made in the constructor's body because the members, the core among them, are complete by
        // then.
        frame = new wxFrame(nullptr, wxID_ANY, "browser", wxDefaultPosition, wxSize(640, 480));
        frame->Show();
    }
    ~BrowserPanelTest() override
    {
        // The panel is closed while its frame still exists. A test that destroys the panel itself
        // must set the pointer to null, or this would use a deleted window.
        if (panel != nullptr)
            panel->Close();
        // wx only queues the deletion of a top-level window, so events are run afterwards, while
        // the core and the fakes are still there to serve it.
        frame->Destroy();
        ProcessEvents();
    }
    TestPanel* Make(const std::wstring& url)
    {
        panel = new TestPanel(frame, url);
        panel->Initialize();
        // Last gives the newest fake, so it is read straight after Initialize; once a dialog
        // opens, Last means the dialog's view while this member still means the panel's.
        view = FakeWebView::Last();
        return panel;
    }
    std::string Page(const wchar_t* name) { return FileUrl(BrowserPanel::LocalPage(name)); }

    // The order of these members matters: the core is built first and destroyed last, so the
    // others can rely on it throughout.
    ShellCore core;
    FakeWebView::Installed fakes;
    CookieJar cookies;
    Reachability service;
    wxFrame* frame;
    // Null before Make and after a test has destroyed the panel; the destructor goes by this.
    TestPanel* panel = nullptr;
    FakeWebView* view = nullptr;
};

TEST_F(BrowserPanelTest, NavigateLoadsOnlyWhatChanged)
{
    Make(L"http://s.test/home");
    ASSERT_NE(view, nullptr);
    // The service answers at once here, so both loads are already recorded when Make returns:
    // first the connecting page, then the start address.
    EXPECT_EQ(view->loads, (std::vector<std::string>{Page(L"connecting.html"), "http://s.test/home"}));

    // The page shown, the login the same: nothing, but filterNext is kept.
    panel->Navigate(L"http://s.test/home", false);
    EXPECT_EQ(view->loads.size(), 2u);
    EXPECT_FALSE(panel->FilterArmed());
    // An .mp3 link is chosen because the filter would stop it. It passes only because Navigate was
    // called with false, and its passing arms the filter again.
    EXPECT_TRUE(view->Navigate(Gate::LinkClicked, L"http://s.test/a.mp3")) << "one load passes unfiltered";
    EXPECT_TRUE(panel->FilterArmed());
    // The same kind of link is now stopped and handed to HandleMediaLink, which is why only b.mp3
    // and not a.mp3 is in the recorded list.
    EXPECT_FALSE(view->Navigate(Gate::LinkClicked, L"http://s.test/b.mp3"));
    EXPECT_EQ(panel->media, (std::vector<std::wstring>{L"http://s.test/b.mp3"}));

    // A log-in reloads the same page.
    panel->Navigate(L"http://s.test/home", true);
    // Counted after the call above, so whatever that call loaded is left out and the one further
    // load can only come from the log-in.
    const size_t before = view->loads.size();
    cookies.LogIn(L"ann");
    panel->Navigate(L"http://s.test/home", true);
    EXPECT_EQ(view->loads.size(), before + 1);
    EXPECT_EQ(view->loads.back(), "http://s.test/home");

    // Unreachable: the offline page takes its place, the address is kept.
    service.reachable = false;
    panel->Navigate(L"http://s.test/other", true);
    EXPECT_EQ(view->loads.back(), Page(L"noconnection.html"));
    EXPECT_EQ(panel->GetUrl(), L"http://s.test/other");
    const size_t offline = view->loads.size();
    // The view's current address is the offline page's file address, while GetUrl still gives the
    // page that was asked for; passing the former is what a plain reload amounts to.
    panel->Navigate(view->currentUrl, true);
    EXPECT_EQ(view->loads.size(), offline) << "the offline page again, still offline: nothing";

    // Back online: the offline page's own address loads again.
    service.reachable = true;
    panel->Navigate(view->currentUrl, true);
    // Only the service's state has changed since the last call with this address, so the one extra
    // load is due to that.
    EXPECT_EQ(view->loads.size(), offline + 1);
}

TEST_F(BrowserPanelTest, WithoutAStartAddressThePanelStaysOnTheConnectingPage)
{
    Make(L"");
    // The service is reachable, but with an empty address there is nothing to follow the
    // connecting page.
    EXPECT_EQ(view->loads, (std::vector<std::string>{Page(L"connecting.html")}));
    service.reachable = false;
    panel->Close();
    panel->Destroy();
    // Cleared because the panel is gone; Make sets it to the second panel.
    panel = nullptr;
    ProcessEvents();
    Make(L"http://s.test/home");
    // When the service is already known to be away, the offline page is the first load and no
    // connecting page comes before it.
    EXPECT_EQ(view->loads, (std::vector<std::string>{Page(L"noconnection.html")}));
}

TEST_F(BrowserPanelTest, AFailedLoadShowsTheErrorPageExceptForVideos)
{
    Make(L"http://s.test/home");
    const size_t before = view->loads.size();
    view->Fail(L"http://s.test/clip.flv");
    // A failed .flv address is passed over by its ending, so the page around the video stays.
    EXPECT_EQ(view->loads.size(), before);
    view->Fail(L"http://s.test/page.html");
    ASSERT_EQ(view->loads.size(), before + 1);
    EXPECT_EQ(view->loads.back(), Page(L"errorpage.html"));
    // Page gives UTF-8 and the view reports wide strings, hence the conversion. Without this case,
    // a missing error page would load itself over and over.
    view->Fail(Helpers::FromUtf8(Page(L"errorpage.html")));
    EXPECT_EQ(view->loads.size(), before + 1) << "the error page failing does not load itself again";
}

TEST_F(BrowserPanelTest, WindowRequestsActOnlyWhenAllowed)
{
    Make(L"http://s.test/home");
    const wxSize size = frame->GetClientSize();
    view->RequestWindow(1, L"");
    // Request 1 asks for a close and request 8 for a size, as the dialog test below also uses
    // them; in the main window only the view itself may follow.
    view->RequestWindow(8, L"", 300, 200);
    EXPECT_EQ(panel->GetBrowser()->GetSize(), wxSize(300, 200)) << "the web view itself takes the size";
    // Lets a close that was only queued take effect before the frame is looked at.
    ProcessEvents();
    EXPECT_TRUE(frame->IsShown());
    EXPECT_EQ(frame->GetClientSize(), size);
}

// The commands that "sns://" links reach under its prefix.
class RecordingCommands : public Services::ICommandGroup {
public:
    // Only the pointer is kept, so the prefix must outlive this object, as a string literal does.
    explicit RecordingCommands(const char* prefix) : mPrefix(prefix)
    {
        CoreImp::Get().GetCommandManager()->RegisterCommandGroup(mPrefix, this);
    }
    // Registering null under the same prefix keeps the command manager from calling an object that
    // is gone.
    ~RecordingCommands() override { CoreImp::Get().GetCommandManager()->RegisterCommandGroup(mPrefix, nullptr); }
    // Refuses the form with a plain argument list, so the record holds only commands that arrive
    // with named arguments.
    bool ExecuteCommand(const std::wstring&, const std::vector<std::wstring>&) override { return false; }
    bool ExecuteCommand(const std::wstring& command, std::map<std::wstring, std::wstring>&) override
    {
        run.push_back(command);
        return true;
    }
    SONVIA_RESERVED_SLOTS

    std::vector<std::wstring> run;

private:
    const char* mPrefix;
};

// Return on the question must not run what a page outside the online
// service asked for.
TEST_F(BrowserPanelTest, ACommandLinkFromAnotherSiteAsksWithNoAsTheDefaultAndRunsOnlyOnYes)
{
    // The prefix is what the link names in g=zz; its c=go is the command that should be recorded.
    RecordingCommands commands("zz");
    StatusBoxes boxes;
    Make(L"http://evil.test/home");
    ASSERT_TRUE(view->Navigate(Gate::LinkClicked, L"http://evil.test/page.html"));
    // No comes first, then Yes. If the command also ran on No, the record would hold "go" twice.
    for (const int answer : {0, 1}) {
        boxes.questionAnswer = answer;
        EXPECT_FALSE(view->Navigate(Gate::LinkClicked, L"sns://evil.test/?g=zz&c=go"));
    }
    ASSERT_EQ(boxes.shown.size(), 2u);
    // Searching backwards from position 0 can match only at the start, so this tests the beginning
    // of the text and leaves the rest open.
    EXPECT_EQ(boxes.shown[0].rfind(L"3 The page at evil.test asks SONVIA to run the link\n", 0), 0u)
        << Narrow(boxes.shown[0]);
    EXPECT_EQ(boxes.noByDefault, (std::vector<bool>{true, true}));
    EXPECT_EQ(commands.run, (std::vector<std::wstring>{L"go"})) << "run once, on Yes";
}

// Records the client sizes it is given.
class RecordingDialog : public wxDialog {
public:
    RecordingDialog() : wxDialog(nullptr, wxID_ANY, "dialog")
    {
        // The handler neither skips the event nor destroys the dialog, so a close is only counted
        // and the dialog lives on until the test destroys it.
        Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { ++closes; });
    }
    std::vector<wxSize> sizes;
    int closes = 0;

protected:
    // Records the size and then passes it on, so the dialog is really resized as well.
    void DoSetClientSize(int width, int height) override
    {
        sizes.emplace_back(width, height);
        wxDialog::DoSetClientSize(width, height);
    }
};

TEST_F(BrowserPanelTest, TheDialogPanelResizesTwiceAndClosesItsDialog)
{
    auto* dialog = new RecordingDialog();
    // A child of the dialog, which therefore deletes it; the test closes it but does not destroy
    // it.
    auto* inside = new UI::BrowserPanelEx(dialog, L"http://s.test/popup");
    inside->Initialize();
    FakeWebView* popup = FakeWebView::Last();
    EXPECT_EQ(popup->loads, (std::vector<std::string>{"http://s.test/popup"})) << "no connecting page first";
    popup->Fail(L"http://s.test/gone.html");
    EXPECT_EQ(popup->loads.back(), Page(L"errorpage.html"));

    popup->RequestWindow(8, L"", 400, 300);
    // Both permissions start out off, so the same request is sent before and after each one is
    // given.
    EXPECT_TRUE(dialog->sizes.empty()) << "resizing not allowed yet";
    inside->SetResizeAllowed(true);
    popup->RequestWindow(8, L"", 400, 300);
    // A request for 400 by 300 first sets 401 by 300 and then the size asked for, so the dialog
    // gets a change of size even if it already had the final one.
    EXPECT_EQ(dialog->sizes, (std::vector<wxSize>{wxSize(401, 300), wxSize(400, 300)}));

    popup->RequestWindow(1, L"");
    EXPECT_EQ(dialog->closes, 0);
    inside->SetCloseAllowed(true);
    popup->RequestWindow(1, L"");
    EXPECT_EQ(dialog->closes, 1);
    inside->Close();
    dialog->Destroy();
}

std::vector<UI::BrowserDialog*> OpenBrowserDialogs()
{
    std::vector<UI::BrowserDialog*> dialogs;
    for (wxWindow* window : wxTopLevelWindows) {
        // A destroyed dialog stays in wx's window list until it is really deleted, so those
        // waiting for deletion are passed over.
        if (auto* dialog = dynamic_cast<UI::BrowserDialog*>(window); dialog != nullptr && !wxPendingDelete.Member(dialog))
            dialogs.push_back(dialog);
    }
    return dialogs;
}

TEST_F(BrowserPanelTest, ANewWindowOpensADialogAndTheNextFilteredLoadIsCancelledOnce)
{
    Make(L"http://s.test/home");
    EXPECT_TRUE(view->Navigate(Gate::LinkClicked, L"http://s.test/page.html"));
    view->RequestWindow(4, L"http://s.test/new.html");
    const auto dialogs = OpenBrowserDialogs();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_TRUE(dialogs[0]->IsShown());
    // A modal dialog would hold up the page's request until it was closed, and the checks below
    // could not run.
    EXPECT_FALSE(dialogs[0]->IsModal());
    FakeWebView* popup = FakeWebView::Last();
    EXPECT_EQ(popup->loads, (std::vector<std::string>{"http://s.test/new.html"}));
    // The dialog gives its panel both permissions, which a BrowserPanelEx made on its own does not
    // have.
    EXPECT_TRUE(dialogs[0]->GetBrowserPanel()->IsResizeAllowed());
    EXPECT_TRUE(dialogs[0]->GetBrowserPanel()->IsCloseAllowed());

    // The request for a new window leaves one cancellation behind. The same address is tried twice
    // to show that it is used up by the first load.
    EXPECT_FALSE(view->Navigate(Gate::Other, L"http://s.test/after.html"));
    EXPECT_TRUE(view->Navigate(Gate::Other, L"http://s.test/after.html"));

    // The page closes its new window: the dialog goes away.
    popup->RequestWindow(1, L"");
    ProcessEvents();
    EXPECT_TRUE(OpenBrowserDialogs().empty());
}

TEST_F(BrowserPanelTest, LinksAndTheIconAreReadFromThePage)
{
    Make(L"http://s.test:81/music/list.html");
    view->links = {L"a.mp3", L"https://x/b.mp3", L"/c.mp3?x=1", L"page.html", L"STREAM.MP3", L"lists/WEB3.XSPF",
                   L"A.mp3", L"./music/../music/a.mp3"};
    // Two candidates, so the result shows that the "shortcut icon" entry is chosen although the
    // plain "icon" comes first.
    view->headLinks = {{L"icon", L"no.ico"}, {L"shortcut icon", L"/favicon.png"}};
    // The fake view answers within the call, so the result can be checked right after it.
    std::vector<std::wstring> found;
    panel->GetBrowser()->GetLinksByExtension({L"mp3", L"xspf"},
                                             [&](const std::vector<std::wstring>& links) { found = links; });
    // "A.mp3" is another file than "a.mp3"; "./music/../music/a.mp3" is that one.
    EXPECT_EQ(found, (std::vector<std::wstring>{L"http://s.test:81/music/a.mp3", L"https://x/b.mp3",
                                                L"http://s.test:81/c.mp3?x=1", L"http://s.test:81/music/STREAM.MP3",
                                                L"http://s.test:81/lists/WEB3.XSPF", L"http://s.test:81/music/A.mp3"}));
    std::wstring icon;
    panel->GetBrowser()->GetIconURL([&](const std::wstring& url) { icon = url; });
    EXPECT_EQ(icon, L"http://s.test:81/favicon.png");
}

TEST_F(BrowserPanelTest, MediaExtensionsComeFromTheEngineAndThePlaylistFormats)
{
    Make(L"http://s.test/home");
    const auto& extensions = panel->GetMediaExtensions();
    // Only the presence of each ending is checked, so the list's order and further entries do not
    // matter.
    for (const wchar_t* extension : {L"mp3", L"m3u", L"pls", L"xspf"})
        EXPECT_NE(std::find(extensions.begin(), extensions.end(), extension), extensions.end()) << Narrow(extension);
}

std::string PngBytes()
{
    // Larger than the icons the panels use: the 16 by 16 size checked later proves that the
    // picture was scaled on its way.
    wxImage image(32, 32);
    image.SetRGB(wxRect(0, 0, 32, 32), 200, 40, 40);
    wxMemoryOutputStream out;
    image.SaveFile(out, wxBITMAP_TYPE_PNG);
    // The string has its full length before the copy, because CopyTo writes into memory that must
    // already be there.
    std::string bytes(out.GetSize(), '\0');
    out.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

// A site's icon as the panels have it: planned and read on the window's
// thread, fetched on a thread of its own.
wxImage LoadSiteIcon(const std::wstring& page, std::wstring& iconUrl)
{
    // Plan also writes to iconUrl: an empty one may come back filled with the site's favicon
    // address.
    const SiteIcons::Source source = SiteIcons::Plan(page, iconUrl);
    // Without a cache file there is nothing to fetch, and the icon known beforehand, which may be
    // an invalid image, is the answer.
    if (source.cache.empty())
        return source.known;
    // The join makes it valid to capture source by reference and ensures that the cache file is
    // finished before it is read.
    if (!SiteIcons::IsCached(source))
        std::thread([&source] { SiteIcons::Fetch(source.address, source.cache, nullptr); }).join();
    return SiteIcons::Read(source.cache);
}

TEST_F(BrowserPanelTest, SiteIconsAreFetchedOnceIntoTheCacheAndAFailureIsRemembered)
{
    sonvia::test::FakeOnlineService server;
    server.addFile("/icon.png", PngBytes(), "image/png");
    const std::wstring iconUrl = Helpers::FromUtf8(server.url("/icon.png"));
    const std::filesystem::path temp = sonvia::ToPath(CoreImp::Get().GetPathManager()->GetTempFolder());
    const auto requests = [&] { return server.requestCount("/icon.png"); };

    std::wstring none;
    EXPECT_FALSE(LoadSiteIcon(L"file:///tmp/page.html", none).IsOk());
    // This host shares the cache name b.test with the page below, so it must not leave an empty
    // file behind: that would count as a remembered failure there.
    EXPECT_FALSE(LoadSiteIcon(L"https://a.b.test/", none).IsOk());

    std::wstring icon = iconUrl;
    wxImage first = LoadSiteIcon(L"http://www.b.test/page", icon);
    ASSERT_TRUE(first.IsOk());
    EXPECT_EQ(first.GetSize(), wxSize(16, 16));
    EXPECT_TRUE(std::filesystem::exists(temp / "b.test.ico"));
    EXPECT_TRUE(LoadSiteIcon(L"http://other.b.test/x", icon).IsOk()) << "cached: " << requests();
    EXPECT_EQ(requests(), 1u);

    // A host name without a dot is used whole for the file. This is the second and last request
    // for the icon, hence the count of 2 further down.
    EXPECT_TRUE(LoadSiteIcon(L"http://one/page", icon).IsOk());
    EXPECT_TRUE(std::filesystem::exists(temp / "one.ico"));

    // A file that holds nothing, written now: no icon, and not fetched again.
    { std::ofstream(temp / "empty.test.ico"); }
    EXPECT_FALSE(LoadSiteIcon(L"http://www.empty.test/", icon).IsOk());
    EXPECT_EQ(requests(), 2u);

    // No icon address: the domain's favicon, which the cache already holds.
    std::filesystem::copy_file(temp / "b.test.ico", temp / "c.test.ico");
    std::wstring filled;
    EXPECT_TRUE(LoadSiteIcon(L"http://www.c.test/", filled).IsOk());
    // The empty address was filled in by Plan. Nothing had to be fetched from it, since c.test.ico
    // was already there.
    EXPECT_EQ(filled, L"http://www.c.test/favicon.ico");

    // An icon that cannot be had (longer than any icon, an error, a server
    // that does not answer in time) is no icon, remembered as an empty file:
    // a later start that day does not ask again.
    server.addFile("/huge.ico", std::string(SiteIcons::MaxBytes + 1, 'x'), "image/x-icon");
    server.addStatus("/missing.ico", 404);
    server.addHanging("/silent.ico");
    auto* settings = CoreImp::Get().GetConfiguration()->GetConfiguration().GetSection(L"appSettings");
    const std::wstring timeout = settings->Get(Net::OnlineSettings::TotalTimeout);
    // The silent address fails only when the total time limit runs out, so the limit is lowered
    // for this loop and the saved value put back after it.
    settings->Set(Net::OnlineSettings::TotalTimeout, L"1");
    for (const char* name : {"huge", "missing", "silent"}) {
        // A new variable on each round, since LoadSiteIcon may change the address it is given.
        std::wstring address = Helpers::FromUtf8(server.url("/" + std::string(name) + ".ico"));
        const std::wstring page = L"http://www." + Helpers::FromUtf8(name) + L".test/";
        EXPECT_FALSE(LoadSiteIcon(page, address).IsOk()) << name;
        EXPECT_TRUE(std::filesystem::exists(temp / (std::string(name) + ".test.ico"))) << name;
        EXPECT_EQ(0u, std::filesystem::file_size(temp / (std::string(name) + ".test.ico"))) << name;
        EXPECT_FALSE(LoadSiteIcon(page, address).IsOk()) << name;
        // Two loads but one request: the empty file left by the first answers the second.
        EXPECT_EQ(1u, server.requestCount("/" + std::string(name) + ".ico")) << name;
    }
    settings->Set(Net::OnlineSettings::TotalTimeout, timeout);
    // Lets go of the reply that is still held back for the silent address.
    server.releaseHanging();
    // A fetch works in a file of its own with "icon-" in its name; none may remain, whether the
    // fetch succeeded or failed.
    for (const auto& entry : std::filesystem::directory_iterator(temp))
        EXPECT_EQ(std::string::npos, entry.path().filename().string().find("icon-")) << "a fetch's own file stays";

    // The online service's own pages (on 127.0.0.1 in tests) show the program's logo.
    std::wstring service;
    EXPECT_TRUE(LoadSiteIcon(L"http://127.0.0.1/x", service).IsOk());
    EXPECT_EQ(requests(), 2u);
}

// What a failed fetch left is remembered for a day, by the file's time; then
// the icon is asked for again, for a page and a search provider alike.
TEST_F(BrowserPanelTest, AnEmptyIconFileADayOldIsFetchedAgainAndKeptOrDatedAfresh)
{
    using namespace std::chrono_literals;
    namespace fs = std::filesystem;
    sonvia::test::FakeOnlineService server;
    const std::string png = PngBytes();
    server.addFile("/icon.png", png, "image/png");
    server.addStatus("/missing.ico", 404);
    const fs::path temp = sonvia::ToPath(CoreImp::Get().GetPathManager()->GetTempFolder());
    // Negative for a file dated in the future.
    const auto ageOf = [](const fs::path& file) {
        return fs::file_time_type::clock::now() - fs::last_write_time(file);
    };
    struct Row {
        const char* what;
        std::string bytes;
        // Taken off the present time, so a negative age dates the file ahead.
        std::chrono::hours age;
        const char* served;
        bool fetched;
        // Tells both whether an image comes back and whether the cache file holds bytes
        // afterwards.
        bool icon;
    };
    // The rows at 23 and 25 hours stand on either side of the one-day limit. An empty file dated
    // ahead is fetched again too, or it might block its icon for long; a file with a real icon
    // does not expire at all.
    const Row rows[] = {
        {"empty, an hour old", "", 1h, "/icon.png", false, false},
        {"empty, almost a day old", "", 23h, "/icon.png", false, false},
        {"empty, a day old", "", 25h, "/icon.png", true, true},
        {"empty, a day old, failing again", "", 25h, "/missing.ico", true, false},
        {"empty, dated a day ahead", "", -25h, "/icon.png", true, true},
        {"an icon a year old", png, 24h * 365, "/icon.png", false, true},
    };
    int number = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row has a domain of its own, so no row finds the cache file of another.
        const std::string domain = "row" + std::to_string(++number) + ".test";
        const fs::path cache = temp / (domain + ".ico");
        // The temporary stream is closed at the end of this statement. The date must be set after
        // that, because a later write would renew it.
        std::ofstream(cache, std::ios::binary) << row.bytes;
        fs::last_write_time(cache, fs::file_time_type::clock::now() - row.age);
        // The rows share one server and mostly one address, so each compares with the count at its
        // own start.
        const size_t asked = server.requestCount(row.served);
        std::wstring address = Helpers::FromUtf8(server.url(row.served));
        EXPECT_EQ(row.icon, LoadSiteIcon(Helpers::FromUtf8("http://www." + domain + "/"), address).IsOk());
        EXPECT_EQ(asked + (row.fetched ? 1 : 0), server.requestCount(row.served));
        EXPECT_EQ(row.icon, fs::file_size(cache) > 0);
        if (row.fetched) {
            EXPECT_LT(ageOf(cache), 1h) << "dated by the fetch";
        }
        if (row.fetched && !row.icon) {
            // The failed retry must have dated the empty file afresh; with the old date this
            // second load would ask the server again.
            EXPECT_FALSE(LoadSiteIcon(Helpers::FromUtf8("http://www." + domain + "/"), address).IsOk());
            EXPECT_EQ(asked + 1, server.requestCount(row.served)) << "remembered afresh";
        }
    }

    // A page's icon, fetched on the panel's own thread by the same rule.
    const fs::path cache = temp / "page.test.ico";
    std::ofstream(cache, std::ios::binary).flush();
    fs::last_write_time(cache, fs::file_time_type::clock::now() - 25h);
    Make(L"http://www.page.test/");
    // Set before GetPageIcon is called, which reads the icon's address from the page.
    view->headLinks = {{L"shortcut icon", Helpers::FromUtf8(server.url("/icon.png"))}};
    const size_t asked = server.requestCount("/icon.png");
    wxImage icon;
    bool answered = false;
    panel->GetPageIcon([&](const wxImage& image) {
        icon = image;
        answered = true;
    });
    // The download runs on another thread and its answer comes back through the window's events,
    // so they are kept running while the test waits.
    ASSERT_TRUE(RunUntil([&] { return answered; }, 30000));
    EXPECT_TRUE(icon.IsOk());
    EXPECT_EQ(asked + 1, server.requestCount("/icon.png"));
}

// The settings the program reads, with no time limit for a transfer: only a
// close or a newer request can end a download from a silent server.
class NoTransferLimit {
public:
    NoTransferLimit() { Net::OnlineSettings::SetLookup(&Lookup); }
    // Leaves a lookup that passes on the settings as they are, the time limit included.
    ~NoTransferLimit() { Net::OnlineSettings::SetLookup(&Setting); }

private:
    static std::wstring Setting(const std::wstring& key)
    {
        Services::ConfigurationManagerImpl* configuration = CoreImp::Get().GetConfiguration();
        // The lookup is static and may stay set after the core has gone, so a missing
        // configuration gives an empty value.
        return configuration != nullptr ? configuration->GetConfiguration().GetSection(L"appSettings")->Get(key)
                                        : std::wstring();
    }
    static std::wstring Lookup(const std::wstring& key)
    {
        // Only the total time limit is replaced; each other key still gets its real setting.
        return key == Net::OnlineSettings::TotalTimeout ? std::wstring(L"0") : Setting(key);
    }
};

// A page's icon on a server that accepts and never answers: the window goes
// on meanwhile, a newer page's icon replaces it, and a close or the panel's
// end stops its download.
TEST_F(BrowserPanelTest, APageIconIsFetchedAsideAndASilentServerHoldsNothing)
{
    // Declared first, so it is the last local to go and the limit stays off for the whole test.
    NoTransferLimit unlimited;
    sonvia::test::LocalHttpServer server;
    // Shared with the server's handler, so the counter exists for as long as the handler does.
    auto hungUp = std::make_shared<std::atomic<int>>(0);
    server.route("/silent.ico", [hungUp](const sonvia::test::HttpRequest&, sonvia::test::HttpReply& reply) {
        // The wait is far longer than the test's own, so the counter rising in time means that the
        // client hung up.
        reply.waitForClose(std::chrono::minutes(10));
        ++*hungUp;
    });
    const std::string png = PngBytes();
    server.route("/icon.png", [png](const sonvia::test::HttpRequest&, sonvia::test::HttpReply& reply) {
        reply.sendResponse(200, png, "image/png");
    });
    const std::wstring silent = Helpers::FromUtf8(server.url("/silent.ico"));
    const std::filesystem::path temp = sonvia::ToPath(CoreImp::Get().GetPathManager()->GetTempFolder());

    Make(L"http://www.silent.test/page.html");
    view->headLinks = {{L"shortcut icon", silent}};
    int olderAnswers = 0;
    panel->GetPageIcon([&](const wxImage&) { ++olderAnswers; });
    // Makes sure that the download is really waiting at the server; otherwise the next steps could
    // pass before it had begun.
    ASSERT_TRUE(server.waitForRequests(1, std::chrono::seconds(30)));
    bool served = false;
    // A queued call runs only if the window's thread is free, so its arrival shows that the silent
    // server does not block it.
    panel->CallAfter([&] { served = true; });
    ASSERT_TRUE(RunUntil([&] { return served; }));
    EXPECT_EQ(0, olderAnswers);

    // A newer page's icon, served: it is the answer, the older one is never given.
    view->headLinks = {{L"shortcut icon", Helpers::FromUtf8(server.url("/icon.png"))}};
    wxImage newer;
    bool answered = false;
    panel->GetPageIcon([&](const wxImage& icon) {
        newer = icon;
        answered = true;
    });
    ASSERT_TRUE(RunUntil([&] { return answered; }, 30000));
    ASSERT_TRUE(newer.IsOk());
    EXPECT_EQ(newer.GetSize(), wxSize(16, 16));
    // Both requests belong to the same page, so the newer icon is stored under the name the older
    // download was meant to fill.
    EXPECT_TRUE(std::filesystem::exists(temp / "silent.test.ico"));
    EXPECT_TRUE(RunUntil([&] { return hungUp->load() == 1; })) << "the older download ended";
    // Gives a late answer from the older request the chance to arrive before its count is checked.
    ProcessEvents();
    EXPECT_EQ(0, olderAnswers);

    // Cached now: answered at once, nothing fetched.
    const size_t before = server.requests().size();
    answered = false;
    panel->GetPageIcon([&](const wxImage& icon) { answered = icon.IsOk(); });
    // No events are run in between, so the callback must have been called before GetPageIcon
    // returned.
    EXPECT_TRUE(answered);
    EXPECT_EQ(before, server.requests().size());

    // A close, then the panel's end, each while a download waits.
    for (const bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroyed" : "closed");
        // The counts run on through the whole test, so each round measures from its own start.
        const int hung = hungUp->load();
        const size_t asked = server.requests().size();
        // New domains are needed here: silent.test now has a cached icon and would be answered
        // without a download.
        Make(destroy ? L"http://www.gone.test/" : L"http://www.closed.test/");
        view->headLinks = {{L"shortcut icon", silent}};
        bool called = false;
        panel->GetPageIcon([&](const wxImage&) { called = true; });
        ASSERT_TRUE(server.waitForRequests(asked + 1, std::chrono::seconds(30)));
        if (destroy) {
            panel->Destroy();
            // wx deletes a child window at once on Destroy, so the pointer is dropped for the
            // fixture's destructor.
            panel = nullptr;
        } else {
            panel->Close();
        }
        EXPECT_TRUE(RunUntil([&] { return hungUp->load() == hung + 1; }));
        // Runs events while the flag captured by reference still exists, so a stray answer would
        // show up in the check below.
        ProcessEvents();
        EXPECT_FALSE(called);
    }
}

// ---- while the answer is not in ------------------------------------------------------------

TEST_F(BrowserPanelTest, UntilTheServiceAnswersThePanelShowsTheConnectingPageThenWhatTheAnswerSays)
{
    const std::string connecting = Page(L"connecting.html");
    const std::string offline = Page(L"noconnection.html");
    struct Row {
        const wchar_t* start;
        bool reachable;
        // The whole list in order, so a page loaded twice or one too many also fails the row.
        std::vector<std::string> loads;
    };
    const Row rows[] = {
        {L"http://s.test/home", true, {connecting, "http://s.test/home"}},
        {L"http://s.test/home", false, {connecting, offline}},
        {L"", false, {connecting, offline}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(Helpers::ToUtf8(row.start) + (row.reachable ? " reachable" : " away"));
        // Made before the panel, so the panel's first check already waits. A new one for each row
        // starts without an answer again.
        HeldAnswer answer;
        Make(row.start);
        // Checked before Give: nothing but the connecting page may load while the answer is open.
        EXPECT_EQ(view->loads, std::vector<std::string>{connecting});
        answer.Give(row.reachable);
        EXPECT_TRUE(RunUntil([&] { return view->loads == row.loads; })) << ::testing::PrintToString(view->loads);
        panel->Close();
        panel->Destroy();
        panel = nullptr;
        ProcessEvents();
    }
}

TEST_F(BrowserPanelTest, APageAskedForWhileTheAnswerIsOutLoadsOnceItIsIn)
{
    {
        // The inner block brings the panel to a loaded page with a known answer; its holder ends
        // there and the next one starts unanswered.
        HeldAnswer answer;
        answer.Give(true);
        Make(L"http://s.test/home");
        ASSERT_TRUE(RunUntil([&] { return view->loads.back() == "http://s.test/home"; }));
    }
    // Another check under way: the answer is not known.
    HeldAnswer answer;
    panel->Navigate(L"http://s.test/next", true);
    EXPECT_EQ(view->loads.back(), Page(L"connecting.html"));
    answer.Give(true);
    // The address asked for during the wait must have been kept, since nobody calls Navigate a
    // second time.
    EXPECT_TRUE(RunUntil([&] { return view->loads.back() == "http://s.test/next"; }))
        << ::testing::PrintToString(view->loads) << Helpers::ToUtf8(view->currentUrl);
    EXPECT_EQ(panel->GetUrl(), L"http://s.test/next");
}

TEST_F(BrowserPanelTest, TheOfflinePageGivesWayOnceTheServiceIsBackUnlessThePageMovedOn)
{
    for (const bool movedOn : {false, true}) {
        SCOPED_TRACE(movedOn ? "moved on" : "still offline");
        HeldAnswer answer;
        answer.Give(false);
        Make(L"http://s.test/home");
        // The panel has to be on the offline page first, because that page is what a returning
        // service replaces.
        ASSERT_TRUE(RunUntil([&] { return view->loads.back() == Page(L"noconnection.html"); }));
        if (movedOn) {
            ASSERT_TRUE(view->Navigate(Gate::LinkClicked, L"http://s.test/elsewhere"));
        }
        // Counted after the user's link, so in the "moved on" round any growth would come from the
        // panel's own reaction.
        const size_t before = view->loads.size();
        answer.Give(true);
        // Heard by the panel first: this runs after the panel's reaction.
        bool reacted = false;
        // Added after the panel was made, and it only queues a call on the panel, so the flag is
        // set on the window's thread once the panel's own reaction has run.
        const int listener = Net::ServiceReachability::AddListener(
            [this, &reacted](Net::ServiceReachability::State) { panel->CallAfter([&reacted] { reacted = true; }); });
        // Giving the answer alone wakes nobody, as the panel's earlier check has ended; a new one
        // has to report the change.
        HeldAnswer::CheckElsewhere();
        EXPECT_TRUE(RunUntil([&] { return reacted; }));
        // The listener holds references to the flag and to this round's panel, so it is removed
        // before either goes away.
        Net::ServiceReachability::RemoveListener(listener);
        if (movedOn) {
            EXPECT_EQ(view->loads.size(), before) << "the page the user went to stays";
        } else {
            EXPECT_EQ(view->loads.back(), "http://s.test/home");
        }
        panel->Close();
        panel->Destroy();
        panel = nullptr;
        ProcessEvents();
    }
}

}  // namespace
}  // namespace Sonvia::Testing
