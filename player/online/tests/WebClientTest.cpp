/*
 * Checks the transfer client against local servers: downloads into files, gets into streams and
 * form posts. A client made with true reports failure by its return value, while one made with
 * false raises WebException for many failed downloads and posts, so several tests run both.
 * Outcomes are read from return values, result codes, files on disk, requests received and the
 * log. Settings such as addresses and time-outs are changed for each test before the transfer that
 * reads them. The later tests cover where login cookies may go, how a stop flag or the program's
 * close ends a transfer, and the check that catches transfers on the GUI thread.
 */
#include "OnlineTestSupport.h"
#include "Reachability.h"
#include "ServiceReachability.h"
#include "WebClient.h"
#include "errors/WebException.h"
#include "helpers/TemporaryFiles.h"
#include "helpers/WebFileFetch.h"
#include "services/ConfigurationManagerImpl.h"
#include "support/BlockedLookups.h"
#include "support/LocalHttpServer.h"

#include <curl/curl.h>

#include <atomic>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>

namespace Sonvia::Testing {
namespace {

using Net::WebClient;

// Targets lie in the fixture's own folder, so a check that a file is missing cannot meet another
// test's leftovers.
class WebClientTest : public OnlineFixture {
protected:
    std::string Target(const std::string& name) const { return (folder.Path() / name).string(); }
};

// What each kind of client makes of a failed download into a file.
struct Outcome {
    bool result = false;
    bool raised = false;
    // Stays -1 when nothing was raised, since 0 is a code an error can carry: an empty body raises
    // it.
    int code = -1;
    std::wstring message;
};

// Uses a fresh client for each call and turns a raised error into plain values, so that both kinds
// can be compared side by side.
Outcome Download(bool quiet, const std::wstring& url, const std::string& path)
{
    Outcome outcome;
    WebClient client(quiet);
    try {
        outcome.result = client.DownloadFile(url, Wide(path));
    } catch (const WebException& error) {
        outcome.raised = true;
        outcome.code = error.GetResultCode();
        outcome.message = error.GetMessage();
    }
    return outcome;
}

TEST_F(WebClientTest, AnHttpErrorRaisesCode22FromAThrowingClientAndGivesFalseOtherwise)
{
    service.addStatus("/missing.sns", 404);
    service.addStatus("/broken.sns", 500);
    for (const char* path : {"/missing.sns", "/broken.sns"}) {
        SCOPED_TRACE(path);
        const Outcome throwing = Download(false, Url(path), Target("a.sns"));
        EXPECT_TRUE(throwing.raised);
        // The 22 of the test's name is curl's code for an HTTP status of 400 or above, here 404
        // and 500.
        EXPECT_EQ(CURLE_HTTP_RETURNED_ERROR, throwing.code);
        EXPECT_NE(std::wstring::npos, throwing.message.find(L"WebClient Error: "));
        const Outcome quiet = Download(true, Url(path), Target("a.sns"));
        EXPECT_FALSE(quiet.raised);
        EXPECT_FALSE(quiet.result);
        // A get into a stream gives false even from a throwing client; the reason is then asked of
        // the client itself.
        for (bool kind : {true, false}) {
            WebClient client(kind);
            std::ostringstream out;
            EXPECT_FALSE(client.Get(service.url(path).c_str(), out));
            EXPECT_EQ(CURLE_HTTP_RETURNED_ERROR, client.GetLastResultCode());
        }
        // Downloads are gathered in a ".part" file beside the target, so both names must be gone
        // after a failure.
        EXPECT_FALSE(fs::exists(Target("a.sns")));
        EXPECT_FALSE(fs::exists(Target("a.sns.part")));
    }
}

TEST_F(WebClientTest, ADownloadOverItsLimitEndsWithNoFileAndTheCodeForTooLarge)
{
    // One byte over the limit of 999 used below; the other file has exactly 999 and must pass, so
    // the limit itself is still allowed.
    service.addFile("/big.m3u", std::string(1000, '#'));
    service.addFile("/fits.m3u", std::string(999, '#'));
    for (bool quiet : {true, false}) {
        SCOPED_TRACE(quiet ? "quiet" : "throwing");
        WebClient client(quiet);
        bool raised = false;
        try {
            EXPECT_FALSE(client.DownloadFile(Url("/big.m3u"), Wide(Target("big.m3u")), 999));
        } catch (const WebException& error) {
            raised = true;
            EXPECT_EQ(WebException::TooLarge, error.GetResultCode());
        }
        EXPECT_EQ(!quiet, raised);
        // The code is kept by the client whether or not it raised, so a quiet caller can still
        // tell this failure from others.
        EXPECT_EQ(WebException::TooLarge, client.GetLastResultCode());
        EXPECT_FALSE(fs::exists(Target("big.m3u")));
        EXPECT_FALSE(fs::exists(Target("big.m3u.part")));
        // The same client is used again on purpose: a transfer refused for its size must not spoil
        // the next one.
        EXPECT_TRUE(client.DownloadFile(Url("/fits.m3u"), Wide(Target("fits.m3u")), 999));
        EXPECT_EQ(999u, fs::file_size(Target("fits.m3u")));
    }
}

TEST_F(WebClientTest, AGetFollowsARedirectAndAFormPostDoesNot)
{
    service.addFile("/data/target.sns", "package bytes");
    service.addRedirect("/moved.sns", service.url("/data/target.sns"));
    WebClient client(false);
    ASSERT_TRUE(client.DownloadFile(Url("/moved.sns"), Wide(Target("moved.sns"))));
    EXPECT_EQ("package bytes", ReadBytes(Target("moved.sns")));

    service.addRedirect("/form", service.url(sonvia::test::FakeOnlineService::UploadPath));
    client.SetTextField(L"a", L"b");
    // The redirect itself counts as a successful answer to a post. One request at "/form" and none
    // at the upload path show that the form was not sent on.
    EXPECT_TRUE(client.PostForm(service.url("/form").c_str(), false));
    EXPECT_EQ(1u, service.requestCount("/form"));
    EXPECT_TRUE(service.posts(sonvia::test::FakeOnlineService::UploadPath).empty());
}

// The transfer itself succeeds, hence code 0, but a download without a single byte is still
// treated as failed. An empty message lets a caller tell this case from a real transfer error.
TEST_F(WebClientTest, AnEmptyBodyLeavesNoFileAndRaisesAnEmptyMessageWithCode0)
{
    service.addEmpty("/empty.sns");
    const Outcome throwing = Download(false, Url("/empty.sns"), Target("empty.sns"));
    EXPECT_TRUE(throwing.raised);
    EXPECT_EQ(0, throwing.code);
    EXPECT_EQ(L"", throwing.message);
    const Outcome quiet = Download(true, Url("/empty.sns"), Target("empty.sns"));
    EXPECT_FALSE(quiet.raised);
    EXPECT_FALSE(quiet.result);
    EXPECT_FALSE(fs::exists(Target("empty.sns")));
    EXPECT_FALSE(fs::exists(Target("empty.sns.part")));
}

TEST_F(WebClientTest, ABodyCutOffPartWayGivesFalseWithoutRaisingAndKeepsNothing)
{
    service.addCutOff("/cut.sns", std::string(5000, 'x'), 100000);
    // An earlier file under the target name shows that a download replaces it only once it is
    // complete.
    WriteBytes(Target("old.sns"), "the earlier file");
    for (bool quiet : {false, true}) {
        const Outcome outcome = Download(quiet, Url("/cut.sns"), Target("old.sns"));
        // Unlike an HTTP error status, a body that breaks off raises nothing even from a throwing
        // client, so callers must look at the return value.
        EXPECT_FALSE(outcome.raised);
        EXPECT_FALSE(outcome.result);
        EXPECT_EQ("the earlier file", ReadBytes(Target("old.sns")));
        EXPECT_FALSE(fs::exists(Target("old.sns.part")));
    }
}

TEST_F(WebClientTest, FileNamesAreTheTextAfterTheLastSeparator)
{
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"http://h/a/b.sns", L"b.sns"},
        {L"a\\b\\c.x", L"c.x"},
        {L"http://h/a/", L""},
        {L"abc", L""},
        {L"http://h/a\\b.sns", L"a\\b.sns"},
        {L"http://h/a/b.sns?token=x/y.sna", L"b.sns"},
        {L"https://h/a/b.sna#c/d", L"b.sna"},
        {L"http://h?x=/a/b.sns", L""},
    };
    for (const auto& [url, name] : cases)
        EXPECT_EQ(name, WebClient::GetFileName(url)) << Narrow(url);
}

