// The pure address rules of the web views: loading an address, absolute
// links, page links and icons, cookies, the navigation gate and which
// navigations are the page's own, the browser panel's load rule, site icons
// and the script texts.
#include "AddressRule.h"
#include "CookieLookup.h"
#include "JsonText.h"
#include "LocalPageAddress.h"
#include "MainFrameNavigations.h"
#include "NavigateRule.h"
#include "NavigationGate.h"
#include "PageAddress.h"
#include "PageLinks.h"
#include "SiteIconPlan.h"

#include "helpers/Utf8Text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Sonvia::Web {
namespace {

TEST(AddressRuleTest, ResolvesTheTextAsTheWebViewLoadsIt)
{
    struct Case {
        std::wstring text;
        bool valid;
        std::string url;
    } cases[] = {
        {L"http://h/a b.html", true, "http://h/a%20b.html"},
        {L"http://h/already%20escaped+plus#frag", true, "http://h/already%20escaped+plus#frag"},
        {L"http://h/q?a=<b>&c=\"d\"", true, "http://h/q?a=%3Cb%3E&c=%22d%22"},
        {L"http://h/caf\u00e9", true, "http://h/caf%C3%A9"},
        {L"sns://h/x.sns", true, "sns://h/x.sns"},
        {L"about:blank", true, "about:blank"},
        {L"/tmp/my page.html", true, "file:///tmp/my%20page.html"},
        {L"~/Music/a#1.html", true, "file:///home/u/Music/a%231.html"},
        {L"~", true, "file:///home/u"},
        {L"~other/x", true, "file:///work/~other/x"},
        {L"rel/x.html", true, "file:///work/rel/x.html"},
        {L"http://h/%zz", false, ""},
        {L"http://h/a#b#c", false, ""},
        {L"http://h/a[1]", false, ""},
        {L"", false, ""},
    };
    for (const Case& c : cases) {
        // Home and working folder are handed in, so the results do not depend on the machine. Only
        // "~" alone or before "/" stands for the home folder; "~other/x" is an ordinary name in
        // "/work".
        const AddressRule::Request request = AddressRule::Resolve(c.text, L"/home/u", L"/work");
        EXPECT_EQ(request.valid, c.valid) << std::string(c.text.begin(), c.text.end());
        // A text that is refused must leave the address empty as well.
        EXPECT_EQ(request.url, c.url) << std::string(c.text.begin(), c.text.end());
    }
}

TEST(PageAddressTest, MakesLinksAbsoluteAgainstThePage)
{
    // The port differs from the usual one so that a rule which loses it shows up in the results
    // below.
    const std::wstring page = L"http://h:8080/a/b/p.html";
    EXPECT_EQ(PageAddress::Host(page), L"h");
    EXPECT_EQ(PageAddress::Folder(page), L"h:8080/a/b");
    // A link with a folder in it starts at the root, giving "/x/y.mp3", while the bare name on the
    // next line lands beside the page in "/a/b".
    EXPECT_EQ(PageAddress::MakeAbsolute(L"x/y.mp3", page, false), L"http://h:8080/x/y.mp3");
    EXPECT_EQ(PageAddress::MakeAbsolute(L"y.mp3", page, false), L"http://h:8080/a/b/y.mp3");
    EXPECT_EQ(PageAddress::MakeAbsolute(L"/z.mp3", page, false), L"http://h:8080/z.mp3");
    // The page is "https" but the link made from it is "http", as the scheme is not carried over.
    EXPECT_EQ(PageAddress::MakeAbsolute(L"y.mp3", L"https://s/d/p.html", false), L"http://s/d/y.mp3");
    // The link's own scheme means the page plays no part; only the space is escaped.
    EXPECT_EQ(PageAddress::MakeAbsolute(L"ftp://f/a b.mp3", page, false), L"ftp://f/a%20b.mp3");
    // The link is escaped to be parsed and decoded at the end, so the space comes back.
    EXPECT_EQ(PageAddress::MakeAbsolute(L"a b.mp3", page, true), L"http://h:8080/a/b/a b.mp3");
    EXPECT_EQ(PageAddress::MakeAbsolute(L"%zz", page, false), L"");
    // "." and ".." folders resolved, never above the root; a link with a scheme stays as written.
    EXPECT_EQ(PageAddress::MakeAbsolute(L"./x/../x/y.mp3", page, false), L"http://h:8080/x/y.mp3");
    // Every ".." meets an empty list and is dropped, which leaves "/y.mp3"; the one in the query
    // is not touched.
    EXPECT_EQ(PageAddress::MakeAbsolute(L"../../../y.mp3?up=../z", page, false), L"http://h:8080/y.mp3?up=../z");
    // Without a slash the link counts as a bare name, so "/a/b/.." is resolved: "b" goes and the
    // closing slash stays.
    EXPECT_EQ(PageAddress::MakeAbsolute(L"..", page, false), L"http://h:8080/a/");
    EXPECT_EQ(PageAddress::MakeAbsolute(L"/a/./b/../c.mp3#../d", page, false), L"http://h:8080/a/c.mp3#../d");
    EXPECT_EQ(PageAddress::MakeAbsolute(L"http://o/a/../b.mp3", page, false), L"http://o/a/../b.mp3");
    // A link that names its host keeps it.
    EXPECT_EQ(PageAddress::MakeAbsolute(L"//cdn.example/m/../a b.mp3", page, false), L"http://cdn.example/a%20b.mp3");
    // The user name is no part of the folder, and the root's only slash is cut off.
    EXPECT_EQ(PageAddress::Folder(L"http://user@h/"), L"h");
    // The text is read as a file path, so the dot in the query is the last one and wins over
    // ".PHP".
    EXPECT_EQ(PageAddress::Extension(L"http://h/a/b.c/page.PHP?f=x.mp3"), L"mp3");
    EXPECT_EQ(PageAddress::Extension(L"http://h/a.b/c"), L"");
}

// One table holds both the links of a page and what each adds to the answer. The rows depend on
// each other: a row with "" may be a repeat of one above it, so moving rows can change what is
// expected.
TEST(PageLinksTest, FindsMediaLinksByTheEndingOfTheirPathEachOnce)
{
    const std::wstring page = L"http://h:8080/music/list.html";
    const struct {
        const wchar_t* href;
        // What it adds to the list; "" for nothing.
        const wchar_t* found;
    } cases[] = {
        {L"a.mp3?x=1", L"http://h:8080/music/a.mp3?x=1"},  // relative, a query after the extension
        {L"https://s/secure.mp3", L"https://s/secure.mp3"},
        {L"b.mp3", L"http://h:8080/music/b.mp3"},  // relative and on the page twice: once
        {L"b.mp3", L""},
        {L"http://h:8080/music/b.mp3", L""},  // the same written absolute
        {L"http://h/abs.mp3", L"http://h/abs.mp3"},  // absolute twice, scheme and host in other letters: once
        {L"HTTP://H/abs.mp3", L""},
        {L"http://h/ABS.mp3", L"http://h/ABS.mp3"},  // the path in other letters: another file
        {L"Case.mp3", L"http://h:8080/music/Case.mp3"},
        {L"case.mp3", L"http://h:8080/music/case.mp3"},
        {L"./sub/../sub/deep.mp3", L"http://h:8080/sub/deep.mp3"},  // through "." and "..": once
        {L"sub/deep.mp3", L""},
        {L"http://h:8080/x/../sub/%64eep.mp3", L""},
        {L"http://h/upper.MP3", L"http://h/upper.MP3"},  // an extension in any letter case
        {L"lists/WEB3.XSPF", L"http://h:8080/lists/WEB3.XSPF"},
        {L"http://h/both.mp3.m3u", L"http://h/both.mp3.m3u"},  // two extensions: once, for its ending
        {L"http://h/about.mp3s.html", L""},  // an extension inside the name is none
        {L"http://h/live.m3u8", L""},  // an extension that begins with another is not that one
        {L"http://h/mp3/index.html", L""},
        {L"http://h/get?file=a.mp3", L""},  // a query is no part of the path
        {L"http://h/a.mp3#start", L"http://h/a.mp3#start"},
        {L"http://h/.mp3", L""},  // a name that only begins with a dot
        {L"", L""},
        {L"http://h/page.html", L""},
    };
    std::vector<std::wstring> hrefs;
    std::vector<std::wstring> expected;
    for (const auto& c : cases) {
        hrefs.push_back(c.href);
        // Rows that add nothing are left out, so expected holds the answer in page order.
        if (*c.found != L'\0')
            expected.push_back(c.found);
    }
    std::vector<std::wstring> traced;
    // "XSPF" is given in capitals to show that the wanted extensions are matched in any letter
    // case, just like those of the links.
    const auto found = PageLinks::ByExtension(hrefs, {L"mp3", L"m3u", L"XSPF"}, page,
                                              [&](const std::wstring& line) { traced.push_back(line); });
    // Comparing the whole list checks order, repeats and missing links at once.
    EXPECT_EQ(found, expected);
    // Both "m3u" and "m3u8" looked for: the list is there once, for "m3u8".
    EXPECT_EQ(PageLinks::ByExtension({L"http://h/live.m3u8", L"http://h/old.M3U"}, {L"m3u", L"m3u8"}, page),
              (std::vector<std::wstring>{L"http://h/live.m3u8", L"http://h/old.M3U"}));
    // Stops the test here if the trace is too short, since the next lines read its first two
    // entries.
    ASSERT_GE(traced.size(), 2u);
    // Each link found gives two lines, first as the page wrote it and then absolute, so the first
    // pair belongs to the first row.
    EXPECT_EQ(traced[0], L"url = \"a.mp3?x=1\"");
    EXPECT_EQ(traced[1], L"abs url = \"http://h:8080/music/a.mp3?x=1\"");
}

// Plain "icon" links are passed over, and of two shortcut icons the earlier one wins. Its bare
// name is taken from the page's folder "/d".
TEST(PageLinksTest, TakesTheFirstShortcutIcon)
{
    const std::wstring page = L"http://h/d/p.html";
    EXPECT_EQ(PageLinks::IconUrl({{L"stylesheet", L"s.css"}, {L"icon", L"i.ico"}, {L"shortcut icon", L"f.ico"},
                                  {L"SHORTCUT ICON", L"g.ico"}},
                                 page),
              L"http://h/d/f.ico");
    EXPECT_EQ(PageLinks::IconUrl({{L"icon", L"i.ico"}}, page), L"");
    // An icon on another host keeps its address; the page is not used.
    EXPECT_EQ(PageLinks::IconUrl({{L"Shortcut Icon", L"http://c/x.ico"}}, page), L"http://c/x.ico");
}

// Checks which stored cookie answers for an address and a name. The value is "" when nothing fits,
// also for an empty address or name.
TEST(CookieLookupTest, MatchesDomainPathSecureAndExpiry)
{
    // A fixed time makes the expiry rows independent of the clock: now + 10 is still valid and now
    // - 1 is over. A cookie without an expiry time does not run out.
    const std::int64_t now = 1'000'000;
    // "Login" and "login" differ only in letter case, so asking for "LOGIN" fits both and must
    // give the one stored first. A domain with a leading dot also covers the hosts below it; one
    // without is for that host alone.
    std::vector<StoredCookie> cookies = {
        {"other", "o", "h.test", "/", false, std::nullopt},
        {"Login", "first", "www.h.test", "/", false, std::nullopt},
        {"login", "second", "www.h.test", "/", false, std::nullopt},
        {"deep", "d", ".h.test", "/app", false, now + 10},
        {"old", "gone", ".h.test", "/", false, now - 1},
        {"safe", "s", "www.h.test", "/", true, std::nullopt},
    };
    struct Case {
        std::wstring url;
        std::wstring name;
        std::wstring value;
    } cases[] = {
        {L"http://www.h.test/page", L"LOGIN", L"first"},
        {L"http://h.test/", L"login", L""},             // a host cookie stays on its host
        {L"http://x.www.h.test/", L"login", L""},
        {L"http://www.h.test/app/x", L"deep", L"d"},    // domain cookie, path below
        {L"http://h.test/app", L"deep", L"d"},
        {L"http://h.test/apple", L"deep", L""},         // not below "/app"
        {L"http://www.h.test/", L"old", L""},           // expired
        {L"http://www.h.test/", L"safe", L""},          // secure needs https
        {L"https://www.h.test/", L"safe", L"s"},
        {L"http://evil.test/", L"other", L""},
        {L"", L"login", L""},
        {L"http://www.h.test/", L"", L""},
    };
    // The path rule works on whole folders: "/app" covers "/app" and "/app/x" but not "/apple".
    for (const Case& c : cases) {
        EXPECT_EQ(CookieLookup::FindValue(cookies, c.url, c.name, now), c.value)
            << std::string(c.url.begin(), c.url.end()) << " " << std::string(c.name.begin(), c.name.end());
    }
}

// One gate is led through a whole visit, so the order of the calls is the test: each expectation
// rests on the flags left by the calls before it.
TEST(NavigationGateTest, FiltersFromTheFirstClickedLinkAndCancelsOnceAfterANewWindow)
{
    using T = NavigationGate::Type;
    using V = NavigationGate::Verdict;
    NavigationGate gate;
    EXPECT_EQ(gate.Decide(T::Other), V::Unfiltered);  // a redirect before any click
    EXPECT_EQ(gate.Decide(T::Reload), V::Unfiltered);
    EXPECT_EQ(gate.Decide(T::LinkClicked), V::AskSite);
    EXPECT_EQ(gate.Decide(T::Other), V::AskSite);  // the same redirect after it
    // Going back is not filtered even after a click; of the types tried here only "other" changes
    // its verdict through the click.
    EXPECT_EQ(gate.Decide(T::BackForward), V::Unfiltered);
    gate.NewWindowOpened();
    // A form passes and leaves the pending cancel in place, because only a navigation that would
    // be filtered spends it.
    EXPECT_EQ(gate.Decide(T::FormSubmitted), V::Unfiltered);
    EXPECT_EQ(gate.Decide(T::Other), V::Cancelled);
    // The cancel was used up by the call before, so the same navigation goes to the panel again.
    EXPECT_EQ(gate.Decide(T::Other), V::AskSite);
}

// A navigation of type "other" may come from a frame or from the page itself, and its address
// alone does not tell which. Such web addresses wait for the response, which says whether it was
// the main frame's.
TEST(MainFrameNavigationsTest, WhatIsDecidedAtOnceAndWhatWaitsForTheResponse)
{
    using T = NavigationGate::Type;
    using Step = MainFrameNavigations::Step;
    // Clicks, forms and reloads are decided at once whatever their address. For type "other" the
    // scheme counts: "sns:" and "mailto:" are decided now, "about:" passes in any letter case and
    // the rest wait.
    const struct {
        int type;
        const wchar_t* url;
        Step step;
    } actions[] = {
        {T::LinkClicked, L"http://b.example/", Step::DecideNow},  // also a link in a frame
        {T::FormSubmitted, L"http://b.example/form", Step::DecideNow},
        {T::Reload, L"http://a.example/page", Step::DecideNow},
        {T::Other, L"sns://skin?id=1", Step::DecideNow},
        {T::Other, L"mailto:someone@b.example", Step::DecideNow},
        {T::Other, L"about:blank", Step::Pass},
        {T::Other, L"About:srcdoc", Step::Pass},
        {T::Other, L"https://ads.example/frame", Step::AtResponse},
        {T::Other, L"file:///data/errorpage.html", Step::AtResponse},
        {T::Other, L"data:text/html,hello", Step::AtResponse},
    };
    for (const auto& action : actions) {
        // A new object for each row keeps one address from leaving something behind for the next.
        MainFrameNavigations navigations;
        EXPECT_EQ(navigations.OnAction(action.type, action.url), action.step) << Helpers::ToUtf8(action.url);
    }

    // The program's own load, once, however WebKit writes its address back.
    const struct {
        const wchar_t* asked;
        const wchar_t* reported;
    } loads[] = {
        {L"file:///opt/bin/../share/SONVIA/advert.html", L"file:///opt/share/SONVIA/advert.html"},
        {L"HTTP://A.Example", L"http://a.example/"},
        {L"http://a.example/a%20b/./c?q=%20", L"http://a.example/a b/c?q=%20"},
    };
    for (const auto& load : loads) {
        MainFrameNavigations navigations;
        navigations.OnProgramLoad(load.asked);
        // Another address in between must not use up the note of the program's load; it is still
        // known on the next line.
        EXPECT_EQ(navigations.OnAction(T::Other, L"http://a.example/other"), Step::AtResponse);
        // The two writings match once scheme and host are lowered, dot folders resolved, path
        // escapes decoded and an empty path read as "/". The query keeps its "%20".
        EXPECT_EQ(navigations.OnAction(T::Other, load.reported), Step::DecideNow) << Helpers::ToUtf8(load.asked);
        EXPECT_EQ(navigations.OnAction(T::Other, load.reported), Step::AtResponse) << "a second one is not the program's";
    }

    // A frame's loads go on; the page's own is decided when its response comes.
    MainFrameNavigations navigations;
    const std::wstring frame = L"https://ads.example/frame";
    // From here on one object is used to the end, so these calls must stay in this order.
    ASSERT_EQ(navigations.OnAction(T::Other, frame), Step::AtResponse);
    ASSERT_EQ(navigations.OnAction(T::Other, frame), Step::AtResponse);  // a second frame of it
    // The response is not the main frame's, so there is nothing for the panel to decide.
    EXPECT_FALSE(navigations.OnResponse(frame, false));
    // This address never waited, hence false. Being a main frame response, it still clears what
    // was waiting, including the second load of the frame.
    EXPECT_FALSE(navigations.OnResponse(L"http://a.example/clicked", true)) << "a link, decided already";
    // The main frame's response came: what the page it replaced held is forgotten.
    EXPECT_FALSE(navigations.OnResponse(frame, true));
    // Both the page's next address and a frame's are waiting now, to show that the response picks
    // out the right one.
    ASSERT_EQ(navigations.OnAction(T::Other, L"http://a.example/next"), Step::AtResponse);
    ASSERT_EQ(navigations.OnAction(T::Other, frame), Step::AtResponse);
    // The only true answer in this run: the address was waiting and the response is the main
    // frame's.
    EXPECT_TRUE(navigations.OnResponse(L"http://a.example/next", true));
    EXPECT_FALSE(navigations.OnResponse(L"http://a.example/next", true)) << "asked once";
    // The frame's entry went when the new page came in, so even a main frame response for it finds
    // nothing.
    EXPECT_FALSE(navigations.OnResponse(frame, true));
}

TEST(LocalPageAddressTest, KnowsThePageByPathOrFileAddressAlsoWithFoldersResolved)
{
    // The page's own path has a ".." in it, so "/opt/app/bin/../share" and "/opt/app/share" must
    // be taken as the same folder.
    const std::wstring page = L"/opt/app/bin/../share/SONVIA/errorpage.html";
    struct Case {
        std::wstring url;
        bool is;
        bool contains;
    } cases[] = {
        {page, true, true},
        {L"file:///opt/app/bin/../share/SONVIA/errorpage.html", true, true},
        {L"FILE:///OPT/APP/SHARE/SONVIA/ERRORPAGE.HTML", true, true},
        {L"/opt/app/share/SONVIA/errorpage.html", true, true},
        {L"http://x.test/?from=file:///opt/app/share/SONVIA/errorpage.html", false, true},
        {L"file:///opt/app/share/SONVIA/advert.html", false, false},
        {L"", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LocalPageAddress::Is(c.url, page), c.is) << std::string(c.url.begin(), c.url.end());
        EXPECT_EQ(LocalPageAddress::Contains(c.url, page), c.contains) << std::string(c.url.begin(), c.url.end());
    }
    // Two empty texts are equal but no page, so an empty page path matches nothing.
    EXPECT_FALSE(LocalPageAddress::Is(L"", L""));
}

// Only two rows expect no load: the same page with the same login while reachable, and the offline
// page asked for again while still unreachable. Each other row differs from these in an address,
// the login or the connection.
TEST(NavigateRuleTest, LoadsOnlyWhenSomethingChanged)
{
    // The page shown while there is no connection. With it as the current page, a reachable
    // service is reason enough to load, even when the address asked for is the same.
    const std::wstring offline = L"file:///data/noconnection.html";
    struct Case {
        std::wstring current;
        std::wstring url;
        bool reachable;
        bool loggedIn;
        bool wasLoggedIn;
        bool load;
    } cases[] = {
        {L"http://s/home", L"http://s/home", true, false, false, false},  // same page, same login
        {L"http://s/home", L"http://s/home", true, true, false, true},    // logged in since
        {L"http://s/home", L"http://s/home", false, false, false, true},  // unreachable: the offline page
        {offline, L"http://s/home", true, false, false, true},            // back online
        {offline, offline, true, false, false, true},
        {offline, L"http://s/home", false, false, false, true},           // another address
        {offline, offline, false, false, false, false},
        {L"http://s/home", L"http://s/other", true, false, false, true},
    };
    for (const Case& c : cases) {
        // The order of the last three flags matters and the compiler cannot catch a swap:
        // reachable, logged in now, logged in at the last load.
        EXPECT_EQ(NavigateRule::ShouldLoad(c.current, c.url, c.reachable, c.loggedIn, c.wasLoggedIn), c.load)
            << std::string(c.current.begin(), c.current.end());
    }
}

// Covers the three sources and how the cache name is made. "a.b.c.test" loses its first label and
// gives "b.c.test.ico", while "b.test" stays whole. A port is not part of the name, so
// "localhost:81" gives "localhost.ico".
TEST(SiteIconPlanTest, NamesTheCacheFileAfterTheDomain)
{
    using S = SiteIconPlan::Source;
    struct Case {
        std::wstring page;
        std::wstring icon;
        S source;
        std::wstring iconUrl;
        std::wstring cacheName;
    } cases[] = {
        {L"file:///tmp/a.html", L"", S::None, L"", L""},
        {L"https://a.b.test/", L"", S::None, L"", L""},
        {L"http://www.Sonvia.example/x", L"", S::OwnLogo, L"", L""},
        {L"http://a.b.c.test/x", L"", S::Cache, L"http://www.b.c.test/favicon.ico", L"b.c.test.ico"},
        {L"http://b.test/x", L"", S::Cache, L"http://www.b.test/favicon.ico", L"b.test.ico"},
        {L"http://localhost:81/x", L"http://127.0.0.1/i.ico", S::Cache, L"http://127.0.0.1/i.ico", L"localhost.ico"},
        {L"ftp://f.test/x", L"", S::Cache, L"ftp://www.f.test/favicon.ico", L"f.test.ico"},
        {L"http://x.a%2F..%2Fb.test/", L"", S::Cache, L"http://www.a%2f..%2fb.test/favicon.ico", L"a2f..2fb.test.ico"},
        {L"http://x.%2e%2e/", L"", S::Cache, L"http://www.x.%2e%2e/favicon.ico", L"x.2e2e.ico"},
    };
    for (const Case& c : cases) {
        // The service domain is in lower case and the page writes "Sonvia", so that row passes
        // only if the host is lowered first.
        const SiteIconPlan plan = SiteIconPlan::Make(c.page, c.icon, L"sonvia.example");
        EXPECT_EQ(plan.source, c.source) << std::string(c.page.begin(), c.page.end());
        EXPECT_EQ(plan.iconUrl, c.iconUrl) << std::string(c.page.begin(), c.page.end());
        // The filter drops the "%" signs and keeps the rest, turning "a%2f..%2fb.test" into
        // "a2f..2fb.test.ico", a plain name without a slash.
        EXPECT_EQ(plan.cacheName, c.cacheName) << std::string(c.page.begin(), c.page.end());
    }
}

// Quote must give text that can stand inside a script in a page, so "<", ">" and "&" are escaped
// as well as quotes and line breaks. ParseStrings takes nothing but an array of texts and nulls.
TEST(JsonTextTest, QuotesTextsSafelyAndReadsArraysOfTexts)
{
    // U+1F600 does not fit in one four-digit escape and is written as a pair: less 0x10000 it is
    // 0xF600, whose upper bits 0x3D give d83d and lower bits 0x200 give de00.
    EXPECT_EQ(JsonText::Quote(L"a\"b\\c\n</script>&\u2028\u00e9\U0001F600"),
              "\"a\\\"b\\\\c\\u000a\\u003c/script\\u003e\\u0026\\u2028\\u00e9\\ud83d\\ude00\"");
    // The null becomes an empty text and keeps its place, so positions in the answer match those
    // in the array. The escaped pair is joined into one character again.
    const auto parsed = JsonText::ParseStrings(R"([ "a", null, "b\"\u00e9\ud83d\ude00", "" ])");
    // Must stop the test on failure, because the next line reads the value.
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(*parsed, (std::vector<std::wstring>{L"a", L"", L"b\"\u00e9\U0001F600", L""}));
    // An empty array is a valid answer with no entries, unlike the bad texts below, which give no
    // value at all.
    EXPECT_EQ(JsonText::ParseStrings("[]")->size(), 0u);
    // Broken off arrays, a number, a comma before the end, an object, half of a character pair and
    // text after the end are each refused as a whole; no part of the array is handed back.
    for (const char* bad : {"", "[", "[\"a\"", "[1]", "[\"a\",]", "{}", "[\"\\ud800\"]", "[\"a\"] x"})
        EXPECT_FALSE(JsonText::ParseStrings(bad).has_value()) << bad;
}

}  // namespace
}  // namespace Sonvia::Web
