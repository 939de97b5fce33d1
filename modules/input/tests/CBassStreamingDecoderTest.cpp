// An internet stream source on its own, served on 127.0.0.1: connecting and
// buffering on a worker, the load result, errors, closing while connecting,
// titles and metadata, the raw bytes file, underruns and seeking.
#include "DecoderTestBase.h"
#include "KdxApi.h"
#include "TestFixtures.h"
#include "UrlFixtures.h"
#include "support/LocalTlsServer.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <thread>

namespace {

using namespace sonvia::bass::test;

constexpr int kAsyncLoadResult = 10;
constexpr int kStatusInfo = 11;
constexpr int kDisplayUpdate = 12;
constexpr int kBlock = 4096;
constexpr const wchar_t* kUnset = L"(unset)";

class CBassStreamingDecoderTest : public DecoderTestBase {
protected:
    void SetUp() override
    {
        DecoderTestBase::SetUp();
        // As the module sets them.
        BASS_SetConfig(BASS_CONFIG_NET_PREBUF, 0);
        BASS_SetConfig(BASS_CONFIG_NET_BUFFER, 6000);
        BASS_SetConfig(BASS_CONFIG_NET_TIMEOUT, 10000);
        BASS_SetConfig(BASS_CONFIG_NET_READTIMEOUT, 0);
        for (int id : {kAsyncLoadResult, kStatusInfo, kDisplayUpdate})
            SetText(id, kUnset);
    }

    static IParameter* Parameter(int id)
    {
        IParameter* parameter = nullptr;
        KDX_GetParameter(kModuleId, id, nullptr, parameter);
        return parameter;
    }
    static std::wstring Text(int id) { return Parameter(id)->GetParameterString(0); }
    static void SetText(int id, const wchar_t* text) { Parameter(id)->SetParameterString(text, 0, false, true); }

    // A source for the URL whose connection has finished.
    std::unique_ptr<CAudioSource> Connect(const std::string& url)
    {
        auto source = std::make_unique<CAudioSource>(kModuleId, Wide(url));
        EXPECT_TRUE(source->Create());
        EXPECT_TRUE(eventually([&] { return source->IsCreated(); }, std::chrono::seconds(20))) << url;
        return source;
    }

    // Channel 0 of the next blocks, until `frames` or the end of the source.
    std::vector<float> Play(CAudioSource& source, size_t frames)
    {
        std::vector<float> played;
        while (played.size() < frames && !source.IsStopped()) {
            const auto block = NextBlock(source, kBlock);
            if (block.empty())
                break;
            played.insert(played.end(), block[0].begin(), block[0].end());
        }
        return played;
    }

    std::vector<std::string> TempFiles() const
    {
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(folders.Temp()))
            files.push_back(entry.path().string());
        return files;
    }

    static std::vector<float> Channel0(const std::vector<float>& interleaved, int channels)
    {
        std::vector<float> out;
        for (size_t n = 0; n < interleaved.size(); n += static_cast<size_t>(channels))
            out.push_back(interleaved[n]);
        return out;
    }

    // For Delivery::taken: the server's threads, which may set it, end before it.
    std::atomic<bool> taken{false};
    LocalHttpServer server;
};

TEST_F(CBassStreamingDecoderTest, ConnectsOnAWorkerAndPlaysTheServedFile)
{
    const TaggedMp3& file = taggedMp3();
    std::atomic<bool> release{false};
    Delivery delivery;
    delivery.holdAt = 0;
    delivery.release = &release;
    delivery.chunkBytes = 4096;
    delivery.taken = &taken;
    server.route("/song.mp3", serveBytes(file.bytes, "audio/mpeg", delivery));
    const std::string url = server.url("/song.mp3");

    CAudioSource source(kModuleId, Wide(url));
    ASSERT_TRUE(source.Create());
    EXPECT_FALSE(source.IsCreated());
    EXPECT_TRUE(eventually([&] { return Text(kStatusInfo) == L"Connecting..."; }));
    EXPECT_EQ(kUnset, Text(kAsyncLoadResult));
    release = true;
    ASSERT_TRUE(eventually([&] { return source.IsCreated(); }, std::chrono::seconds(20)));
    EXPECT_TRUE(eventually([&] { return Text(kAsyncLoadResult) == Wide(url); }));
    EXPECT_TRUE(eventually([&] { return Text(kStatusInfo).empty(); }));

    ASSERT_TRUE(source.Initialize(kBlock));
    const int channels = source.GetChannelCount();
    ASSERT_GT(channels, 0);
    const std::vector<float> expected = Channel0(decodeFile(file.path), channels);
    ASSERT_FALSE(expected.empty());
    // Played faster than real time: the whole file first, so that no underrun
    // comes between (another test has those).
    ASSERT_TRUE(eventually([&] { return taken.load(); }, std::chrono::seconds(20)));
    const std::vector<float> played = Play(source, expected.size() + 4 * kBlock);
    ASSERT_GE(played.size(), expected.size());
    for (size_t n = 0; n < expected.size(); ++n)
        ASSERT_EQ(expected[n], played[n]) << "frame " << n;
    EXPECT_TRUE(source.IsStopped());
}

