// An internet stream, served on 127.0.0.1, loaded and played through the
// compiled-in graph: the module completes the source when the decoder names
// it in "AsyncLoadResult", and the stream's samples reach the output file.
#include "InputGraph.h"
#include "TestMedia.h"
#include "UrlFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

namespace {

using namespace sonvia::bass::test;
using List = std::vector<std::wstring>;

constexpr int kAsyncLoadResult = 10;
constexpr int kChannelsOut = 106;
constexpr int kLengthOut = 107;
constexpr int kAudioFileInfo = 108;

// Channel 0 of the file as decoded on its own, as the stand-ins copy it to
// both sides; before any engine, with BASS of the test itself.
std::vector<float> DecodedChannel0(const std::string& path)
{
    const bool initialised = BASS_Init(0, 0, 0, nullptr, nullptr);
    const std::vector<float> decoded = decodeFile(path);
    if (initialised)
        BASS_Free();
    std::vector<float> channel;
    for (size_t n = 0; n < decoded.size(); n += 2)
        channel.push_back(decoded[n]);
    return channel;
}

TEST(InputModuleStream, AServedFileIsCompletedAndPlaysThroughTheGraph)
{
    const TaggedMp3& file = taggedMp3();
    const std::vector<float> expected = DecodedChannel0(file.path);
    InputGraph graph;
    ASSERT_TRUE(graph.Ready());
    std::atomic<bool> taken{false};
    Delivery delivery;
    delivery.taken = &taken;
    LocalHttpServer server;
    server.route("/song.mp3", serveBytes(file.bytes, "audio/mpeg", delivery));
    const std::string url = server.url("/song.mp3");

    ASSERT_EQ(0, graph.Load(0, url));
    ASSERT_TRUE(InputGraph::WaitFor([&] { return graph.Texts(kAudioFileInfo, 0).size() > 2; }));
    EXPECT_EQ(Wide(url), graph.Text(kAsyncLoadResult));
    EXPECT_EQ(2.0f, graph.Value(kChannelsOut));
    EXPECT_NEAR(4000.0f, graph.Value(kLengthOut), 100.0f);
    const List info = graph.Texts(kAudioFileInfo, 0);
    EXPECT_EQ((List{L"NAME", L"song"}), List(info.begin(), info.begin() + 2));

    // The graph renders faster than real time: with the download behind it,
    // an underrun would rightly put silence into the output.
    ASSERT_TRUE(InputGraph::WaitFor([&] { return taken.load(); }));
    ASSERT_TRUE(graph.Play()) << Narrow(graph.LastError());
    ASSERT_TRUE(graph.WaitForSongEnd());
    graph.Transport().Stop(false);
    const StereoSignal out = graph.ReadOutput();
    EXPECT_EQ(44100, out.sampleRate);

    // Past the engine's fade-in the output is the stream, sample for sample,
    // and it ends where the stream does.
    constexpr size_t kFaded = 32768;
    ASSERT_GT(expected.size(), kFaded + 44100);
    ASSERT_EQ(expected.size(), out.left.size());
    for (size_t n = kFaded; n < expected.size(); ++n) {
        ASSERT_EQ(expected[n], out.left[n]) << "frame " << n;
        ASSERT_EQ(out.left[n], out.right[n]) << "frame " << n;
    }
}

TEST(InputModuleStream, AnUnderrunPausesTheTransportUntilReBuffered)
{
    InputGraph graph;
    ASSERT_TRUE(graph.Ready());
    LocalHttpServer server;
    const TaggedMp3& file = taggedMp3();
    std::atomic<bool> release{false};
    Delivery delivery;
    delivery.chunkBytes = 4096;
    delivery.holdAt = file.bytes.size() * 3 / 4;
    delivery.release = &release;
    server.route("/song.mp3", serveBytes(file.bytes, "audio/mpeg", delivery));
    ASSERT_EQ(0, graph.Load(0, server.url("/song.mp3")));
    ASSERT_TRUE(InputGraph::WaitFor([&] { return graph.Texts(kAudioFileInfo, 0).size() > 2; }));
    ASSERT_TRUE(graph.Play()) << Narrow(graph.LastError());
    ASSERT_TRUE(InputGraph::WaitFor([&] { return graph.Transport().IsPaused(); }));
    release = true;
    EXPECT_TRUE(InputGraph::WaitFor([&] { return graph.Transport().IsPlaying(); }));
    EXPECT_NE(std::string::npos, graph.EngineLog().find("A buffer underrun occured"));
    // Playing on to the end of the stream.
    EXPECT_TRUE(graph.WaitForPlayTime(3500));
    graph.Transport().Stop(false);
}

TEST(InputModuleStream, AWebSchemeInAnyLetterCaseIsAStreamAndARawSpaceIsSentEncoded)
{
    LocalHttpServer server;
    server.route("/my%20song.mp3", serveBytes(taggedMp3().bytes, "audio/mpeg"));
    server.route("/upper.mp3", serveBytes(taggedMp3().bytes, "audio/mpeg"));
    const std::string host = server.url("/").substr(std::string("http://").size());
    const struct {
        std::string location;
        std::string sent;
    } cases[] = {
        {"HTTP://" + host + "upper.mp3", "/upper.mp3"},
        {"http://" + host + "my song.mp3", "/my%20song.mp3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.location);
        InputGraph graph;
        ASSERT_TRUE(graph.Ready());
        const size_t before = server.requests().size();
        ASSERT_EQ(0, graph.Load(0, c.location));
        ASSERT_TRUE(
            InputGraph::WaitFor([&] { return graph.Text(kAsyncLoadResult) != L"" || graph.LastError() != L""; }));
        EXPECT_EQ(L"", graph.LastError());
        // The location stays as it was given; only the request is encoded.
        EXPECT_EQ(Wide(c.location), graph.Text(kAsyncLoadResult));
        const std::vector<HttpRequest> requests = server.requests();
        ASSERT_EQ(before + 1, requests.size());
        EXPECT_EQ(c.sent, requests.back().path);
    }
}

TEST(InputModuleStream, AMissingStreamIsReportedAndLeavesNoSource)
{
    InputGraph graph;
    ASSERT_TRUE(graph.Ready());
    LocalHttpServer server;
    const std::string url = server.url("/missing.mp3");
    ASSERT_EQ(0, graph.Load(0, url));
    ASSERT_TRUE(InputGraph::WaitFor([&] { return graph.LastError() != L""; }));
    EXPECT_EQ(L"Could not open the remote stream,\n" + Wide(url), graph.LastError());
    EXPECT_EQ(L"", graph.Text(kAsyncLoadResult));
}

}  // namespace
