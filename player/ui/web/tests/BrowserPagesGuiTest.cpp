// The advert, online folders and navigation panels over a web view without
// WebKit, on the program's services: what each lets through, loads itself or
// sends elsewhere, and how the navigation panel keeps its panes in step.
#include "FileSystemPath.h"
#include "LibraryViewsTesting.h"
#include "WebPagesTesting.h"

#include "AdvertPanel.h"
#include "BrowserControl.h"
#include "FakeWebView.h"
#include "LeechPanel.h"
#include "NavigationPanel.h"
#include "OnlineFoldersPanel.h"
#include "PictureControlEx.h"
#include "TextControl.h"
#include "WebTestSupport.h"

#include "AddressRule.h"
#include "NavigationGate.h"
#include "PluginManager.h"
#include "SkinManager.h"
#include "core/CoreImp.h"
#include "events/StatusEventArgs.h"
#include "helpers/Utf8Text.h"
#include "manager/PlaylistManager.h"
#include "model/Playlist.h"
#include "model/PlaylistViewColumn.h"
#include "services/ActionManager.h"
#include "services/PathManager.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/splitter.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace Sonvia::Testing {
namespace {

using UI::Panels::AdvertPanel;
using UI::Panels::BrowserPanel;
using UI::Panels::NavigationPanel;
using UI::Panels::OnlineFoldersPanel;
using Gate = Web::NavigationGate;

// The path goes to UTF-8 for the address rule and its answer comes back wide, because the panels
// take wide addresses.
std::wstring FileAddress(const std::wstring& path)
{
    return Helpers::FromUtf8(Web::AddressRule::FileUrl(Helpers::ToUtf8(path)));
}

// The fake web view keeps its loads as narrow strings, so expected addresses are converted before
// they are compared; failure messages use it too.
std::string Narrowed(const std::wstring& text)
{
    return Helpers::ToUtf8(text);
}

// Replaces whatever the file held. Binary mode keeps the bytes as given, and the temporary stream
// closes at the end of the statement, so a reader started right after the call finds the complete
// text.
void WriteFile(const std::wstring& path, const std::string& text)
{
    std::ofstream(sonvia::PathBytes(path), std::ios::binary) << text;
}

// Holds one panel per test in the frame that all tests share. The constructor resets the shared
// recorders and the web playlist, Make puts the panel in place, and the destructor takes it out
// and checks that the library is back to its starting rows. Tests steer the panel through the
// service answers and the fake views.
class BrowserPages : public ::testing::Test {
protected:
    // Two addresses are left empty on purpose: the feedback action has nothing to load, and no
    // media list address is configured. The settings are in place before the body runs, and so
    // before a panel can read them.
    BrowserPages()
        : settings({{L"AdvertUrl", L"http://ads.test/advert"},
                    {L"OnlineMediaUrl", L"http://ads.test/media"},
                    {L"OnlineFoldersUrl", L"http://folders.test/mine"},
                    {L"GettingStartedUrl", L"http://help.test/start"},
                    {L"FAQUrl", L"http://help.test/faq"},
                    {L"FeedbackUrl", L""},
                    {L"MediaXmlUrl", L""}})
    {
        ViewsWorld::Get().Reset();
        // The recorder is shared between tests, so addresses sent during an earlier one are
        // dropped here.
        RecordingHomeTask::Get().addresses.clear();
        // Emptied as the program empties it: its songs leave the library too,
        // so no later test finds one of them with this test's page.
        ViewsWorld::Get().Playlists().RemoveAllEntries(-3);
        // Counted only after the web playlist has been emptied. Counted earlier, songs left by
        // another test would be part of the expected rows and the comparison in the destructor
        // would fail.
        rows = LibraryRows::Now();
    }
    ~BrowserPages() override
    {
        // The panel is still null if a test ended before it called Make.
        if (panel != nullptr) {
            panel->Close();
            // The frame outlives the test, so its sizer is deleted first and no longer manages the
            // panel when that is destroyed.
            ViewsWorld::Get().Frame()->SetSizer(nullptr, true);
            panel->Destroy();
        }
        // Work still queued by the panel gets its turn before the playlist is emptied, so songs it
        // adds late are removed as well.
        ProcessEvents();
        ViewsWorld::Get().Playlists().RemoveAllEntries(-3);
        EXPECT_EQ(rows, LibraryRows::Now()) << "the library as the test found it";
    }
    // Builds the panel as a child of the shared frame, lets it fill the frame, initialises it and
    // runs the waiting events. Call it once per test: a second call would overwrite the pointer
    // that the destructor uses for cleaning up. Service answers that should affect the start must
    // be set before it.
    template <class Panel, class... Args>
    Panel* Make(Args&&... args)
    {
        auto* made = new Panel(ViewsWorld::Get().Frame(), std::forward<Args>(args)...);
        panel = made;
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(made, 1, wxEXPAND);
        ViewsWorld::Get().Frame()->SetSizer(sizer, true);
        // Taken after construction and before Initialize, so View(0) is the first view made while
        // initialising. With 5 views already in the list, View(1) is the element at index 6.
        first = FakeWebView::All().size();
        made->Initialize();
        ViewsWorld::Get().Frame()->Layout();
        ProcessEvents();
        return made;
    }
    // The fake web view made n-th for the panel (0: its own).
    FakeWebView* View(size_t n = 0) { return FakeWebView::All().at(first + n); }
    // A plain path, not a file address; tests that need the address form pass it through
    // FileAddress.
    static std::wstring ErrorPage() { return BrowserPanel::LocalPage(BrowserPanel::ErrorPage); }