// A station without a length buffers to a fixed goal (2.5 s at 128 kbit/s),
// so its percentage depends on the bytes that have come alone: the server
// holds three times, each time until the test has read what the worker shows.
TEST_F(CBassStreamingDecoderTest, BufferingShowsARisingPercentage)
{
    constexpr size_t kHoldAt[] = {12 * 1024, 20 * 1024, 28 * 1024};
    constexpr int kHolds = 3;
    const auto released = std::make_shared<std::atomic<int>>(0);
    server.route("/live", [released, kHoldAt](const HttpRequest&, HttpReply& reply) {
        if (!reply.send("HTTP/1.1 200 OK\r\nContent-Type: audio/mpeg\r\nConnection: close\r\n\r\n"))
            return;
        const std::vector<unsigned char>& loop = liveLoop();
        for (size_t sent = 0; sent < 3 * loop.size();) {
            for (int hold = 0; hold < kHolds; ++hold) {
                if (sent == kHoldAt[hold] &&
                    !reply.waitUntil([&] { return *released > hold; }, std::chrono::seconds(20)))
                    return;
            }
            size_t piece = std::min<size_t>(1024, loop.size() - sent % loop.size());
            if (!reply.send(&loop[sent % loop.size()], piece))
                return;
            sent += piece;
        }
    });
    CAudioSource source(kModuleId, Wide(server.url("/live")));
    ASSERT_TRUE(source.Create());
    std::vector<int> shown;
    for (int hold = 0; hold < kHolds; ++hold) {
        // Held, the worker shows the same percentage until the next bytes come.
        int percent = -1;
        ASSERT_TRUE(eventually([&] {
            return swscanf(Text(kStatusInfo).c_str(), L"Buffering: %d %%", &percent) == 1 &&
                   (shown.empty() || percent != shown.back());
        })) << Narrow(Text(kStatusInfo));
        shown.push_back(percent);
        ++*released;
    }
    ASSERT_TRUE(eventually([&] { return source.IsCreated(); }, std::chrono::seconds(30)));
    EXPECT_TRUE(eventually([&] { return Text(kStatusInfo).empty(); }));
    // Each hold shows more than the one before, and none is the whole goal.
    EXPECT_GE(shown.front(), 0);
    for (size_t n = 1; n < shown.size(); ++n)
        EXPECT_GT(shown[n], shown[n - 1]);
    EXPECT_LT(shown.back(), 100);
}

TEST_F(CBassStreamingDecoderTest, FailuresReportTheirMessageAndAnEmptyResult)
{
    UnansweredPort silent;
    sonvia::test::LocalTlsServer selfSigned;
    const std::string missing = server.url("/missing.mp3");
    const std::string untrusted = selfSigned.url("/live.mp3");
    const std::string slow = "http://127.0.0.1:" + std::to_string(silent.port()) + "/live.mp3";
    const std::string refused = std::to_string(closedPort());
    const std::pair<std::string, std::wstring> cases[] = {
        {missing, L"Could not open the remote stream,\n" + Wide(missing)},
        {"http://someone:secret@127.0.0.1:" + refused + "/a.mp3?key=1",
         L"Could not connect to the remote stream,\nhttp://127.0.0.1:" + Wide(refused) +
             L"/a.mp3"},
        // The address stays on its line, whatever it holds.
        {"http://127.0.0.1:" + refused + "/a\nb\x1b.mp3",
         L"Could not connect to the remote stream,\nhttp://127.0.0.1:" + Wide(refused) + L"/a\\nb\\x1b.mp3"},
        // A web scheme without a host: a stream that cannot be had, no file.
        {"HTTP:/etc/passwd", L"Could not open the remote stream,\nHTTP:/etc/passwd"},
        {slow, L"A timeout occurred while connecting to the remote stream,\n" + Wide(slow)},
        {untrusted, L"Could not make a secure connection to the remote stream (its certificate was not accepted, or "
                    L"TLS failed),\n" + Wide(untrusted)},
    };
    for (const auto& [url, message] : cases) {
        // Only the silent server waits for the time-out.
        BASS_SetConfig(BASS_CONFIG_NET_TIMEOUT, url == slow ? 500 : 10000);
        SetText(kAsyncLoadResult, kUnset);
        auto source = Connect(url);
        EXPECT_EQ(message, LastError());
        EXPECT_EQ(L"", Text(kAsyncLoadResult));
        std::vector<std::wstring> list;
        source->GetMetaData(list);
        EXPECT_TRUE(list.empty());
    }
    EXPECT_TRUE(TempFiles().empty());
}

