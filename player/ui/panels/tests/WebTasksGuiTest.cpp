// The web tasks against a fake online service: the search provider list
// fetched away from the window's thread when the first web view is made (or
// the copy of an earlier run while offline), searches as scripts in the
// page, and the views' life.
#include "FileSystemPath.h"
#include "PanelsTesting.h"

#include "BrowserTask.h"
#include "SearchProviders.h"
#include "NavigationPanel.h"

#include "FocusedBrowserPanel.h"

#include "GuiTesting.h"

#include "InfoObject.h"
#include "core/CoreImp.h"
#include "helpers/Utf8Text.h"
#include "services/ConfigurationManagerImpl.h"
#include "services/PathManager.h"
#include "support/FakeOnlineService.h"

#include <gtest/gtest.h>

#include <wx/frame.h>

#include <chrono>
#include <filesystem>

using namespace Sonvia;
using Sonvia::Testing::ModalAnswers;
using Sonvia::UI::Panels::SearchProviders;

namespace {

// SERVICE is a marker to be replaced by the fake service's address before this is served. The
// entries differ in their templates: one has text after the search words, one has no Url at all,
// and one is a script instead of a web address.
const char* const kProviders =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<OpenSearchDescriptions>\n"
    "  <OpenSearchDescription><ShortName>Songs</ShortName><Description>Find songs</Description>"
    "<Url type=\"text/html\" template=\"SERVICE/songs?q={searchTerms}&amp;x=1\"/></OpenSearchDescription>\n"
    "  <OpenSearchDescription><ShortName>Incomplete</ShortName></OpenSearchDescription>\n"
    "  <OpenSearchDescription><ShortName>Sly</ShortName>"
    "<Url template=\"javascript:alert(1)//{searchTerms}\"/></OpenSearchDescription>\n"
    "</OpenSearchDescriptions>\n";

std::vector<std::pair<std::string, std::string>> Settings(const sonvia::test::FakeOnlineService& service)
{
    auto settings = service.addressSettings();
    settings.emplace_back("SearchXmlUrl", service.url("/search.xml"));
    settings.emplace_back("SearchUrl", service.url("/find?sp=S{searchTerms}"));
    return settings;
}

class WebTasksTest : public ::testing::Test {
protected:
    WebTasksTest() : core(true, Settings(service)) {}

    void SetUp() override
    {
        // The modal answers and the provider list are shared beyond one test. A list left from the
        // test before would keep the first view from fetching its own.
        ModalAnswers::Get().Clear();
        SearchProviders::Clear();
        frame = new wxFrame(nullptr, wxID_ANY, "web tasks");
        frame->Show();
    }
    void TearDown() override
    {
        // Destroy on a frame merely schedules its end. Processing the events lets the frame and
        // the views in it go before the list is cleared and the fixture's members are destroyed.
        frame->Destroy();
        Testing::ProcessEvents();
        SearchProviders::Clear();
    }
    // Only HomeUrl is changed, to a port where no service is expected. SearchXmlUrl still names
    // the fake service, so a request sent in spite of this would be counted there.
    void GoOffline()
    {
        CoreImp::Get().GetConfiguration()->GetConfiguration().GetSection(L"appSettings")->Set(L"HomeUrl",
                                                                                           L"http://127.0.0.1:1/");
    }
    // The task's view, made and started as the main panel does it, once the
    // provider list it asked for is in; its page.
    Testing::FakeWebView* Open(UI::Panels::BrowserTask& task)
    {
        if (task.GetComponent() == nullptr) {
            task.GetView(frame);
            task.GetComponent()->Initialize();
        }
        // The wait runs the event loop. It is an EXPECT because ASSERT needs a function that
        // returns void; after a timeout the failure is recorded and the page is still returned.
        EXPECT_TRUE(Testing::RunUntil([] { return !SearchProviders::IsFetching(); }, 30000));
        return Testing::FakeWebViews::Of(task.GetBrowserView());
    }
    std::string Name(API::ISearcheable& search, int field)
    {
        Helpers::InfoObject info(16);
        search.GetFieldInfo(field, &info);
        return info.GetName();
    }