    // Tests change its reachable and known answers while a panel is running. As a member it is
    // destroyed after the destructor body, so it outlives the panel.
    Reachability service;
    AppSettings settings;
    BrowserPanel* panel = nullptr;
    // Position in the list of all fake views at which this test's views begin.
    size_t first = 0;
    LibraryRows rows;
};

// ---- help and advert panel -------------------------------------------------------------------

TEST_F(BrowserPages, AdvertPanelKeepsItsOwnPagesAndSendsTheRestToTheHomeTask)
{
    auto* advert = Make<AdvertPanel>();
    // The flag allowed is the value BeforeNavigate returns, and toHome says whether the same
    // address must reach the home task. Each row sets exactly one of them: an address is either
    // loaded here or handed over. Note that about:blank is handed over, and that a script is kept
    // unless it carries one of the two special calls.
    struct Case {
        std::wstring url;
        bool allowed;
        bool toHome;
    } cases[] = {
        {L"mailto:someone@example.test", true, false},
        {L"HTTP://ADS.TEST/ADVERT", true, false},
        {L"http://ads.test/media", true, false},
        {L"http://127.0.0.1/info/contact", true, false},
        {FileAddress(BrowserPanel::LocalPage(L"advert.html")), true, false},
        {FileAddress(BrowserPanel::LocalPage(L"connecting.html")), true, false},
        {BrowserPanel::LocalPage(L"noconnection.html"), true, false},
        {L"http://help.test/faq", true, false},
        {L"javascript:void(0)", true, false},
        {L"javascript:AddBookmark.external('x')", false, true},
        {L"javascript:sonvia_redirect('y')", false, true},
        {L"about:blank", false, true},
        {L"http://elsewhere.test/page", false, true},
    };
    for (Case& c : cases) {
        // Cleared for each row, so the recorded list can be compared exactly: one address or none.
        RecordingHomeTask::Get().addresses.clear();
        // A copy is passed, so the expected address and the message still hold the original text
        // should the call change its argument.
        std::wstring url = c.url;
        EXPECT_EQ(c.allowed, advert->BeforeNavigate(url)) << Narrowed(c.url);
        EXPECT_EQ(c.toHome ? std::vector<std::wstring>{c.url} : std::vector<std::wstring>{},
                  RecordingHomeTask::Get().addresses)
            << Narrowed(c.url);
    }

    // The error page turns into the local advert page, and goes nowhere else.
    RecordingHomeTask::Get().addresses.clear();
    std::wstring error = FileAddress(ErrorPage());
    // The return value false stops the view from loading the error page; the replacement is a
    // separate load that the panel starts itself, which is why it appears in the view's loads.
    EXPECT_FALSE(advert->BeforeNavigate(error));
    EXPECT_EQ(Narrowed(FileAddress(BrowserPanel::LocalPage(L"advert.html"))), View()->loads.back());
    EXPECT_TRUE(RecordingHomeTask::Get().addresses.empty());
    // Here the error page's path is only a part of a longer address, and the navigation is refused
    // all the same.
    std::wstring withError = L"http://x.test/?from=" + ErrorPage();
    EXPECT_FALSE(advert->BeforeNavigate(withError));
    EXPECT_TRUE(RecordingHomeTask::Get().addresses.empty()) << "the home task is shown, not sent to the error page";

    // The image chooser, cancelled: nothing loads, nothing is sent.
    DialogScript::Get().Clear();
    std::wstring import = L"http://ads.test/sonvia/media#import";
    EXPECT_FALSE(advert->BeforeNavigate(import));
    // Ends the test if no dialog was seen, because the next lines read element 0.
    ASSERT_EQ(1u, DialogScript::Get().GetSeen().size());
    EXPECT_EQ("file", DialogScript::Get().GetSeen()[0].kind);
    EXPECT_EQ("Choose an Image", DialogScript::Get().GetSeen()[0].message);
    EXPECT_TRUE(RecordingHomeTask::Get().addresses.empty());
}

TEST_F(BrowserPages, HelpGroupLoadsItsPagesInTheAdvertPanelAndShowsTheAboutBox)
{
    auto* advert = Make<AdvertPanel>();
    // The group is looked up by name in the action manager, as a menu would find it, and not taken
    // from the panel directly.
    auto* help = CoreImp::Get().GetActionManager()->FindActionGroup(L"Help");
    ASSERT_NE(nullptr, help);
    char name[API::ActionTextSize] = {};
    help->GetName(name);
    EXPECT_STREQ("Help", name);
    EXPECT_EQ(4, help->GetCount());
    // FindAction turns an action id into its position and gives -1 for an unknown id; GetAction
    // takes the position. The about action is therefore the last of four, at position 3.
    EXPECT_EQ(3, help->FindAction(AdvertPanel::AboutActionId));
    EXPECT_EQ(-1, help->FindAction(7));
    char text[API::ActionTextSize] = {};
    EXPECT_STREQ("About SONVIA", help->GetAction(3)->GetText(text));

    int abouts = 0;
    // Stands in for the real box and counts its calls. The function is set on the class, not on
    // the panel, and refers to a local variable, so it must be taken off again before the test
    // returns.
    AdvertPanel::SetAboutBox([&abouts](wxWindow*) { ++abouts; });
    // The panel has already loaded pages while starting; only loads from this position on belong
    // to the actions.
    const size_t before = View()->loads.size();
    help->Execute(0);
    help->Execute(1);
    help->Execute(2);  // no feedback address: nothing
    // Neither 7 nor -1 is an action of the group: both calls must pass without a page or a box.
    help->Execute(7);
    help->Execute(-1);
    help->Execute(AdvertPanel::AboutActionId);
    AdvertPanel::SetAboutBox(nullptr);
    // Lets queued work finish, so that an unwanted extra load or box would be counted too.
    ProcessEvents();
    EXPECT_EQ((std::vector<std::string>{"http://help.test/start", "http://help.test/faq"}),
              std::vector<std::string>(View()->loads.begin() + static_cast<long>(before), View()->loads.end()));
    EXPECT_EQ(1, abouts);
    EXPECT_EQ(advert->GetCount(), 4);
}

TEST_F(BrowserPages, MakingAnEchoverseShowsTheOnlineMediaPageAndLeavingItTheAdvert)
{
    auto* advert = Make<AdvertPanel>();
    Services::SkinManager* skins = CoreImp::Get().GetSkinManager();
    // The call goes to the skin manager, and the panel has to learn of it from there. The test
    // never tells the panel itself.
    skins->BeginCreate(true);
    EXPECT_EQ(L"http://ads.test/media", advert->GetUrl());
    EXPECT_EQ("http://ads.test/media", View()->loads.back());
    // The advert's page has not come in when the Echoverse is saved: the
    // save ends no making, and asks for the advert no second time.
    View()->autoLoad = false;
    skins->EndCreate(true);
    EXPECT_EQ(L"http://ads.test/advert", advert->GetUrl());
    EXPECT_EQ("http://ads.test/advert", View()->loads.back());
    const size_t loads = View()->loads.size();
    // With no making under way this call must be without effect. The count of loads shows it,
    // since a repeated request for the advert would leave the address unchanged.
    skins->EndCreate(true);  // as a save does
    EXPECT_EQ(loads, View()->loads.size());

    service.reachable = false;
    skins->BeginCreate(true);
    EXPECT_EQ(L"http://ads.test/advert", advert->GetUrl()) << "offline, creation changes nothing";
    // The offline start left the advert in place, so the media page is put there by hand;
    // otherwise the end of the making would have nothing to leave.
    advert->Navigate(L"http://ads.test/media", true);
    skins->EndCreate(true);
    EXPECT_EQ(L"http://ads.test/advert", advert->GetUrl()) << "the advert comes back also offline";
}

// ---- online folders panel --------------------------------------------------------------------

TEST_F(BrowserPages, FoldersPaneShowsItsOwnPageAndOpensTheRestInTheNavigationPanel)
{
    auto* navigation = Make<NavigationPanel>(std::wstring(L"http://home.test/"));
    OnlineFoldersPanel* folders = navigation->GetFoldersPane();
    ASSERT_EQ(navigation, folders->GetOwner());
    // The navigation panel's own view is number 0 and the folders pane's view is number 1.
    FakeWebView* own = View(1);
    // A refused address must turn up in the owner, the navigation panel. The blank page is
    // recognised in any letter case, but the folders address only as written: /mine stays in the
    // pane while /MINE goes to the owner.
    struct Case {
        std::wstring url;
        bool allowed;
        bool toOwner;
    } cases[] = {
        {L"mailto:a@b.test", true, false},
        {L"javascript:open()", true, false},
        {L"javascript:AddBookmark.external()", false, true},
        {L"ABOUT:BLANK", true, false},
        {L"http://folders.test/mine", true, false},
        {L"http://folders.test/MINE", false, true},
        {L"http://elsewhere.test/a", false, true},
    };
    for (Case& c : cases) {
        // Puts the owner back on a known page before each row, so its address afterwards shows
        // whether this row moved it.
        navigation->Navigate(L"http://home.test/", true);
        std::wstring url = c.url;
        EXPECT_EQ(c.allowed, folders->BeforeNavigate(url)) << Narrowed(c.url);
        EXPECT_EQ(c.toOwner ? c.url : std::wstring(L"http://home.test/"), navigation->GetUrl()) << Narrowed(c.url);
    }
    std::wstring error = ErrorPage();
    // Unlike the advert panel, which falls back to a local advert page, this pane replaces the
    // error page with a blank one.
    EXPECT_FALSE(folders->BeforeNavigate(error));
    EXPECT_EQ("about:blank", own->loads.back());

    DialogScript::Get().Clear();
    std::wstring import = L"http://folders.test/sonvia/media#import";
    EXPECT_FALSE(folders->BeforeNavigate(import));
    EXPECT_EQ(1u, DialogScript::Get().GetSeen().size());

    folders->SetOwner(nullptr);
    std::wstring any = L"http://elsewhere.test/b";
    EXPECT_TRUE(folders->BeforeNavigate(any)) << "without an owner the pane loads everything";
}

TEST_F(BrowserPages, FoldersPaneStartsBlankWhenTheServiceCannotBeReached)
{
    // Must come before Make, since the pane chooses its first page while the panel is initialised.
    service.reachable = false;
    Make<NavigationPanel>(std::wstring(L"http://home.test/"));
    // The whole list of loads is compared: the folders address must not have been tried even once.
    EXPECT_EQ((std::vector<std::string>{"about:blank"}), View(1)->loads);
}

// ---- navigation panel ------------------------------------------------------------------------

TEST(NavigationAddress, TypedAddressesGetASchemeUnlessTheyArePathsOrHaveOne)
{
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"x.org", L"http://x.org"},
        {L"x.org/a?b=c", L"http://x.org/a?b=c"},
        {L"/tmp/a", L"/tmp/a"},
        {L"~/a", L"~/a"},
        {L"ftp://x.org/f", L"ftp://x.org/f"},
        {L"about:blank", L"about:blank"},
        {L"", L"http://"},
    };
    for (const auto& [typed, loaded] : cases)
        EXPECT_EQ(loaded, NavigationPanel::AddressToLoad(typed)) << Narrowed(typed);
}

