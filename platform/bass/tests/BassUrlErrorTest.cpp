// URL streams that cannot be made, with the code the caller turns into its
// message, and downloads that break off after the stream began: the stream
// gives what arrived, then the download's error.
#include <gtest/gtest.h>

#include <atomic>

#include "UrlFixtures.h"
#include "UrlTestBase.h"
#include "support/BlockedLookups.h"
#include "support/LocalTlsServer.h"

namespace sonvia::bass::test {
namespace {

using std::chrono::milliseconds;

class BassUrlErrorTest : public UrlTestBase {};

void CALLBACK countCall(const void*, DWORD, void* user)
{
    ++*static_cast<std::atomic<int>*>(user);
}

HttpHandler answerAfter(milliseconds wait)
{
    return [wait](const HttpRequest& request, HttpReply& reply) {
        if (reply.pause(wait))
            serveBytes(taggedMp3().bytes, "audio/mpeg")(request, reply);
    };
}

// A byte every 20 ms, never a pause long enough for the read time-out.
HttpHandler trickle(size_t bytes)
{
    return [bytes](const HttpRequest&, HttpReply& reply) {
        const std::vector<unsigned char>& file = taggedMp3().bytes;
        if (!reply.send("HTTP/1.1 200 OK\r\nContent-Type: audio/mpeg\r\nContent-Length: " +
                        std::to_string(file.size()) + "\r\n\r\n"))
            return;
        for (size_t sent = 0; sent < std::min(bytes, file.size()); ++sent) {
            if (!reply.pause(milliseconds(20)) || !reply.send(&file[sent], 1))
                return;
        }
    };
}

TEST_F(BassUrlErrorTest, StreamsThatCannotBeMadeGiveTheirCodes)
{
    UnansweredPort unanswered;
    sonvia::test::LocalTlsServer selfSigned;
    const std::string html = "<html><body>Not a song</body></html>";
    server.route("/page.html", serveBytes(std::vector<unsigned char>(html.begin(), html.end()), "text/html"));
    server.route("/empty.mp3", serveBytes({}, "audio/mpeg"));
    server.route("/slow-answer.mp3", answerAfter(milliseconds(3000)));
    server.route("/late-answer.mp3", answerAfter(milliseconds(200)));
    server.route("/trickle.mp3", trickle(200));
    server.route("/song.mp3", serveBytes(taggedMp3().bytes, "audio/mpeg"));
    Station refusing;
    refusing.status = "ICY 404 Resource Not Found";
    server.route("/full-station", serveStation(refusing));
    server.route("/moved.mp3", [](const HttpRequest&, HttpReply& reply) {
        reply.send("HTTP/1.1 302 Found\r\nLocation: /song.mp3\r\nContent-Length: 0\r\n\r\n");
    });
    const std::string host = "127.0.0.1:";
    struct Case {
        const char* what;
        std::string url;
        DWORD timeoutMs;
        int code;
    };
    const Case cases[] = {
        {"not found", server.url("/missing.mp3"), 5000, BASS_ERROR_FILEOPEN},
        {"station refusing", server.url("/full-station"), 5000, BASS_ERROR_FILEOPEN},
        {"refused", "http://" + host + std::to_string(closedPort()) + "/song.mp3", 5000, BASS_ERROR_ILLPARAM},
        {"never accepted", "http://" + host + std::to_string(unanswered.port()) + "/song.mp3", 300,
         BASS_ERROR_TIMEOUT},
        {"answer after the time-out", server.url("/slow-answer.mp3"), 300, BASS_ERROR_TIMEOUT},
        // The lookup cannot be interrupted; the stream must not wait for it.
        {"a name server that never answers", "http://stream." SONVIA_TEST_NEVER_ANSWERS_DOMAIN "/song.mp3", 300,
         BASS_ERROR_TIMEOUT},
        {"a certificate not accepted", selfSigned.url("/song.mp3"), 5000, BASS_ERROR_SSL},
        {"a web page", server.url("/page.html"), 5000, BASS_ERROR_FILEFORM},
        {"nothing in it", server.url("/empty.mp3"), 5000, BASS_ERROR_FILEFORM},
        {"a local file", "file:///etc/hosts", 5000, BASS_ERROR_FILEOPEN},
        {"another scheme", "gopher://" + host + "70/", 5000, BASS_ERROR_FILEOPEN},
        {"empty", "", 5000, BASS_ERROR_ILLPARAM},
        {"answer within the time-out", server.url("/late-answer.mp3"), 5000, BASS_OK},
        {"redirected", server.url("/moved.mp3"), 5000, BASS_OK},
        {"scheme in capitals", "HTTP://" + host + std::to_string(server.port()) + "/song.mp3", 5000, BASS_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setNetwork(c.timeoutMs, 0);
        std::atomic<int> calls{0};
        const HSTREAM stream = BASS_StreamCreateURL(c.url.c_str(), 0, kStreamFlags, &countCall, &calls);
        EXPECT_EQ(BASS_ErrorGetCode(), c.code);
        EXPECT_EQ(stream != 0, c.code == BASS_OK);
        if (c.code == BASS_ERROR_FILEOPEN || c.code == BASS_ERROR_ILLPARAM || c.code == BASS_ERROR_TIMEOUT ||
            c.code == BASS_ERROR_SSL) {
            EXPECT_EQ(calls.load(), 0) << "a callback for a stream that never began";
        }
        if (stream) {
            EXPECT_STREQ(BASS_ChannelGetTags(stream, BASS_TAG_HTTP), "HTTP/1.1 200 OK");
            BASS_StreamFree(stream);
        }
    }
    EXPECT_GT(sonvia_test_blocked_lookups_held(), 0) << "the silent name server was asked";
    // The time-out is the whole time until the stream is made, not only a
    // pause in the data.
    setNetwork(300, 0);
    EXPECT_EQ(BASS_StreamCreateURL(server.url("/trickle.mp3").c_str(), 0, kStreamFlags, nullptr, nullptr), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_TIMEOUT);

    EXPECT_EQ(BASS_StreamCreateURL(nullptr, 0, kStreamFlags, nullptr, nullptr), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLPARAM);
    EXPECT_EQ(BASS_StreamCreateURL(server.url("/song.mp3").c_str(), 100, kStreamFlags, nullptr, nullptr), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_NOTAVAIL);
}

// The server hangs up or falls silent after the stream began: the stream
// plays what arrived, then says it has stopped, and the read after the
// last sample tells why: a download cut short of its length or stalled
// is no end of the song; a station that hangs up ends its stream.
TEST_F(BassUrlErrorTest, BrokenOffDownloadsEndTheStreamWithTheirError)
{
    const TaggedMp3& file = taggedMp3();
    const std::vector<float> whole = decodeFile(file.path);
    const std::vector<float> stationAudio = decodeFile(liveLoopFile(2));
    Delivery closed;
    closed.chunkBytes = 4096;
    closed.endAt = file.bytes.size() / 2;
    Delivery silent = closed;
    silent.silentAtEnd = true;
    Station station;
    station.endAt = liveLoop().size() + 5000;
    server.route("/closed.mp3", serveBytes(file.bytes, "audio/mpeg", closed));
    server.route("/silent.mp3", serveBytes(file.bytes, "audio/mpeg", silent));
    server.route("/radio", serveStation(station));
    struct Case {
        const char* path;
        const std::vector<float>& expected;
        int end;
    };
    for (const Case& c : {Case{"/closed.mp3", whole, BASS_ERROR_FILEOPEN}, Case{"/silent.mp3", whole, BASS_ERROR_TIMEOUT},
                          Case{"/radio", stationAudio, BASS_ERROR_ENDED}}) {
        SCOPED_TRACE(c.path);
        setNetwork(5000, 500);
        const HSTREAM stream = open(c.path);
        ASSERT_NE(stream, 0u);
        const StreamRead read = readStream(stream);
        EXPECT_TRUE(read.stopped);
        EXPECT_FALSE(read.failedRead);
        ASSERT_GT(read.samples.size(), c.expected.size() / 5);
        ASSERT_LT(read.samples.size(), c.expected.size());
        EXPECT_TRUE(std::equal(read.samples.begin(), read.samples.end(), c.expected.begin()));
        // The end of what arrived is the stream's length now.
        EXPECT_EQ(BASS_ChannelGetLength(stream), read.samples.size() * sizeof(float));
        EXPECT_EQ(BASS_StreamGetFilePosition(stream, BASS_FILEPOS_CONNECTED), 0u);
        float buffer[64];
        EXPECT_EQ(BASS_ChannelGetData(stream, buffer, sizeof buffer), kFailed);
        EXPECT_EQ(BASS_ErrorGetCode(), c.end);
        BASS_StreamFree(stream);
    }
}

} // namespace
} // namespace sonvia::bass::test
