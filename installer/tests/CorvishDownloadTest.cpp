// The download after Continue with yes: progress, the checksum, failures,
// Retry, Skip and Cancel, against a server on 127.0.0.1.
#include <curl/curl.h>

#include <atomic>

#include "PaneFixture.h"
#include "support/BlockedLookups.h"

namespace sonvia::installer::test {
namespace {

namespace fs = std::filesystem;

using CorvishDownloadTest = PaneFixture;

// `extra` holds whole header lines, each with its own "\r\n": "Content-Length: 5\r\n" lands just
// before the Connection line.
std::string headers(const std::string& extra)
{
    return "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n" + extra + "Connection: close\r\n\r\n";
}

// The description is asked of the linked libcurl, so the expected line follows its wording.
// CURLE_COULDNT_CONNECT, for one, gives "code[7] domain[curl]" and libcurl's text for 7.
std::string failureLine(int code)
{
    return "AAC_DOWNLOAD: Download failed! - code[" + std::to_string(code) + "] domain[curl] description[" +
           curl_easy_strerror(static_cast<CURLcode>(code)) + "]";
}

TEST_F(CorvishDownloadTest, AnnouncedLengthDrivesProgressAndTheVerifiedFileIsKept)
{
    serveWhole(payload);
    makePane();
    ASSERT_TRUE(continueAndWait());

    EXPECT_TRUE(view.alerts.empty());
    EXPECT_EQ(1, host.nextPaneCalls);
    EXPECT_EQ(addon(0), pane->InstalledFile());
    EXPECT_EQ(payload, readFile(addon(0)));
    EXPECT_EQ(0644u, mode(addon(0)));
    EXPECT_EQ(std::set<std::string>{Corvish::kAddonFileName}, entries(folder(0))); // no temporary file left
    EXPECT_TRUE(logged("Downloading AAC Decoder to [" + addon(0) + "]"));

    const int64_t size = static_cast<int64_t>(payload.size());
    ASSERT_GE(view.progress.size(), 3u);
    // The progress starts before the server has answered, so neither number is known yet; the
    // response then brings the maximum, and the data moves the value up to it.
    EXPECT_EQ((std::pair<int64_t, int64_t>(0, 0)), view.progress.front());
    EXPECT_EQ((std::pair<int64_t, int64_t>(size, 0)), view.progress[1]);
    EXPECT_EQ((std::pair<int64_t, int64_t>(size, size)), view.progress.back());
    EXPECT_EQ(std::vector<std::string>{"Downloading the AAC decoder (146 KB)"}, view.sizeTexts);
    EXPECT_EQ(1, view.progressShown);
    EXPECT_EQ(1, view.progressClosed);
    ASSERT_EQ(1u, server.requests().size());
    EXPECT_EQ(Corvish::kAddonPath, server.requests()[0].path);
}

// A chunked response carries no length, so UrlDownload reports -1 and the pane has no size to
// write out.
TEST_F(CorvishDownloadTest, UnannouncedLengthShowsNoSizeLineAndStillCompletes)
{
    const std::string body = payload;
    server.route(Corvish::kAddonPath, [body](const HttpRequest&, HttpReply& reply) {
        reply.send(headers("Transfer-Encoding: chunked\r\n"));
        // Each chunk is its size in hexadecimal, the bytes and a line end: 40000 bytes go out
        // under "9c40". The last piece is whatever is left, as substr stops at the end of the
        // body.
        for (size_t at = 0; at < body.size(); at += 40000) {
            const std::string piece = body.substr(at, 40000);
            char size[32];
            std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
            reply.send(std::string(size) + piece + "\r\n");
        }
        // The chunk of size 0 ends the body; without it libcurl would take the closed connection
        // for a cut-off transfer.
        reply.send("0\r\n\r\n");
    });
    makePane();
    ASSERT_TRUE(continueAndWait());

    EXPECT_TRUE(view.alerts.empty());
    EXPECT_EQ(1, host.nextPaneCalls);
    EXPECT_EQ(payload, readFile(addon(0)));
    EXPECT_TRUE(view.sizeTexts.empty());
    ASSERT_GE(view.progress.size(), 2u);
    EXPECT_EQ(-1, view.progress[1].first);
    // The data is counted up even without a maximum. One more report follows the last count, so
    // the total is in the entry before the last.
    EXPECT_EQ(static_cast<int64_t>(payload.size()), view.progress[view.progress.size() - 2].second);
}

struct FailureCase {
    // Becomes the end of the test's name, so it has to be unique in its list and made of letters
    // and digits.
    const char* name;
    int code;
    // Sets up the server (or points the pane elsewhere).
    void (*arrange)(LocalHttpServer& server, PaneConfiguration& configuration, const std::string& payload);
};

// A case is shown by its name: a test's name is then the same in every build.
void PrintTo(const FailureCase& c, std::ostream* out)
{
    *out << c.name;
}

class CorvishFailureTest : public PaneFixture, public ::testing::WithParamInterface<FailureCase> {};

// Whatever the cause, the outcome is the same: a log line with the code, one alert, a closed
// sheet, an empty folder and no change of pane. `arrange` runs before makePane because it may
// alter the configuration the pane is made with.
TEST_P(CorvishFailureTest, FailureIsLoggedAndAlertedAndLeavesNothing)
{
    GetParam().arrange(server, configuration, payload);
    makePane();
    ASSERT_TRUE(continueAndWait());

    EXPECT_TRUE(logged(failureLine(GetParam().code))) << ::testing::PrintToString(log);
    ASSERT_EQ(1u, view.alerts.size());
    const FakeView::Alert& alert = view.alerts[0];
    EXPECT_EQ(texts.Lookup("ALERT_TITLE"), alert.title);
    EXPECT_EQ(0u, alert.message.find(texts.Lookup("DownloadErrorAlertMessage")));
    EXPECT_EQ(texts.Lookup("RETRY_BUTTON"), alert.retry);
    EXPECT_EQ(texts.Lookup("SKIP_BUTTON"), alert.skip);
    EXPECT_EQ(1, view.progressShown);
    EXPECT_EQ(1, view.progressClosed);
    EXPECT_EQ(0, host.nextPaneCalls); // the alert ended neither way
    EXPECT_TRUE(entries(folder(0)).empty());
    EXPECT_EQ("", pane->InstalledFile());
}

// The handlers copy `payload`, because the server calls them after `arrange` has returned.
// NotFound arranges nothing: the server answers 404 for a path without a route, which
// CURLOPT_FAILONERROR turns into an error.
INSTANTIATE_TEST_SUITE_P(
    Cases, CorvishFailureTest,
    ::testing::Values(
        FailureCase{"NotFound", CURLE_HTTP_RETURNED_ERROR,
                    [](LocalHttpServer&, PaneConfiguration&, const std::string&) {}},
        FailureCase{"Refused", CURLE_COULDNT_CONNECT,
                    [](LocalHttpServer&, PaneConfiguration& configuration, const std::string&) {
                        configuration.downloadServer =
                            "http://127.0.0.1:" + std::to_string(sonvia::bass::test::closedPort());
                    }},
        FailureCase{"CutOff", CURLE_PARTIAL_FILE,
                    [](LocalHttpServer& server, PaneConfiguration&, const std::string& payload) {
                        server.route(Corvish::kAddonPath, [payload](const HttpRequest&, HttpReply& reply) {
                            // Announces the whole payload but sends half, so libcurl sees the
                            // connection end too early.
                            reply.send(headers("Content-Length: " + std::to_string(payload.size()) + "\r\n"));
                            reply.send(payload.substr(0, payload.size() / 2));
                        });
                    }},
        // libcurl would read a local file if a redirect could lead there.
        FailureCase{"RedirectToALocalFile", CURLE_UNSUPPORTED_PROTOCOL,
                    [](LocalHttpServer& server, PaneConfiguration&, const std::string&) {
                        // The redirect itself is well formed; it fails because
                        // CURLOPT_REDIR_PROTOCOLS_STR lets it lead to http and https only.
                        server.route(Corvish::kAddonPath, [](const HttpRequest&, HttpReply& reply) {
                            reply.send("HTTP/1.1 302 Found\r\nLocation: file:///etc/passwd\r\nContent-Length: 0\r\n"
                                       "Connection: close\r\n\r\n");
                        });
                    }},
        // Stalls in the middle of the body; the time-out is shortened for the test.
        FailureCase{"Stalled", CURLE_OPERATION_TIMEDOUT,
                    [](LocalHttpServer& server, PaneConfiguration& configuration, const std::string& payload) {
                        configuration.stallTimeoutSeconds = 1;
                        server.route(Corvish::kAddonPath, [payload](const HttpRequest&, HttpReply& reply) {
                            reply.send(headers("Content-Length: " + std::to_string(payload.size()) + "\r\n"));
                            // Little enough that the rate falls below the limit at once.
                            reply.send(payload.substr(0, 1));
                            // The connection stays open, so the transfer ends through the
                            // low-speed limit and not as a cut-off one.
                            reply.waitForClose(std::chrono::seconds(30));
                        });
                    }}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

struct RejectedCase {
    const char* name;
    bool configured;      // a digest is configured, but for other bytes
};

void PrintTo(const RejectedCase& c, std::ostream* out)
{
    *out << c.name;
}

class CorvishRejectTest : public PaneFixture, public ::testing::WithParamInterface<RejectedCase> {};

// The file is native code: without a match against the configured digest it goes.
TEST_P(CorvishRejectTest, FileWithoutAMatchingDigestIsDeleted)
{
    // The wrong digest is a well-formed one, so it passes the check of the settings and fails only
    // against the downloaded bytes.
    configuration.aacDecoderSha256 = GetParam().configured ? sha256Hex("other bytes") : "";
    serveWhole(payload);
    makePane();
    ASSERT_TRUE(continueAndWait());

    ASSERT_EQ(1u, view.alerts.size());
    // One request in both cases shows that the refusal comes after the transfer was asked for,
    // unlike in CorvishSettingTest, where no request is made.
    EXPECT_EQ(1u, server.requests().size());
    EXPECT_TRUE(entries(folder(0)).empty());
    EXPECT_EQ(0, host.nextPaneCalls);
    EXPECT_EQ("", pane->InstalledFile());
    EXPECT_EQ(1u, std::count_if(log.begin(), log.end(), [](const std::string& line) {
                  return line.rfind("AAC_DOWNLOAD: ", 0) == 0;
              }));
}

INSTANTIATE_TEST_SUITE_P(Cases, CorvishRejectTest,
                         ::testing::Values(RejectedCase{"WrongBytes", true}, RejectedCase{"NoDigestConfigured", false}),
                         [](const ::testing::TestParamInfo<RejectedCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(CorvishDownloadTest, RetryAfterACutDownloadsIntoTheSameFolderAgain)
{
    // A copied handler still counts in the same place as the test reads, because the copies share
    // the pointer. The count is atomic since the server may answer on another thread.
    auto requests = std::make_shared<std::atomic<int>>(0);
    const std::string body = payload;
    server.route(Corvish::kAddonPath, [requests, body](const HttpRequest&, HttpReply& reply) {
        reply.send(headers("Content-Length: " + std::to_string(body.size()) + "\r\n"));
        // Request 1 gets 70000 bytes of the announced length, later ones get everything. The
        // payload must be longer than 70000 bytes, or nothing would be cut.
        reply.send(++*requests == 1 ? body.substr(0, 70000) : body);
    });
    view.answers = {AlertAnswer::Retry};
    makePane();
    ASSERT_TRUE(continueAndWait());
    ASSERT_EQ(1u, view.alerts.size());
    // The first wait ended with the alert; the retried download still has to run to its end.
    ASSERT_TRUE(runUntil([&] { return host.nextPaneCalls > 0; }));

    EXPECT_EQ(2, requests->load());
    EXPECT_EQ(1u, view.alerts.size());
    EXPECT_EQ(addon(0), pane->InstalledFile());
    EXPECT_EQ(payload, readFile(addon(0)));
    EXPECT_EQ(std::set<std::string>{Corvish::kAddonFileName}, entries(folder(0)));
    EXPECT_FALSE(fs::exists(folder(1)));
    EXPECT_EQ(2, view.progressShown);
    EXPECT_EQ(2, view.progressClosed);
}

TEST_F(CorvishDownloadTest, SkipMovesOn)
{
    view.answers = {AlertAnswer::Skip};
    makePane();
    ASSERT_TRUE(continueAndWait()); // 404
    EXPECT_EQ(1u, view.alerts.size());
    EXPECT_EQ(1, host.nextPaneCalls);
}

TEST_F(CorvishDownloadTest, CancelDuringTheBodyMovesOnWithoutAnAlertOrAFile)
{
    const std::string body = payload;
    server.route(Corvish::kAddonPath, [body](const HttpRequest&, HttpReply& reply) {
        reply.send(headers("Content-Length: " + std::to_string(body.size()) + "\r\n"));
        reply.send(body.substr(0, 5000));
        reply.waitForClose(std::chrono::seconds(30));
    });
    makePane();
    // False keeps the installer on this pane while the download runs; the pane itself moves on
    // later through GotoNextPane.
    EXPECT_FALSE(pane->ShouldExitPane(PaneDirection::Forward));
    // Waits until part of the body has been counted, so the cancel meets a running transfer and an
    // existing temporary file.
    ASSERT_TRUE(runUntil([&] { return !view.progress.empty() && view.progress.back().second > 0; }));

    pane->CancelDownload();
    // Checked before any further event is processed: the cancel itself moves on and closes the
    // sheet.
    EXPECT_EQ(1, host.nextPaneCalls);
    EXPECT_EQ(1, view.progressClosed);
    // Events the cancelled transfer has left in the queue must not bring up an alert.
    pane->ProcessDownloadEvents();
    pane.reset(); // waits for the cancelled transfer
    EXPECT_TRUE(view.alerts.empty());
    EXPECT_TRUE(entries(folder(0)).empty());
}

TEST_F(CorvishDownloadTest, CancelDuringANameLookupThatNeverEndsMovesOnWithoutWaitingForIt)
{
    configuration.downloadServer = "http://addons." SONVIA_TEST_NEVER_ANSWERS_DOMAIN;
    // Lookups from elsewhere may still be held, so only a rise in the count shows that this
    // transfer is stuck in one.
    const int heldBefore = sonvia_test_blocked_lookups_held();
    makePane();
    EXPECT_FALSE(pane->ShouldExitPane(PaneDirection::Forward));
    ASSERT_TRUE(runUntil([&] { return sonvia_test_blocked_lookups_held() > heldBefore; }));

    pane->CancelDownload();
    EXPECT_EQ(1, host.nextPaneCalls);
    pane->ProcessDownloadEvents();
    pane.reset(); // the cancelled transfer leaves the lookup: no wait for the name server
    EXPECT_TRUE(view.alerts.empty());
    EXPECT_TRUE(entries(folder(0)).empty());
}

struct SettingCase {
    const char* name;
    const char* server;  // nullptr: the local server
    const char* digest;  // nullptr: the payload's digest
    const char* detail;  // part of the message
};

void PrintTo(const SettingCase& c, std::ostream* out)
{
    *out << c.name;
}

class CorvishSettingTest : public PaneFixture, public ::testing::WithParamInterface<SettingCase> {};

// The pane checks its settings before it starts anything: no sheet, no request, and the bad key is
// named in both the alert and the log.
TEST_P(CorvishSettingTest, BadSettingIsShownAndLoggedAndNothingIsDownloaded)
{
    // Each case changes one setting and leaves the other at the fixture's good value, so the
    // message can come only from that one.
    const SettingCase& given = GetParam();
    if (given.server)
        configuration.downloadServer = given.server;
    if (given.digest)
        configuration.aacDecoderSha256 = given.digest;
    serveWhole(payload);
    makePane();
    ASSERT_TRUE(continueAndWait());

    ASSERT_EQ(1u, view.alerts.size());
    EXPECT_NE(std::string::npos, view.alerts[0].message.find(given.detail)) << view.alerts[0].message;
    ASSERT_EQ(1u, log.size());
    EXPECT_NE(std::string::npos, log[0].find(given.detail)) << log[0];
    EXPECT_EQ(0, view.progressShown);
    EXPECT_TRUE(server.requests().empty());
    EXPECT_TRUE(entries(folder(0)).empty());
}

// The "file" and "ftp" servers are refused by the pane, ahead of the scheme limits in UrlDownload.
// "abc" has 3 of the 64 digits, and "g" is not a hexadecimal digit.
INSTANTIATE_TEST_SUITE_P(
    Cases, CorvishSettingTest,
    ::testing::Values(SettingCase{"NoServer", "", nullptr, "\"DownloadServer\""},
                      SettingCase{"LocalFileServer", "file:///etc", nullptr, "\"DownloadServer\""},
                      SettingCase{"FtpServer", "ftp://127.0.0.1", nullptr, "\"DownloadServer\""},
                      SettingCase{"ShortDigest", nullptr, "abc", "\"AacDecoderSha256\""},
                      SettingCase{"DigestNotHex", nullptr,
                                  "g000000000000000000000000000000000000000000000000000000000000000",
                                  "\"AacDecoderSha256\""}),
    [](const ::testing::TestParamInfo<SettingCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace sonvia::installer::test