TEST_F(BrowserPages, NavigationPanelScansNewPagesOnlyAndKeepsThePaneAfterHistorySteps)
{
    auto* navigation = Make<NavigationPanel>(std::wstring(L"http://home.test/"));
    FakeWebView* view = View();
    EXPECT_FALSE(navigation->IsMusicShown());
    EXPECT_FALSE(navigation->AreBookmarksShown());

    // The links are what the fake page offers to the scan, so they have to be set before the
    // navigation that triggers it.
    view->links = {L"http://home.test/music/one.mp3", L"http://home.test/music/two.mp3"};
    EXPECT_TRUE(view->Navigate(Gate::LinkClicked, L"http://home.test/page"));
    ProcessEvents();
    EXPECT_TRUE(navigation->IsMusicShown());
    EXPECT_TRUE(navigation->GetMusicButton()->IsShown());
    EXPECT_EQ(2, ViewsWorld::Get().Playlists().GetPlaylist(-3)->GetItemCount());
    EXPECT_EQ("SONVIA Found 2 Music Streams - Double-Click Below to Play",
              navigation->GetFoundMusicPane()->GetStatusText());

    // The same page and a script keep the pane and its list; no scan.
    view->links = {L"http://home.test/music/three.mp3"};
    // The offered link has changed, so a scan would be noticed: the list would then no longer hold
    // the two earlier songs.
    EXPECT_TRUE(view->Navigate(Gate::LinkClicked, L"http://home.test/page"));
    EXPECT_TRUE(view->Navigate(Gate::LinkClicked, L"javascript:void(0)"));
    ProcessEvents();
    EXPECT_TRUE(navigation->IsMusicShown());
    EXPECT_EQ(2, ViewsWorld::Get().Playlists().GetPlaylist(-3)->GetItemCount());

    // A back step onto a page with streams: the list follows, the pane stays
    // hidden, the button shows.
    view->links = {L"http://home.test/music/four.mp3"};
    navigation->GoBack();
    // The fake view only counts the step. The arrival of the earlier page is played by the next
    // line, with the history kind of navigation.
    EXPECT_EQ(1, view->backSteps);
    EXPECT_TRUE(view->Navigate(Gate::BackForward, L"http://home.test/before"));
    ProcessEvents();
    EXPECT_FALSE(navigation->IsMusicShown());
    EXPECT_TRUE(navigation->GetMusicButton()->IsShown());
    // One song and not three: the scan replaces the list of the page before instead of adding to
    // it.
    EXPECT_EQ(1, ViewsWorld::Get().Playlists().GetPlaylist(-3)->GetItemCount());

    // Afterwards an ordinary page opens it again.
    view->links = {L"http://home.test/music/five.mp3"};
    EXPECT_TRUE(view->Navigate(Gate::LinkClicked, L"http://home.test/after"));
    ProcessEvents();
    EXPECT_TRUE(navigation->IsMusicShown());

    // A page without streams hides pane and button.
    view->links.clear();
    EXPECT_TRUE(view->Navigate(Gate::LinkClicked, L"http://home.test/plain"));
    ProcessEvents();
    EXPECT_FALSE(navigation->IsMusicShown());
}

