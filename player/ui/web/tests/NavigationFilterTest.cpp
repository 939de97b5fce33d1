// The browser panels' navigation filter, as one table of links with what
// each did to the program (command manager, scene, sync service, chooser).
#include "INavigationFilterHost.h"
#include "NavigationFilter.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace Sonvia::Web {
namespace {

// Cuts each wide character down to a char, which is enough for the ASCII addresses used here and
// must not be relied on for other text.
std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

// Records every effect as one line.
class RecordingHost : public INavigationFilterHost {
public:
    // Holds the effects in call order. The table compares the whole list, so an extra, missing or
    // reordered call fails a row. Focus and busy changes are counted apart and do not show up
    // here.
    std::vector<std::wstring> effects;
    std::wstring page = L"http://www.sonvia.example/sonvia/home";
    std::vector<std::wstring> mediaHosts;
    std::vector<std::wstring> mediaExtensions = {L"mp3", L"pls"};
    // The file name without its ending comes back in the expected home address: the skin address,
    // then "S", then 8846d764-d1f2-46f1-ba5d-cf3c670429b9. Changing this value means changing the
    // first row of the table too.
    std::wstring executeResult = L"/skins/8846d764-d1f2-46f1-ba5d-cf3c670429b9.sns";
    std::wstring download = L"/visual/new.png";
    std::wstring chosen;
    bool altDown = false;
    bool answer = false;
    bool handleMedia = true;
    int focusCount = 0;
    // Goes up on SetBusy(true) and down on SetBusy(false), so 0 after a call means that the two
    // were balanced on the path taken, early exits included.
    int busy = 0;