    // The order of these members matters, as they are made from the top down. The service must
    // exist before the core, whose settings carry its address, and the tasks come last so that
    // they are destroyed first.
    sonvia::test::FakeOnlineService service;
    Testing::FakeWebViews webViews;
    Testing::ShellCore core;
    wxFrame* frame = nullptr;
    UI::Panels::HomeTask home;
    UI::Panels::UrlTask url;
};

TEST_F(WebTasksTest, WithoutProvidersASearchUsesTheSearchUrl)
{
    EXPECT_EQ(nullptr, home.GetNavigateable()) << "no view yet";
    Testing::FakeWebView* page = Open(home);
    ASSERT_NE(nullptr, page);
    EXPECT_EQ(1u, service.requestCount("/search.xml")) << "asked once, answered 404";
    EXPECT_EQ(0, home.GetFieldCount());
    ASSERT_FALSE(page->loads.empty());
    EXPECT_EQ(service.url("/sonvia/home"), page->loads.back()) << "the start page";

    // With no fields the SearchUrl template is used, cut at {searchTerms}. The part before it ends
    // in "sp=S" and the part after it is empty, hence the closing ''. The quote in "it's" is
    // escaped, or it would end the script's string early.
    home.Search(0, "it's");
    ASSERT_EQ(1u, page->scripts.size());
    EXPECT_EQ(L"location.href='" + Helpers::FromUtf8(service.url("/find?sp=S")) +
                  L"' + encodeURIComponent('it\\'s') + ''",
              page->scripts[0]);

    // Goes to another page first, so that the start page as the last load can come from nothing
    // but the search without a text.
    home.Navigate(Helpers::FromUtf8(service.url("/elsewhere")));
    home.Search(0, nullptr);
    EXPECT_EQ(service.url("/sonvia/home"), page->loads.back()) << "no text: back to the start page";
    EXPECT_TRUE(ModalAnswers::Get().GetShown().empty());
}

TEST_F(WebTasksTest, TheServicesProvidersBecomeTheFieldsAndOfflineTheEarlierCopyIsRead)
{
    std::string providers = kProviders;
    // 7 is the length of "SERVICE". The address put in has no path, so the template goes on with
    // "/songs?q=".
    providers.replace(providers.find("SERVICE"), 7, service.url(""));
    service.addFile("/search.xml", providers, "text/xml");
    Testing::FakeWebView* page = Open(home);
    ASSERT_NE(nullptr, page);
    ASSERT_EQ(3, home.GetFieldCount()) << "the incomplete provider is read with empty texts";
    EXPECT_EQ("Songs", Name(home, 0));
    EXPECT_EQ("Incomplete", Name(home, 1));
    Helpers::InfoObject info(16);
    home.GetFieldInfo(0, &info);
    EXPECT_STREQ("Find songs", info.GetDescription());

    // Three searches leave one script: field 1 has no template and field 2 has one that starts
    // with "javascript:". For field 0 the template is cut at {searchTerms}, and the XML's
    // "&amp;x=1" comes out as "&x=1" behind the encoded words.
    home.Search(0, "a b");
    home.Search(1, "lost");
    home.Search(2, "sly");
    ASSERT_EQ(1u, page->scripts.size()) << "an empty or script template sends nothing";
    EXPECT_EQ(L"location.href='" + Helpers::FromUtf8(service.url("/songs?q=")) +
                  L"' + encodeURIComponent('a b') + '&x=1'",
              page->scripts[0]);

    Open(url);
    EXPECT_EQ(1u, service.requestCount("/search.xml")) << "the list is shared: fetched once";
    EXPECT_EQ(3, url.GetFieldCount());

    // Another run, offline: the copy left in the temporary folder.
    SearchProviders::Clear();
    // With the list in memory cleared and the request count still at 1 afterwards, the three
    // fields can have come only from the copy.
    GoOffline();
    UI::Panels::NavigationTask navigation;
    Open(navigation);
    EXPECT_EQ(1u, service.requestCount("/search.xml"));
    EXPECT_EQ(3, navigation.GetFieldCount());
    EXPECT_EQ("Songs", Name(navigation, 0));
}

TEST_F(WebTasksTest, ADocumentThatIsNotAListGivesNoProvidersAndNoMessage)
{
    // First a well-formed document with the wrong root, then bytes that are no XML. Clearing the
    // list in between makes the second view fetch again and not share the first result.
    service.addFile("/search.xml", "<html><body>Not found</body></html>", "text/html");
    Open(home);
    EXPECT_EQ(0, home.GetFieldCount());
    SearchProviders::Clear();
    service.addFile("/search.xml", "\x01\x02 not xml", "text/xml");
    Open(url);
    EXPECT_EQ(0, url.GetFieldCount());
    EXPECT_TRUE(ModalAnswers::Get().GetShown().empty());
}

TEST_F(WebTasksTest, AServiceThatNeverAnswersHoldsNothingAndAClosedViewEndsTheFetch)
{
    service.addHanging("/search.xml");
    const auto start = std::chrono::steady_clock::now();
    // The view is taken directly, since Open would wait up to 30 seconds for a fetch that does not
    // end here.
    ASSERT_NE(nullptr, home.GetView(frame));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << "the view does not wait";
    ASSERT_TRUE(Testing::RunUntil([&] { return service.requestCount("/search.xml") == 1; }));
    EXPECT_TRUE(SearchProviders::IsFetching());
    EXPECT_EQ(0, home.GetFieldCount());
    // A second view is made while the first fetch hangs, and events are processed so that a second
    // request would have its chance to show in the count.
    url.GetView(frame);
    Testing::ProcessEvents();
    EXPECT_EQ(1u, service.requestCount("/search.xml")) << "one fetch at a time";

    const auto closing = std::chrono::steady_clock::now();
    // IsFetching turns false at the close, but the transfer behind it may run a little longer; its
    // end is awaited separately below.
    home.GetComponent()->Close();
    EXPECT_LT(std::chrono::steady_clock::now() - closing, std::chrono::seconds(3)) << "the close does not wait";
    EXPECT_FALSE(SearchProviders::IsFetching()) << "a closed view's fetch is over";
    // Let go, the transfer ends soon after, leaving no file behind.
    ASSERT_TRUE(Testing::RunUntilWorkEnded(L"search providers"));
    EXPECT_EQ(0, home.GetFieldCount());
    for (const auto& entry : std::filesystem::directory_iterator(sonvia::ToPath(CoreImp::Get().GetPathManager()->GetTempFolder())))
        EXPECT_EQ(std::string::npos, entry.path().filename().string().find("search")) << entry.path();
    // Released only now, so the end of the work seen above cannot have been brought about by an
    // answer.
    service.releaseHanging();
}

TEST_F(WebTasksTest, EachTaskMakesItsViewOnceAndShowingActivatesIt)
{
    wxWindow* view = home.GetView(frame);
    EXPECT_EQ(view, home.GetView(frame));
    auto* navigation = dynamic_cast<UI::Panels::NavigationPanel*>(view);
    ASSERT_NE(nullptr, navigation) << "the web task browses with the found-music pane";
    EXPECT_EQ(0, navigation->GetTaskId());
    // Both sides are compared as pointers to the same interface. In a class with several bases the
    // interface's address may differ from the panel's own.
    EXPECT_EQ(static_cast<API::IComponent*>(navigation), home.GetComponent());
    EXPECT_EQ(static_cast<API::INavigateable*>(navigation), home.GetNavigateable());
    // Showing makes this panel the focused browser panel, and hiding leaves none in its place.
    home.OnShown();
    EXPECT_EQ(navigation, UI::GetFocusedBrowserPanel());
    home.OnHidden();
    EXPECT_EQ(nullptr, UI::GetFocusedBrowserPanel());

    Testing::FakeWebView* page = Open(url);
    EXPECT_EQ(nullptr, dynamic_cast<UI::Panels::NavigationPanel*>(url.GetBrowserView()));
    EXPECT_EQ(nullptr, url.GetNavigateable());
    EXPECT_EQ(5, url.GetBrowserView()->GetTaskId());
    // The bytes c3 a9 are one letter in UTF-8, and the page must be asked for with each of them
    // percent-escaped: "caf%C3%A9".
    url.NavigateUtf8("http://127.0.0.1/caf\xc3\xa9");
    ASSERT_NE(nullptr, page);
    ASSERT_FALSE(page->loads.empty());
    EXPECT_EQ("http://127.0.0.1/caf%C3%A9", page->loads.back());
    // The home task still gives the start page as its address, though the other task has gone
    // elsewhere.
    EXPECT_EQ(service.url("/sonvia/home"), std::string(home.GetUrlUtf8()));

    Helpers::InfoObject info(24);
    home.GetInfo(&info);
    EXPECT_STREQ("Web", info.GetName());
    EXPECT_STREQ("Browse the Web", info.GetDescription());
    // The same info object is filled a second time, so the name from the first task must be
    // overwritten.
    url.GetInfo(&info);
    EXPECT_STREQ("**Dummy**", info.GetName());
}

}  // namespace