// The page's songs, each once, however their addresses are written: scheme
// and host in any letter case, a path through "." and ".." folders.
TEST_F(BrowserPages, NavigationPanelListsEachSongOfThePageOnceByItsAddress)
{
    Make<NavigationPanel>(std::wstring(L"http://home.test/"));
    FakeWebView* view = View();
    view->links = {L"Case.mp3", L"HTTP://Home.Test/music/Case.mp3", L"./sub/../sub/deep.mp3", L"sub/deep.mp3",
                   L"http://home.test/x/../sub/deep.mp3"};
    EXPECT_TRUE(view->Navigate(Gate::LinkClicked, L"http://home.test/music/list.html"));
    ProcessEvents();
    std::vector<std::wstring> locations;
    for (auto& entry : ViewsWorld::Get().Playlists().GetPlaylist(-3)->GetEntries())
        locations.push_back(entry.GetMeta(Services::PlaylistViewColumn::SONG_LOCATION));
    EXPECT_EQ(locations,
              (std::vector<std::wstring>{L"http://home.test/music/Case.mp3", L"http://home.test/sub/deep.mp3"}));
}

TEST_F(BrowserPages, AddressFieldShowsTheSiteForServiceAndProgramPagesAndNothingForOtherLocalPages)
{
    auto* navigation = Make<NavigationPanel>(std::wstring(L"http://home.test/"));
    FakeWebView* view = View();
    EXPECT_EQ("https://www.127.0.0.1", navigation->GetAddressField()->GetValue());

    view->Navigate(Gate::LinkClicked, L"http://other.test/x");
    ProcessEvents();
    EXPECT_EQ("http://other.test/x", navigation->GetAddressField()->GetValue());
    // A service page is recognised although its address carries a port; the field shows neither
    // port nor path.
    view->Navigate(Gate::LinkClicked, L"http://127.0.0.1:9/sonvia/page");
    ProcessEvents();
    EXPECT_EQ("https://www.127.0.0.1", navigation->GetAddressField()->GetValue());
    view->Navigate(Gate::LinkClicked, FileAddress(BrowserPanel::LocalPage(BrowserPanel::ConnectingPage)));
    ProcessEvents();
    EXPECT_EQ("https://www.127.0.0.1", navigation->GetAddressField()->GetValue());
    view->Navigate(Gate::LinkClicked, L"file:///tmp/");
    ProcessEvents();
    EXPECT_EQ("", navigation->GetAddressField()->GetValue());

    // Enter in the field loads what was typed, with "http://" when needed.
    navigation->GetAddressField()->ChangeValue("example.test/page");
    // ChangeValue sends no text event, so this hand-made Enter, carrying the field's id, is the
    // only thing that can cause the load.
    wxCommandEvent enter(wxEVT_TEXT_ENTER, NavigationPanel::AddressFieldId);
    navigation->GetEventHandler()->ProcessEvent(enter);
    EXPECT_EQ("http://example.test/page", view->loads.back());
}