    void TakeFocus() override { ++focusCount; }
    void SetBusy(bool on) override { busy += on ? 1 : -1; }
    std::wstring Setting(const std::wstring& key) override
    {
        static const std::map<std::wstring, std::wstring> settings = {
            {L"SkinUrl", L"http://www.sonvia.example/sonvia/skin/"},
            {L"ServiceHost", L"www.sonvia.example"},
            {L"ServiceDomain", L"sonvia.example"},
        };
        // An unknown key gives an empty string instead of failing the test.
        const auto found = settings.find(key);
        return found == settings.end() ? std::wstring() : found->second;
    }
    std::wstring CurrentPageUrl() override { return page; }
    bool AskToRun(const std::wstring& question) override
    {
        // Keeps the question's first line only, so the table does not depend on what follows it,
        // such as the link itself. Without a line break, find gives npos and substr keeps the
        // whole question.
        effects.push_back(L"ask " + question.substr(0, question.find(L'\n')));
        return answer;
    }
    std::wstring ExecuteUrl(const std::wstring& url, int* schemeFlag) override
    {
        *schemeFlag = url.compare(0, 6, L"sns://") == 0 ? 1 : 0;
        effects.push_back(L"execute " + url);
        return executeResult;
    }
    void ShowHomePage(const std::wstring& address) override { effects.push_back(L"home " + address); }
    bool IsMediaHost(const std::wstring& host) override
    {
        effects.push_back(L"media host? " + host);
        for (const auto& known : mediaHosts) {
            if (known == host)
                return true;
        }
        return false;
    }
    bool HandleMediaLink(const std::wstring& url) override
    {
        // Recorded whatever the answer, so a link that the panel declines still leaves a media
        // line although the page then loads.
        effects.push_back(L"media " + url);
        return handleMedia;
    }
    std::vector<std::wstring> MediaExtensions() override { return mediaExtensions; }
    std::wstring MakeAbsoluteURL(const std::wstring& link) override { return L"abs:" + link; }
    bool IsAltDown() override { return altDown; }
    std::wstring DownloadVisualFile(const std::wstring& source, bool chosenByUser) override
    {
        effects.push_back(std::wstring(L"download ") + (chosenByUser ? L"chosen " : L"link ") + source);
        return download;
    }
    void FetchVisualFile(const std::wstring& url) override { effects.push_back(L"fetch " + url); }
    void SetBackgroundReferrer(const std::wstring& referrer) override { effects.push_back(L"referrer " + referrer); }
    void SetItemVideo(const std::wstring& url, const std::wstring& referrer, int flag) override
    {
        effects.push_back(L"video " + url + L" | " + referrer + L" | " + std::to_wstring(flag));
    }
    std::wstring ChooseImageFile() override
    {
        effects.push_back(L"chooser");
        // Empty stands for a cancelled chooser, after which the row expects no download line.
        return chosen;
    }
};

// One row of the table: the link, the expected return value of BeforeNavigate and the complete
// list of effects. The last two fields have defaults, so a row names them only when it needs
// another host state or checks the changed address.
struct Case {
    const char* name;
    std::wstring url;
    bool allowed;
    std::vector<std::wstring> effects;
    // Runs on the fresh host before the call, to change the page, the answers or the lists for
    // this row alone.
    std::function<void(RecordingHost&)> setUp = nullptr;
    // The address expected after the call. Left empty it is not compared, so a row that expects no
    // change does not prove that there was none.
    std::wstring rewritten = L"";
};

// Runs every row against its own host, with the filter armed. Besides the row's own values, each
// link must take the focus exactly once, leave the busy count at 0 and leave the filter armed,
// whether or not the page may load.
TEST(NavigationFilterTest, EachLinkFormDoesWhatItStandsFor)
{
    // Must equal the host's SkinUrl setting, because the expected home address is built from it.
    const std::wstring skin = L"http://www.sonvia.example/sonvia/skin/";
    const std::vector<Case> cases = {
        {"command link with a package",
         L"sns://www.sonvia.example/data/x.sns",
         false,
         {L"execute sns://www.sonvia.example/data/x.sns", L"home " + skin + L"S8846d764-d1f2-46f1-ba5d-cf3c670429b9"}},
        {"package link without the scheme leaves the tasks alone",
         L"http://www.sonvia.example/data/x.SNS",
         false,
         {L"execute http://www.sonvia.example/data/x.SNS"}},
        {"a signed package link is a package link by its path",
         L"http://www.sonvia.example/data/x.sns?token=a/b.png",
         false,
         {L"execute http://www.sonvia.example/data/x.sns?token=a/b.png"}},
        {"a query that names a package makes no package link", L"http://pics.test/get?f=x.sns", true,
         {L"media host? pics.test"}},
        {"a query after .sns does not move the home task",
         L"sns://www.sonvia.example/data/x.sns?g=ev&c=load",
         false,
         {L"execute sns://www.sonvia.example/data/x.sns?g=ev&c=load"}},
        {"command link from another site, refused by the user",
         L"sns://h/x.sns",
         false,
         {L"ask The page at evil.test asks SONVIA to run the link"},
         [](RecordingHost& h) { h.page = L"http://evil.test/p.html"; }},
        {"command link from another site, allowed by the user",
         L"sns://h/?g=qm&c=play",
         false,
         {L"ask The page at evil.test asks SONVIA to run the link", L"execute sns://h/?g=qm&c=play"},
         [](RecordingHost& h) {
             // The page's host lies outside the service domain, so the filter asks first. With the
             // answer set to true the execute line follows the question; the row before it keeps
             // the default answer and ends at the question.
             h.page = L"http://evil.test/p.html";
             h.answer = true;
         }},
        {"picture on a host that is not a media host loads", L"http://pics.test/a.png", true,
         {L"media host? pics.test"}},
        {"picture on a media host is fetched for the scene; the page stays",
         L"http://Pics.test/a/b.JPG?size=2",
         false,
         {L"media host? pics.test", L"fetch http://Pics.test/a/b.JPG?size=2"},
         [](RecordingHost& h) { h.mediaHosts = {L"pics.test"}; }},
        {"video link: the marker and its separator are cut, a permalink elsewhere",
         L"http://v.test/get?id=1&snpermalink=http%3A%2F%2Fother.test%2Fw&sntype=.flv",
         false,
         {L"media host? v.test", L"video http://v.test/get?id=1&snpermalink=http%3A%2F%2Fother.test%2Fw | "
                                 L"http://other.test/w | 1",
          L"referrer http://other.test/w"},
         nullptr,
         L"http://v.test/get?id=1&snpermalink=http%3A%2F%2Fother.test%2Fw"},
        {"video link with a permalink on the video site",
         L"http://v.test/a.flv?snpermalink=http%3A%2F%2FWWW.video.example%2Fwatch",
         false,
         {L"media host? v.test", L"video http://v.test/a.flv?snpermalink=http%3A%2F%2FWWW.video.example%2Fwatch | "
                                 L"http://WWW.video.example/watch | 0",
          L"referrer http://WWW.video.example/watch"}},
        {"video link without a permalink: the page is the referrer",
         L"http://v.test/a.FLV",
         false,
         {L"media host? v.test", L"video http://v.test/a.FLV |  | 1",
          L"referrer http://www.sonvia.example/sonvia/home"}},
        {"a marker at the very start is cut at the start",
         L"sntype=.flv",
         false,
         {L"media host? ", L"video  |  | 1", L"referrer http://www.sonvia.example/sonvia/home"},
         nullptr,
         L""},
        {"#Upload at the end opens the chooser, cancelled", L"http://s.test/p#Upload", false,
         {L"media host? s.test", L"chooser"}},
        {"#Upload with a chosen file",
         L"http://s.test/p#Upload",
         false,
         {L"media host? s.test", L"chooser", L"download chosen /home/u/pic.png"},
         [](RecordingHost& h) { h.chosen = L"/home/u/pic.png"; }},
        {"exactly #Upload is no chooser link", L"#Upload", true, {L"media host? "}},
        {"#Upload inside the address is no chooser link", L"http://s.test/p#Upload2", true,
         {L"media host? s.test"}},
        {"media link taken by the panel", L"http://m.test/song.mp3", false,
         {L"media host? m.test", L"media http://m.test/song.mp3"}},
        {"media link the panel leaves alone loads",
         L"http://m.test/list.pls",
         true,
         {L"media host? m.test", L"media http://m.test/list.pls"},
         [](RecordingHost& h) { h.handleMedia = false; }},
        {"an extension in capitals", L"http://m.test/STREAM.MP3", false,
         {L"media host? m.test", L"media http://m.test/STREAM.MP3"}},
        {"a signed list in capitals", L"http://m.test/WEB3.PLS?sig=x", false,
         {L"media host? m.test", L"media http://m.test/WEB3.PLS?sig=x"}},
        {"without the option key a script page loads", L"http://m.test/play.php?file=a.mp3", true,
         {L"media host? m.test"}},
        {"with the option key the query value is offered",
         L"http://m.test/play.php?file=a.mp3&z=1",
         false,
         {L"media host? m.test", L"media abs:a.mp3"},
         [](RecordingHost& h) { h.altDown = true; }},
        {"with the option key a query value in capitals is offered",
         L"http://m.test/play.php?file=A.MP3",
         false,
         {L"media host? m.test", L"media abs:A.MP3"},
         [](RecordingHost& h) { h.altDown = true; }},
        {"with the option key the base is offered first",
         L"http://m.test/a.mp3?file=b.pls",
         false,
         {L"media host? m.test", L"media abs:http://m.test/a.mp3"},
         [](RecordingHost& h) { h.altDown = true; }},
        // An extension counts as the ending of a path only.
        {"with the option key a base that only holds an extension is passed over",
         L"http://m.test/a.mp3.php?file=b.pls",
         false,
         {L"media host? m.test", L"media abs:b.pls"},
         [](RecordingHost& h) { h.altDown = true; }},
        {"with the option key a query value that only holds an extension is no media link",
         L"http://m.test/play.php?file=a.mp3s&list=b.pls.html",
         true,
         {L"media host? m.test"},
         [](RecordingHost& h) { h.altDown = true; }},
        {"a page whose name holds an extension loads", L"http://m.test/about.mp3s.html", true,
         {L"media host? m.test"}},
        {"an extension that begins another is not that one", L"http://m.test/live.m3u8", true,
         {L"media host? m.test"},
         [](RecordingHost& h) { h.mediaExtensions = {L"m3u"}; }},
        {"each extension only as itself", L"http://m.test/live.m3u8?sig=x", false,
         {L"media host? m.test", L"media http://m.test/live.m3u8?sig=x"},
         [](RecordingHost& h) { h.mediaExtensions = {L"m3u", L"M3U8"}; }},
        {"a query that ends in an extension makes no media link", L"http://m.test/get?f=a.mp3", true,
         {L"media host? m.test"}},
        {"plain page", L"http://www.sonvia.example/sonvia/about", true, {L"media host? www.sonvia.example"}},
    };
    for (const Case& c : cases) {
        RecordingHost host;
        if (c.setUp)
            c.setUp(host);
        // A copy, because BeforeNavigate may rewrite the address it is given: the first video row
        // loses "&sntype=.flv" from its end.
        std::wstring url = c.url;
        bool armed = true;
        EXPECT_EQ(NavigationFilter::BeforeNavigate(url, armed, host), c.allowed) << c.name;
        EXPECT_EQ(host.effects, c.effects) << c.name;
        EXPECT_EQ(host.focusCount, 1) << c.name;
        EXPECT_EQ(host.busy, 0) << c.name;
        EXPECT_TRUE(armed) << c.name;
        // The row for "sntype=.flv" expects an empty address, which looks the same as a row that
        // gave none, so it is named here to be compared as well.
        if (c.rewritten != L"" || c.url == L"sntype=.flv") {
            EXPECT_EQ(Narrow(url), Narrow(c.rewritten)) << c.name;
        }
    }
}

// A disarmed filter lets one load through and arms itself again. The same link is passed twice:
// the first call has no effects and does not even take the focus, the second is refused and leaves
// two effects, the execute line and the home line.
TEST(NavigationFilterTest, OneLoadPassesUnfilteredAfterTheFilterWasDisarmed)
{
    RecordingHost host;
    bool armed = false;
    std::wstring url = L"sns://www.sonvia.example/data/x.sns";
    EXPECT_TRUE(NavigationFilter::BeforeNavigate(url, armed, host));
    EXPECT_TRUE(armed);
    EXPECT_TRUE(host.effects.empty());
    EXPECT_EQ(host.focusCount, 0);
    EXPECT_FALSE(NavigationFilter::BeforeNavigate(url, armed, host));
    EXPECT_EQ(host.effects.size(), 2u);
}

// A host belongs to the service when it is the service host or lies below the service domain, as
// media.sonvia.example does.
TEST(NavigationFilterTest, KnowsTheServiceHosts)
{
    EXPECT_TRUE(NavigationFilter::IsServiceHost(L"WWW.sonvia.example", L"www.sonvia.example", L"sonvia.example"));
    EXPECT_TRUE(NavigationFilter::IsServiceHost(L"media.sonvia.example", L"www.sonvia.example", L"sonvia.example"));
    EXPECT_TRUE(NavigationFilter::IsServiceHost(L"127.0.0.1", L"127.0.0.1", L"127.0.0.1"));
    // Ends in the same letters as the domain but has no dot before them, so a bare comparison of
    // endings would wrongly accept it.
    EXPECT_FALSE(NavigationFilter::IsServiceHost(L"evilsonvia.example", L"www.sonvia.example", L"sonvia.example"));
    // Empty settings must not make an empty host count as a match, although the strings are equal.
    EXPECT_FALSE(NavigationFilter::IsServiceHost(L"", L"", L""));
}

}  // namespace
}  // namespace Sonvia::Web