TEST_F(WebClientTest, TransfersNameTheUserAgentAndDecodeTextsAsUtf8)
{
    // The two bytes C3 A9 are one character in UTF-8, so the text must come back as four
    // characters and not five.
    service.addFile("/text", "caf\xc3\xa9", "text/plain");
    WebClient client(true);
    EXPECT_EQ(L"caf\u00e9", client.DownloadToString(service.url("/text").c_str()));
    ASSERT_EQ(1u, service.requestCount("/text"));
    // A second server, as this check needs the headers of the request.
    sonvia::test::LocalHttpServer probe;
    probe.route("/ua", [](const sonvia::test::HttpRequest&, sonvia::test::HttpReply& reply) {
        reply.sendResponse(200, "ok");
    });
    std::ostringstream out;
    EXPECT_TRUE(client.Get(probe.url("/ua").c_str(), out));
    ASSERT_EQ(1u, probe.requests().size());
    EXPECT_EQ("WinInetGet/0.0.4", probe.requests()[0].header("User-Agent"));
    // A quiet client answers a failed text download with an empty string, which looks the same as
    // an empty text.
    EXPECT_EQ(L"", client.DownloadToString(service.url("/nothing-here").c_str()));
}

TEST_F(WebClientTest, ATotalTimeoutWithoutDigitsSetsNoOverallLimit)
{
    service.addSlow("/slow.sns", "late bytes", std::chrono::milliseconds(1500));
    // This limit runs out before the service answers after 1500 ms, so the transfer is cut off.
    settings.Set(L"TotalTimeout", L"1");
    const Outcome limited = Download(false, Url("/slow.sns"), Target("slow.sns"));
    EXPECT_TRUE(limited.raised);
    EXPECT_EQ(CURLE_OPERATION_TIMEDOUT, limited.code);

    // A value without digits is taken as no limit, and the same slow answer now arrives in full.
    settings.Set(L"TotalTimeout", L"abc");
    WebClient client(false);
    EXPECT_TRUE(client.DownloadFile(Url("/slow.sns"), Wide(Target("slow.sns"))));
    EXPECT_EQ("late bytes", ReadBytes(Target("slow.sns")));
}