TEST_F(BrowserPages, HidingTheMusicPaneAtASqueezedSashKeepsTheRememberedHeight)
{
    auto* navigation = Make<NavigationPanel>(std::wstring(L"http://home.test/"));
    // A fixed size gives the splitter enough room for a sash at 300, whatever size the frame had
    // before.
    ViewsWorld::Get().Frame()->SetClientSize(900, 700);
    ProcessEvents();
    navigation->ShowMusic(true);
    ASSERT_TRUE(navigation->IsMusicShown());
    navigation->GetInnerSplitter()->SetSashPosition(300);
    navigation->ShowMusic(false);
    // Hiding the pane is the moment at which the sash position is stored.
    EXPECT_EQ(300, navigation->GetMusicSash());
    // (The splitter does not let the sash go above 20 here, so 1 cannot be
    // set from outside.)
    navigation->ShowMusic(true);
    navigation->GetInnerSplitter()->SetSashPosition(20);
    // Makes sure the splitter really took the squeezed position. Had it corrected the value, the
    // last check would prove nothing.
    ASSERT_EQ(20, navigation->GetInnerSplitter()->GetSashPosition());
    navigation->ShowMusic(false);
    EXPECT_EQ(300, navigation->GetMusicSash());
}

TEST_F(BrowserPages, AMediaLinkEmptiesTheWebPlaylistOnlyWhenItCameFromAnotherPage)
{
    auto* navigation = Make<NavigationPanel>(std::wstring(L"http://home.test/"));
    FakeWebView* view = View();
    view->links = {L"http://127.0.0.1:9/a.mp3", L"http://127.0.0.1:9/b.mp3"};
    view->Navigate(Gate::LinkClicked, L"http://home.test/list");
    ProcessEvents();
    Services::PlaylistManager& playlists = ViewsWorld::Get().Playlists();
    // The later counts build on these two songs, so the test stops if the scan did not bring them.
    ASSERT_EQ(2, playlists.GetPlaylist(-3)->GetItemCount());

    // From the page the list came from: added to it.
    EXPECT_TRUE(navigation->HandleMediaLink(L"http://127.0.0.1:9/c.mp3"));
    // The two scanned songs and the clicked one: 2 + 1 = 3.
    EXPECT_EQ(3, playlists.GetPlaylist(-3)->GetItemCount());

    // From another page: the list starts again.
    view->links.clear();
    view->Navigate(Gate::LinkClicked, L"http://home.test/other");
    ProcessEvents();
    EXPECT_TRUE(navigation->HandleMediaLink(L"http://127.0.0.1:9/d.mp3"));
    // Only d.mp3 is left; the three songs from the earlier page are gone.
    EXPECT_EQ(1, playlists.GetPlaylist(-3)->GetItemCount());
    EXPECT_EQ(L"http://home.test/other", navigation->GetFoundMusicPane()->GetPageAddress().ToStdWstring());
    // A page without streams hides the pane, so it is the media link that has opened it again.
    EXPECT_TRUE(navigation->IsMusicShown());
}