TEST_F(CBassStreamingDecoderTest, CloseWhileConnectingLeavesTheWorkerToCleanUp)
{
    std::atomic<bool> release{false};
    std::atomic<bool> closed{false};
    server.route("/held.mp3", [&](const HttpRequest&, HttpReply& reply) {
        reply.waitUntil([&] { return release.load(); }, std::chrono::seconds(20));
        serveBytes(taggedMp3().bytes, "audio/mpeg")({}, reply);
        reply.waitForClose(std::chrono::seconds(20));
        closed = true;
    });
    {
        CAudioSource source(kModuleId, Wide(server.url("/held.mp3")));
        ASSERT_TRUE(source.Create());
        ASSERT_TRUE(eventually([&] { return Text(kStatusInfo) == L"Connecting..."; }));
        EXPECT_FALSE(source.Close());
        // Gone at the close, while the worker still waits: a program that
        // ends now leaves nothing behind.
        EXPECT_TRUE(TempFiles().empty());
        // The source gives its decoder up here.
    }
    MarkLastError();
    release = true;
    ASSERT_TRUE(eventually([&] { return closed.load(); }, std::chrono::seconds(20)));
    EXPECT_TRUE(eventually([&] { return TempFiles().empty(); }));
    EXPECT_EQ(kUnset, Text(kAsyncLoadResult));
    EXPECT_TRUE(NothingReportedSinceMark()) << Narrow(LastError());
}

TEST_F(CBassStreamingDecoderTest, MetadataAndRawBytesOfATaggedStream)
{
    const TaggedMp3& file = taggedMp3();
    server.route("/song.mp3", serveBytes(file.bytes, "audio/mpeg"));
    auto source = Connect(server.url("/song.mp3"));
    // The raw bytes start with the audio and hold the whole tag.
    const std::vector<std::string> temp = TempFiles();
    ASSERT_EQ(1u, temp.size());
    std::ifstream in(temp[0], std::ios::binary);
    const std::vector<unsigned char> raw{std::istreambuf_iterator<char>(in), {}};
    ASSERT_GE(raw.size(), file.tagBytes);
    EXPECT_TRUE(std::equal(raw.begin(), raw.end(), file.bytes.begin()));

    std::vector<std::wstring> list;
    source->GetMetaData(list);
    ASSERT_GE(list.size(), 6u);
    EXPECT_EQ(L"NAME", list[0]);
    EXPECT_EQ(L"song", list[1]);
    const auto value = [&](const std::wstring& key) {
        for (size_t i = 2; i + 1 < list.size(); i += 2)
            if (list[i] == key)
                return list[i + 1];
        return std::wstring(L"(missing)");
    };
    EXPECT_EQ(L"Song", value(L"NAME"));
    EXPECT_EQ(L"Artist", value(L"ARTIST"));
    EXPECT_EQ(L"MPEG audio stream", value(L"TYPE"));

    // A second stream keeps its bytes apart; closing deletes them.
    auto other = Connect(server.url("/song.mp3"));
    EXPECT_EQ(2u, TempFiles().size());
    EXPECT_TRUE(source->Close());
    EXPECT_TRUE(other->Close());
    EXPECT_TRUE(TempFiles().empty());
}

TEST_F(CBassStreamingDecoderTest, TheRawBytesFileStopsAt256KiB)
{
    constexpr size_t kTagBody = 300000;
    std::vector<unsigned char> bytes = {'I', 'D', '3', 3, 0, 0};
    for (int shift = 21; shift >= 0; shift -= 7)
        bytes.push_back(static_cast<unsigned char>((kTagBody >> shift) & 0x7f));
    bytes.resize(bytes.size() + kTagBody, 0);  // padding
    bytes.insert(bytes.end(), liveLoop().begin(), liveLoop().end());
    server.route("/big.mp3", serveBytes(bytes, "audio/mpeg"));
    auto source = Connect(server.url("/big.mp3"));
    const std::vector<std::string> temp = TempFiles();
    ASSERT_EQ(1u, temp.size());
    EXPECT_EQ(256u * 1024u, std::filesystem::file_size(temp[0]));
}