TEST_F(WebClientTest, APostWhileNobodyIsLoggedInSendsBothCookieNamesWithEmptyValues)
{
    // The cookie names come from these settings, not from the address posted to, which is the
    // loopback service.
    settings.Set(L"ServiceHost", L"www.example.test");
    settings.Set(L"ServiceDomain", L"example.test");
    WebClient client(false);
    client.SetTextField(L"xr", L"<doc/>");
    ASSERT_TRUE(client.PostForm(service.url(sonvia::test::FakeOnlineService::EventPath).c_str(), false));
    const auto posts = service.posts(sonvia::test::FakeOnlineService::EventPath);
    ASSERT_EQ(1u, posts.size());
    EXPECT_EQ("test.example.www.Login.username=; test.example.pw=;", posts[0].cookie);
    ASSERT_NE(nullptr, posts[0].part("xr"));
    EXPECT_EQ("<doc/>", posts[0].part("xr")->data);
}

TEST_F(WebClientTest, CookieValuesCannotEndTheHeaderAndNeverReachTheLog)
{
    cookies.LogIn(L"alice\r\nX-Evil: 1", L"se;cret\npw");
    WebClient client(false);
    client.SetTextField(L"a", L"b");
    ASSERT_TRUE(client.PostForm(service.url(sonvia::test::FakeOnlineService::UploadPath).c_str(), false));
    const auto posts = service.posts(sonvia::test::FakeOnlineService::UploadPath);
    ASSERT_EQ(1u, posts.size());
    // Line breaks and semicolons are dropped from the values: "se;cret\npw" becomes "secretpw".
    // The rest of the user name thus stays inside its cookie instead of starting a header of its
    // own.
    EXPECT_EQ("1.0.0.127.Login.username=aliceX-Evil: 1; 1.0.0.127.pw=secretpw;", posts[0].cookie);
    // Both spellings are searched for, as the log could have been given the password before or
    // after its characters were dropped.
    EXPECT_EQ(std::wstring::npos, LogLines::All().find(L"secret"));
    EXPECT_EQ(std::wstring::npos, LogLines::All().find(L"se;cret"));
}