TEST_F(BrowserPages, BookmarksOfflineShowTheMessageAndLeavingABookmarkPageReloadsTheFolders)
{
    auto* navigation = Make<NavigationPanel>(std::wstring(L"http://home.test/"));
    // Set up before the command is sent, so that the message it raises can be found in shown.
    StatusBoxes boxes;
    wxCommandEvent tool(wxEVT_MENU, NavigationPanel::BookmarksToolId);
    service.reachable = false;
    navigation->GetEventHandler()->ProcessEvent(tool);
    // Restored at once, because the bookmark pages below are to be visited with the service
    // reachable.
    service.reachable = true;
    EXPECT_FALSE(navigation->AreBookmarksShown());
    // Stops here when nothing was shown, since back() on an empty list is undefined.
    ASSERT_FALSE(boxes.shown.empty());
    EXPECT_NE(std::wstring::npos, boxes.shown.back().find(L"An internet connection was not found"));

    FakeWebView* view = View();
    FakeWebView* folders = View(1);
    view->Navigate(Gate::LinkClicked, L"http://home.test/AddBookmark.external?u=1");
    // Counted after the first bookmark page has been entered, so only what happens from there on
    // is measured.
    const int reloads = folders->reloads;
    view->Navigate(Gate::LinkClicked, L"http://home.test/AddBookmark.external?u=2");
    EXPECT_EQ(reloads, folders->reloads) << "still on a bookmark page";
    view->Navigate(Gate::LinkClicked, L"http://home.test/next");
    // Exactly one reload, made on leaving the bookmark pages and not once for each of the two
    // visited.
    EXPECT_EQ(reloads + 1, folders->reloads);
}