TEST_F(CBassStreamingDecoderTest, StationTitlesAndNameReachTheHost)
{
    Station station;
    station.name = "Radio \xc3\xa9t\xc3\xa9";
    station.titles = {"StreamTitle='Artist - Song';StreamUrl='';"};
    station.titleEvery = 1;
    server.route("/live", serveStation(station));
    auto source = Connect(server.url("/live"));
    ASSERT_TRUE(source->Initialize(kBlock));
    EXPECT_TRUE(eventually([&] {
        NextBlock(*source, kBlock);
        return Text(kDisplayUpdate) == L"Artist - Song";
    }));
    std::vector<std::wstring> list;
    source->GetMetaData(list);
    ASSERT_GE(list.size(), 4u);
    EXPECT_EQ(L"NAME", list[list.size() - 2]);
    EXPECT_EQ(L"Radio \u00e9t\u00e9", list.back());
    EXPECT_EQ(L"MPEG audio stream", list[list.size() - 3]);
}

TEST_F(CBassStreamingDecoderTest, AnUnderrunReBuffersAndPlaysOn)
{
    const TaggedMp3& file = taggedMp3();
    std::atomic<bool> release{false};
    Delivery delivery;
    delivery.chunkBytes = 4096;
    delivery.holdAt = file.bytes.size() * 3 / 4;
    delivery.release = &release;
    server.route("/song.mp3", serveBytes(file.bytes, "audio/mpeg", delivery));
    auto source = Connect(server.url("/song.mp3"));
    ASSERT_TRUE(source->Initialize(kBlock));
    const int channels = source->GetChannelCount();
    const std::vector<float> expected = Channel0(decodeFile(file.path), channels);

    // Seeking beyond the download keeps the play position.
    Stream().SetCurrentPlayTime(1234);
    EXPECT_EQ(1234, source->Seek(1000000, false));

    std::vector<float> played;
    while (source->IsCreated() && played.size() < expected.size()) {
        const auto block = NextBlock(*source, kBlock);
        played.insert(played.end(), block[0].begin(), block[0].end());
    }
    ASSERT_FALSE(source->IsCreated()) << "no underrun";
    // Re-buffering: silence, and the stream is left alone.
    EXPECT_EQ(std::vector<float>(kBlock, 0.0f), NextBlock(*source, kBlock)[0]);
    release = true;
    ASSERT_TRUE(eventually([&] { return source->IsCreated(); }, std::chrono::seconds(20)));
    EXPECT_TRUE(eventually([&] { return Text(kStatusInfo).empty(); }));
    // A transport that was not playing is neither paused nor started.
    EXPECT_TRUE(engine->GetTransportControls()->IsStopped());
    const std::vector<float> rest = Play(*source, expected.size());
    played.insert(played.end(), rest.begin(), rest.end());
    // Everything decoded arrives, in order, around the gap of the underrun.
    std::vector<float> nonSilent;
    for (float s : played)
        if (s != 0.0f)
            nonSilent.push_back(s);
    std::vector<float> expectedNonSilent;
    for (float s : expected)
        if (s != 0.0f)
            expectedNonSilent.push_back(s);
    EXPECT_EQ(expectedNonSilent, nonSilent);
}

// Every third underrun before the time doubles doubles it, up to 5 seconds.
TEST_F(CBassStreamingDecoderTest, ThreeUnderrunsDoubleTheReBufferTimeOnce)
{
    // The server thread may still be answering when the test body ends, so it
    // holds its own references to what it serves.
    const auto bytes = std::make_shared<const std::vector<unsigned char>>(readBytes(liveLoopFile(12)));
    constexpr int kHolds = 4;
    const auto released = std::make_shared<std::atomic<int>>(0);
    server.route("/long.mp3", [bytes, released](const HttpRequest&, HttpReply& reply) {
        if (!reply.send("HTTP/1.1 200 OK\r\nContent-Type: audio/mpeg\r\nContent-Length: " +
                        std::to_string(bytes->size()) + "\r\nConnection: close\r\n\r\n"))
            return;
        for (size_t sent = 0; sent < bytes->size();) {
            const int hold = static_cast<int>(sent * (kHolds + 1) / bytes->size());
            if (hold > *released && !reply.waitUntil([&] { return *released >= hold; }, std::chrono::seconds(20)))
                return;
            const size_t piece = std::min<size_t>(4096, bytes->size() - sent);
            if (!reply.send(&(*bytes)[sent], piece))
                return;
            sent += piece;
        }
    });
    auto source = Connect(server.url("/long.mp3"));
    ASSERT_TRUE(source->Initialize(kBlock));
    for (int underrun = 1; underrun <= kHolds; ++underrun) {
        for (int n = 0; n < 100000 && source->IsCreated(); ++n)
            NextBlock(*source, kBlock);
        ASSERT_FALSE(source->IsCreated()) << "underrun " << underrun;
        ++*released;
        ASSERT_TRUE(eventually([&] { return source->IsCreated(); }, std::chrono::seconds(20)));
    }
    const std::string log = folders.ReadLog("Engine.log");
    std::vector<std::string> times;
    const std::string text = "re-buffering ";
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
        times.push_back(log.substr(at + text.size(), 8));
    // A busy machine may starve the download once more than the holds do;
    // the rule holds for every underrun all the same.
    ASSERT_LE(static_cast<size_t>(kHolds), times.size());
    std::vector<std::string> expected(times.size(), "5.000000");
    expected[0] = expected[1] = "2.500000";
    EXPECT_EQ(expected, times);
}