TEST_F(WebClientTest, AUserAndPasswordInAnAddressNeverReachTheLog)
{
    service.addFile("/lists/a.m3u", "a.mp3\n");
    // Puts the user and password right after "://"; the 3 is the length of that separator.
    const auto withUser = [this](const std::string& path) {
        const std::string url = service.url(path);
        return url.substr(0, url.find("://") + 3) + "user:secret@" + url.substr(url.find("://") + 3);
    };
    // A good download, a failed one and a post are tried, because each writes its own lines to the
    // log.
    EXPECT_TRUE(WebClient(true).DownloadFile(Wide(withUser("/lists/a.m3u")), Wide(Target("a.m3u"))));
    EXPECT_FALSE(WebClient(true).DownloadFile(Wide(withUser("/lists/missing.m3u")), Wide(Target("b.m3u"))));
    EXPECT_TRUE(WebClient(true).PostForm(withUser(sonvia::test::FakeOnlineService::UploadPath).c_str(), true));
    const std::wstring log = LogLines::All();
    EXPECT_EQ(std::wstring::npos, log.find(L"secret")) << Helpers::ToUtf8(log);
    // The address is still logged, in the form without user and password, so the log remains
    // useful.
    EXPECT_NE(std::wstring::npos, log.find(L"BEGIN: Downloading \"" + Url("/lists/a.m3u") + L"\"\n"))
        << Helpers::ToUtf8(log);
    EXPECT_NE(std::wstring::npos, log.find(L"END: Downloading \"" + Url("/lists/missing.m3u") + L"\"\n"))
        << Helpers::ToUtf8(log);
    EXPECT_NE(std::wstring::npos,
              log.find(L"END: Uploading \"" + Url(sonvia::test::FakeOnlineService::UploadPath) + L"\"\n"))
        << Helpers::ToUtf8(log);
}

TEST_F(WebClientTest, CookiesGoOnlyToTheServiceOverHttpsOrToTheLoopbackAddress)
{
    settings.Set(L"ServiceHost", L"www.example.test");
    settings.Set(L"ServiceDomain", L"example.test");
    const std::pair<const char*, bool> cases[] = {
        {"https://www.example.test/sonvia/events.svc", true},
        {"https://example.test/x", true},
        {"https://upload.example.test/x", true},
        {"HTTPS://WWW.EXAMPLE.TEST/x", true},
        {"http://www.example.test/x", false},
        {"https://www.example.test.evil.test/x", false},
        {"https://badexample.test/x", false},
        {"https://evil.test/?www.example.test", false},
        {"ftp://www.example.test/x", false},
        {"http://127.0.0.1:8080/x", true},
        {"http://[::1]:8080/x", true},
        {"not a url", false},
    };
    for (const auto& [url, allowed] : cases)
        EXPECT_EQ(allowed, Net::LoginCookies::MaySendTo(url)) << url;
}