// The answer is read, never waited for: one not in yet is not "offline".
TEST_F(BrowserPages, BookmarksShowWhileTheServiceIsNotKnownYetAndWaitOnTheConnectingPage)
{
    // Set before Make, because the folders pane asks for its page during the start and must
    // already meet the missing answer.
    service.known = false;
    auto* navigation = Make<NavigationPanel>(std::wstring(L"http://home.test/"));
    StatusBoxes boxes;
    wxCommandEvent tool(wxEVT_MENU, NavigationPanel::BookmarksToolId);
    navigation->GetEventHandler()->ProcessEvent(tool);
    EXPECT_TRUE(navigation->AreBookmarksShown());
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(Narrowed(FileAddress(BrowserPanel::LocalPage(BrowserPanel::ConnectingPage))), View(1)->loads.back());
    service.reachable = false;
    service.known = true;
    // The pane is open at this point, so the first event closes it and the second tries to open it
    // again. Only that second one meets the service known to be away, which is why a single
    // message is expected.
    navigation->GetEventHandler()->ProcessEvent(tool);
    navigation->GetEventHandler()->ProcessEvent(tool);
    EXPECT_FALSE(navigation->AreBookmarksShown()) << "known to be away: the message";
    EXPECT_EQ(1u, boxes.shown.size());
}

TEST_F(BrowserPages, MakingAnEchoverseWhileTheServiceIsNotKnownYetWaitsForTheMediaPageOnTheConnectingPage)
{
    auto* advert = Make<AdvertPanel>();
    // Changed only after Make, so the advert has started normally and the media page alone has to
    // wait.
    service.known = false;
    Services::SkinManager* skins = CoreImp::Get().GetSkinManager();
    skins->BeginCreate(true);
    // The two checks differ on purpose: the panel already names the page it wants while its view
    // still shows the connecting page.
    EXPECT_EQ(L"http://ads.test/media", advert->GetUrl());
    EXPECT_EQ(Narrowed(FileAddress(BrowserPanel::LocalPage(BrowserPanel::ConnectingPage))), View()->loads.back());
    // The skin manager is shared with other tests, so the making is ended here and not left open
    // for them.
    skins->EndCreate(true);
}

TEST_F(BrowserPages, ExportFavouritesWritesItsOneChannelDocumentIntoTheTempFolderAndSaysWhere)
{
    const std::wstring file = CoreImp::Get().GetPathManager()->GetTempFolder() + L"/favorities.xml";
    // With old text in place, an export that appended would fail the comparison, which starts at
    // the first character.
    WriteFile(file, "an older export that is replaced");
    auto* navigation = Make<NavigationPanel>(std::wstring(L"http://home.test/"));
    StatusBoxes boxes;
    wxCommandEvent command(wxEVT_MENU, NavigationPanel::ExportFavouritesId);
    navigation->GetEventHandler()->ProcessEvent(command);

    std::ifstream in(sonvia::PathBytes(file), std::ios::binary);
    // The extra parentheses round the first iterator are needed; without them the line would
    // declare a function.
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Line breaks at the end are cut off before comparing. For an empty file find_last_not_of
    // gives npos, adding 1 wraps to 0, and the empty result fails the comparison without throwing.
    EXPECT_EQ("<rss version=\"2.0\"><channel><title>Favorities</title><link></link><description></description>"
              "</channel></rss>",
              written.substr(0, written.find_last_not_of("\r\n") + 1));
    ASSERT_EQ(1u, boxes.shown.size());
    EXPECT_NE(std::wstring::npos, boxes.shown[0].find(L"The favourites were exported to " + file)) << boxes.shown[0];
}