// A looping live stream that hangs up cannot seek back: it connects again,
// silent meanwhile, one connection at a time.
TEST_F(CBassStreamingDecoderTest, ALoopedStationThatHangsUpConnectsAgain)
{
    Station station;
    station.endAt = 120000;
    const HttpHandler serve = serveStation(station);
    // The second connection is answered only once the silence while it
    // connects has been looked at.
    std::atomic<int> connections{0};
    std::atomic<bool> answerAgain{false};
    // Declared after what its handler uses, so it stops first.
    LocalHttpServer liveServer;
    liveServer.route("/live", [&](const HttpRequest& request, HttpReply& reply) {
        if (++connections > 1 && !reply.waitUntil([&] { return answerAgain.load(); }, std::chrono::seconds(20)))
            return;
        serve(request, reply);
    });
    auto source = Connect(liveServer.url("/live"));
    ASSERT_TRUE(source->Initialize(kBlock));
    source->SetLoop(true);
    // Until the hang-up is seen: the new connection may be made before this
    // loop looks again, and must not be played to its own end.
    const std::wstring reconnecting = L"The stream has become inactive...re-connecting.";
    for (int n = 0; n < 100000 && LastError() != reconnecting; ++n)
        NextBlock(*source, kBlock);
    ASSERT_EQ(reconnecting, LastError());
    // Channel 1 as the module keeps asking for it: silence, and no error.
    MarkLastError();
    std::vector<float> silent(kBlock, 99.0f);
    source->GetBuffer(1, silent.data());
    EXPECT_EQ(std::vector<float>(kBlock, 0.0f), silent);
    EXPECT_TRUE(NothingReportedSinceMark()) << Narrow(LastError());
    answerAgain = true;
    ASSERT_TRUE(eventually([&] { return source->IsCreated(); }, std::chrono::seconds(20)));
    EXPECT_EQ(2u, liveServer.requests().size());
    bool sound = false;
    for (int n = 0; n < 50 && !sound; ++n) {
        const auto block = NextBlock(*source, kBlock);
        sound = std::any_of(block[0].begin(), block[0].end(), [](float s) { return s != 0.0f; });
    }
    EXPECT_TRUE(sound);
    EXPECT_TRUE(source->Close());
}

// A download cut short of its length, or one that stalls, ends the source
// with its error, not as the end of the song.
TEST_F(CBassStreamingDecoderTest, ABrokenOffDownloadEndsTheSourceWithItsError)
{
    const TaggedMp3& file = taggedMp3();
    Delivery dropped;
    dropped.endAt = file.bytes.size() / 2;
    Delivery stalled = dropped;
    stalled.silentAtEnd = true;
    server.route("/dropped.mp3", serveBytes(file.bytes, "audio/mpeg", dropped));
    server.route("/stalled.mp3", serveBytes(file.bytes, "audio/mpeg", stalled));
    BASS_SetConfig(BASS_CONFIG_NET_READTIMEOUT, 300);
    const struct {
        const char* path;
        const wchar_t* message;
    } cases[] = {{"/dropped.mp3", L"The connection to the remote stream was lost,\n"},
                 {"/stalled.mp3", L"The remote stream stopped sending data,\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string url = server.url(c.path);
        auto source = Connect(url);
        ASSERT_TRUE(source->Initialize(kBlock));
        EXPECT_TRUE(eventually([&] {
            NextBlock(*source, kBlock);
            return source->IsStopped();
        }, std::chrono::seconds(20)));
        EXPECT_EQ(c.message + Wide(url), LastError());
        EXPECT_TRUE(source->Close());
    }
}

}  // namespace