TEST_F(WebClientTest, TheShippedAddressesAreOnesTheCookiesAndEventsMayGoTo)
{
    PropertyMap shipped(L"appSettings");
    for (const auto& [key, value] : Services::ConfigurationManagerImpl::BuiltInDefaults())
        shipped.Set(key, value);
    // The rule reads its service host from the same built-in values as the addresses it judges, so
    // a change to one that does not fit the other fails here.
    Net::OnlineSettings::SetLookup([&shipped](const std::wstring& key) { return shipped.Get(key); });
    for (const wchar_t* key : {L"EventUrl", L"UploadUrl", L"PlaylistUploadUrl", L"HomeUrl"})
        EXPECT_TRUE(Net::LoginCookies::MaySendTo(Narrow(shipped.Get(key)))) << Narrow(key);
}

TEST_F(WebClientTest, FormTablesAreEmptyAfterAPostThatRaised)
{
    // Status 500 makes both posts fail, so the emptied tables cannot be the result of a success.
    service.acceptPosts("/refused", 500);
    WebClient client(false);
    client.SetTextField(L"formids", L"uploadFile,isPrivate");
    const fs::path file = folder.Path() / "upload.sns";
    WriteBytes(file, "bytes");
    client.SetFilePart(L"uploadFile", Wide(file.string()), L"application/octet-stream");
    EXPECT_THROW(client.PostForm(service.url("/refused").c_str(), false), WebException);
    // Fields left over from a failed post would otherwise be sent again with the next form of this
    // client.
    EXPECT_TRUE(client.GetTextFields().empty());
    EXPECT_TRUE(client.GetFileParts().empty());

    // Both quiet: the failure is false, and the tables are emptied all the same.
    WebClient quiet(true);
    quiet.SetTextField(L"a", L"b");
    EXPECT_FALSE(quiet.PostForm(service.url("/refused").c_str(), true));
    EXPECT_TRUE(quiet.GetTextFields().empty());
    // The quiet post did reach the service; its false is the answer's status and not a form that
    // was never sent.
    EXPECT_EQ(2u, service.posts("/refused").size());
}

TEST_F(WebClientTest, OnlyTheWebAndFtpAreFetchedAndRedirectsStayOnTheWeb)
{
    const fs::path secret = folder.Path() / "secret.txt";
    WriteBytes(secret, "private");
    WebClient client(true);
    std::ostringstream out;
    // Curl's code for an unsupported protocol shows that the address was turned down for its
    // scheme, not for a missing file: the file exists.
    EXPECT_FALSE(client.Get(("file://" + secret.string()).c_str(), out));
    EXPECT_EQ(CURLE_UNSUPPORTED_PROTOCOL, client.GetLastResultCode());
    // The first address is plain http and allowed, so this tests the rule for the target of a
    // redirect separately.
    service.addRedirect("/to-file", "file://" + secret.string());
    EXPECT_FALSE(client.Get(service.url("/to-file").c_str(), out));
    // The stream was shared by both gets, so its being empty covers the direct address and the
    // redirect.
    EXPECT_EQ("", out.str());
    EXPECT_FALSE(client.DownloadFile(Wide("file://" + secret.string()), Wide(Target("copy.txt"))));
    EXPECT_FALSE(fs::exists(Target("copy.txt")));
}