TEST_F(BrowserPages, MediaListsSetScriptsAndHostsAndAppendTheAllowList)
{
    const std::wstring temp = CoreImp::Get().GetPathManager()->GetTempFolder();
    const std::wstring saved = temp + L"/media.xml";
    // The children of Photo become hosts whatever their element names are, here a and b. The two
    // allow-list entries are counted below, and the plug-in entry names one that does not exist.
    WriteFile(saved, "<Media><Video>video();</Video><Bookmark>mark();</Bookmark>"
                     "<Photo><a>photos.test</a><b>pics</b></Photo>"
                     "<Plugins_Whitelist><s>plugins.test</s><s>more.test</s></Plugins_Whitelist>"
                     "<Plugins><p url=\"http://x\" version=\"1.0\">No Such Plug-in</p></Plugins></Media>");
    // Offline, the copy an earlier run left is read.
    auto* plugins = CoreImp::Get().GetPluginManager();
    // The plug-in manager is shared and its list may already hold sites, so the test compares
    // against this count and not against fixed numbers.
    const size_t allowed = plugins->GetAllowedSites().size();
    auto* navigation = Make<NavigationPanel>(std::wstring(L"http://home.test/"));
    // The list is read in the background. Events are run until the panel reports it is done, and
    // the test ends if that does not happen within the limit.
    ASSERT_TRUE(RunUntil([navigation] { return !navigation->IsMediaListComing(); }, 60000));
    EXPECT_EQ(L"video();", navigation->GetVideoScript());
    EXPECT_EQ(L"mark();", navigation->GetBookmarkScript());
    EXPECT_EQ((std::vector<std::wstring>{L"photos.test", L"pics"}), navigation->GetMediaHosts());
    EXPECT_TRUE(navigation->IsMediaHost(L"www.photos.test"));
    EXPECT_FALSE(navigation->IsMediaHost(L"other.test"));
    EXPECT_EQ(allowed + 2, plugins->GetAllowedSites().size());

    const std::wstring list = temp + L"/list.xml";
    WriteFile(list, "<Other><Video>no</Video></Other>");
    navigation->ReadMediaList(list);
    EXPECT_EQ(L"video();", navigation->GetVideoScript()) << "no Media root: nothing changes";
    WriteFile(list, "<Media><Video>v2</Video></Media>");
    // A valid list replaces the scripts and hosts as a whole: what it leaves out becomes empty and
    // does not keep its old value.
    navigation->ReadMediaList(list);
    EXPECT_EQ(L"v2", navigation->GetVideoScript());
    EXPECT_EQ(L"", navigation->GetBookmarkScript());
    EXPECT_TRUE(navigation->GetMediaHosts().empty()) << "no Photo: no hosts";
    navigation->ReadMediaList(saved);
    // Two sites came from the start and the same two again from this reading, so repeated entries
    // are not merged. The small lists between them had none to add.
    EXPECT_EQ(allowed + 4, plugins->GetAllowedSites().size()) << "each reading appends the allow-list";
    // A file that cannot be found leaves the values of the last good reading in place.
    navigation->ReadMediaList(temp + L"/missing.xml");
    EXPECT_EQ(L"video();", navigation->GetVideoScript());

    // The video script runs in remote pages once they have loaded.
    FakeWebView* view = View();
    // Forgets scripts run in earlier pages, so the exact comparison below covers this page alone.
    // It also shows that the bookmark script does not run on loading.
    view->scripts.clear();
    view->Navigate(Gate::LinkClicked, L"http://home.test/v");
    EXPECT_EQ((std::vector<std::wstring>{L"video();"}), view->scripts);
    // Removed because a navigation panel started in a later test would otherwise read this copy.
    std::filesystem::remove(sonvia::PathBytes(saved));
}

}  // namespace
}  // namespace Sonvia::Testing