TEST_F(WebClientTest, TheAbortFlagEndsATransferInProgress)
{
    service.addHanging("/hang");
    std::atomic<bool> abort{false};
    WebClient client(true);
    // The client is given a pointer to the flag, so the flag has to outlive the transfer.
    client.SetAbortFlag(&abort);
    std::atomic<bool> finished{false};
    // Starts as true, so that the false checked below must come from the get.
    bool result = true;
    std::thread transfer([&] {
        std::ostringstream out;
        result = client.Get(service.url("/hang").c_str(), out);
        finished = true;
    });
    // Waits for the request to arrive, so that the stop meets a transfer under way and not one yet
    // to begin.
    ASSERT_TRUE(host.WaitFor([&] { return service.requestCount("/hang") == 1; }));
    abort = true;
    // The join comes before the result is read, as that is a plain bool written by the other
    // thread.
    transfer.join();
    EXPECT_TRUE(finished);
    EXPECT_FALSE(result);
    EXPECT_EQ(CURLE_ABORTED_BY_CALLBACK, client.GetLastResultCode());
}

// A fetch whose work the program's close lets go (it watches no stop, as a
// work still busy when the close stops waiting): the close takes its copy
// and the copy's ".part", and the transfer, ending after it, brings neither
// back; nothing is fetched after the close.
TEST_F(WebClientTest, AFetchTheCloseLetsGoLeavesNoFileAlsoWhenItsTransferEndsAfterTheClose)
{
    // Declared first and so destroyed last, after the thread has been joined. It opens the
    // temporary files again for later tests, also when an assertion leaves this one early.
    struct Reopened {
        ~Reopened() { Helpers::TemporaryFiles::Reopen(); }
    } reopened;
    const std::string half(100000, 'h');
    std::atomic<bool> halfSent{false};
    std::atomic<bool> released{false};
    sonvia::test::LocalHttpServer server;
    // The reply is written by hand to announce 200000 bytes, send the first 100000 and keep the
    // rest back until the test releases it.
    server.route("/held.sns", [&](const sonvia::test::HttpRequest&, sonvia::test::HttpReply& reply) {
        reply.send("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                   std::to_string(2 * half.size()) + "\r\nConnection: close\r\n\r\n" + half);
        halfSent = true;
        if (reply.waitUntil([&] { return released.load(); }, std::chrono::minutes(1)))
            reply.send(half);
    });
    const fs::path temporary = folder.Path() / "temp";
    fs::create_directories(temporary);
    const Helpers::WebFileFetch::Kind kind{L"Echoverse", L"Echoverse", L"package", L"Test", 1u << 20};
    Helpers::WebFileFetch fetch(kind, WebClient::FileTransfer(), Wide(temporary.string()));
    bool fetched = true;
    std::thread work([&] { fetched = fetch.Run(Wide(server.url("/held.sns")), L"sns", nullptr); });
    // Releases the server before joining, or the join would wait for a body that is held back. It
    // also covers a failed assertion, since destroying a thread that is still joinable ends the
    // process.
    struct Joined {
        std::atomic<bool>& released;
        std::thread& work;
        ~Joined()
        {
            released = true;
            if (work.joinable())
                work.join();
        }
    } joined{released, work};
    const auto count = [&] { return std::distance(fs::directory_iterator(temporary), fs::directory_iterator()); };
    // Two entries mean that the transfer has begun writing; a close before that would have nothing
    // to take.
    ASSERT_TRUE(host.WaitFor([&] { return halfSent && count() == 2; })) << "the copy and its \".part\"";

    // This plays the program's close: it removes both files while the transfer still has half its
    // body to come.
    EXPECT_EQ(2u, Helpers::TemporaryFiles::RemoveAll());
    EXPECT_EQ(0, count());
    // Released only after the removal, so the transfer's last writes and its end fall after the
    // close.
    released = true;
    work.join();
    EXPECT_FALSE(fetched);
    EXPECT_TRUE(fetch.WasStopped()) << "nobody waits for it: its end is not told";
    EXPECT_EQ(L"", fetch.GetPath());
    EXPECT_EQ(0, count());

    // A new run after the close is refused before it reaches the network, and counts as stopped.
    EXPECT_FALSE(fetch.Run(Wide(server.url("/held.sns")), L"sns", nullptr));
    EXPECT_TRUE(fetch.WasStopped());
    EXPECT_EQ(0, count());
    // With a wait of zero seconds these two ask how many requests have come so far: at least one,
    // but not two.
    EXPECT_TRUE(server.waitForRequests(1, std::chrono::seconds(0)));
    EXPECT_FALSE(server.waitForRequests(2, std::chrono::seconds(0))) << "nothing is fetched after the close";
}

// A host whose name server never answers: the lookup cannot be interrupted,
// and a transfer stopped in it must not wait for it.
const std::string SilentHost = "home." SONVIA_TEST_NEVER_ANSWERS_DOMAIN;

TEST_F(WebClientTest, AStopEndsWhatWaitsOnANameLookupThatNeverGetsAnAnswer)
{
    const std::string address = "http://" + SilentHost + "/sonvia/home";
    struct Row {
        const char* name;
        std::function<void(const std::atomic<bool>* abort)> wait;
    };
    // Each row captures its values by copy, because its thread is detached and may outlive the
    // test's locals.
    const std::vector<Row> rows = {
        {"a get",
         [address](const std::atomic<bool>* abort) {
             WebClient client(true);
             client.SetAbortFlag(abort);
             std::ostringstream out;
             client.Get(address.c_str(), out);
         }},
        {"a download into a file",
         [address, path = Target("held.sns")](const std::atomic<bool>* abort) {
             WebClient client(true);
             client.SetAbortFlag(abort);
             client.DownloadFile(Wide(address), Wide(path));
         }},
        {"the reachability check of a home host by name",
         [](const std::atomic<bool>* abort) { Net::Reachability::IsServiceReachable(abort); }},
    };
    // The reachability row is given no address and takes the home host from this setting.
    settings.Set(L"HomeUrl", Wide(address));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Shared with the thread, which a failed test leaves behind.
        auto abort = std::make_shared<std::atomic<bool>>(false);
        auto finished = std::make_shared<std::atomic<bool>>(false);
        // Lookups of earlier rows stay blocked, so a new one shows as a rise over this count and
        // not as a fixed number.
        const int heldBefore = sonvia_test_blocked_lookups_held();
        // Detached, because joining a thread stuck in the lookup would hang the test instead of
        // failing it.
        std::thread([wait = row.wait, abort, finished] {
            wait(abort.get());
            finished->store(true);
        }).detach();
        // The stop is set only when the lookup is known to be blocked; set earlier, it could end
        // the transfer before the case under test.
        ASSERT_TRUE(host.WaitFor([&] { return sonvia_test_blocked_lookups_held() > heldBefore; }));
        abort->store(true);
        // The lookup itself never ends: only a transfer that leaves it comes back.
        ASSERT_TRUE(host.WaitFor([&] { return finished->load(); })) << "still waiting on the name server";
    }
}

TEST_F(WebClientTest, TheServiceIsOnlineOnlyWhenItsHomeAddressAnswersAConnection)
{
    WebClient client(true);
    EXPECT_TRUE(client.IsOnline());

    // Nothing listens on this port, so the connection is refused at once, unlike the one below
    // that gets no answer.
    settings.Set(L"HomeUrl", Wide("http://127.0.0.1:" + std::to_string(sonvia::test::closedPort()) + "/sonvia/home"));
    EXPECT_FALSE(client.IsOnline());

    // A connection that is never accepted ends with the connection time-out.
    sonvia::test::UnansweredPort unanswered;
    // Keeps the wait short, as the check can end only by running out of time.
    settings.Set(L"ConnectionTimeout", L"1");
    settings.Set(L"HomeUrl", Wide("http://127.0.0.1:" + std::to_string(unanswered.port()) + "/sonvia/home"));
    EXPECT_FALSE(client.IsOnline());
}

}  // namespace
// The thread a test names as the GUI thread, for one test.
class GuiThreadNamed {
public:
    explicit GuiThreadNamed(bool fatal)
    {
        // Both settings are static and hold for all clients of the process, so they must be undone
        // after the test.
        WebClient::SetGuiThread(std::this_thread::get_id());
        WebClient::SetGuiThreadTransfersFatal(fatal);
    }
    ~GuiThreadNamed()
    {
        // A default-constructed id stands for no thread, so no transfer matches it afterwards.
        WebClient::SetGuiThread(std::thread::id());
        WebClient::SetGuiThreadTransfersFatal(false);
    }
};

TEST_F(WebClientTest, ATransferOnTheGuiThreadIsLoggedAsAnErrorAndOtherThreadsTransferUntold)
{
    service.addFile("/lists/a.m3u", "a.mp3\n");
    GuiThreadNamed gui(false);
    // The other thread goes first and the log is checked before this thread's own transfer, whose
    // entry would stay in the log.
    std::thread([&] {
        EXPECT_TRUE(WebClient(true).DownloadFile(Url("/lists/a.m3u"), Wide(Target("away.m3u"))));
    }).join();
    EXPECT_EQ(std::wstring::npos, LogLines::All().find(L"GUI thread"));
    // When not fatal, the check writes its error and lets the transfer go on, so the download
    // still succeeds.
    EXPECT_TRUE(WebClient(true).DownloadFile(Url("/lists/a.m3u"), Wide(Target("here.m3u"))));
    EXPECT_NE(std::wstring::npos,
              LogLines::All().find(L"a transfer was started on the GUI thread: Downloading \"" + Url("/lists/a.m3u")))
        << Helpers::ToUtf8(LogLines::All());
}

TEST_F(WebClientTest, ATransferOnTheGuiThreadEndsTheProcessWhereTestsMakeItFatal)
{
    // This style starts the test program anew for the child instead of only forking, which matters
    // as the servers run threads of their own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const TemporaryFoldersInside children(folder.Path());
    service.addFile("/lists/a.m3u", "a.mp3\n");
    const std::string url = service.url("/lists/a.m3u");
    // The kinds 0 to 3 are a get, a text download, a file download and a form post, so each way
    // into a transfer is checked. The GUI thread is named inside the death statement, so it takes
    // effect in the child and not in this process.
    for (int kind = 0; kind < 4; ++kind) {
        SCOPED_TRACE(kind);
        EXPECT_DEATH(
            {
                GuiThreadNamed gui(true);
                WebClient client(true);
                std::ostringstream out;
                if (kind == 0)
                    client.Get(url.c_str(), out);
                else if (kind == 1)
                    client.DownloadToString(url.c_str());
                else if (kind == 2)
                    client.DownloadFile(Helpers::FromUtf8(url), Wide(Target("a.m3u")));
                else
                    client.PostForm(url.c_str(), true);
            },
            "a transfer was started on the GUI thread");
    }
}

TEST_F(WebClientTest, AReachabilityCheckOnTheGuiThreadIsCaughtLikeATransfer)
{
    // The quotation mark is left open at the end, so the rest of the logged address does not
    // matter.
    const std::wstring told = L"a reachability check was started on the GUI thread: \"" + Url("/");
    {
        // The inner scope takes the naming back before the death test, where the child names the
        // thread again as fatal.
        GuiThreadNamed gui(false);
        Net::ServiceReachability::CheckNow(nullptr);
    }
    EXPECT_NE(std::wstring::npos, LogLines::All().find(told)) << Helpers::ToUtf8(LogLines::All());
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const TemporaryFoldersInside children(folder.Path());
    EXPECT_DEATH(
        {
            GuiThreadNamed gui(true);
            Net::ServiceReachability::CheckNow(nullptr);
        },
        "a reachability check was started on the GUI thread");
}

}  // namespace Sonvia::Testing
