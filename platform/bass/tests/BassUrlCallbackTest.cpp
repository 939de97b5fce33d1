// What a URL stream hands its caller besides samples: the header texts and
// the raw bytes through the download callback, station titles through the
// metadata sync, the headers as tags; and that freeing a stream ends all of
// it before the free returns.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>

#include "UrlFixtures.h"
#include "UrlTestBase.h"

namespace sonvia::bass::test {
namespace {

using std::chrono::milliseconds;

// Every call of the download callback, in order.
struct DownloadLog {
    struct Call {
        bool null;
        std::string bytes; // the header block (length 0) or the bytes
        DWORD length;
    };
    std::mutex mutex;
    std::vector<Call> calls;
    std::thread::id thread;

    static void CALLBACK record(const void* buffer, DWORD length, void* user)
    {
        auto* log = static_cast<DownloadLog*>(user);
        std::lock_guard<std::mutex> lock(log->mutex);
        log->thread = std::this_thread::get_id();
        Call call{buffer == nullptr, {}, length};
        if (buffer && length == 0) {
            // Lines up to the empty one.
            const char* text = static_cast<const char*>(buffer);
            size_t size = 0;
            while (text[size] != '\0')
                size += std::strlen(text + size) + 1;
            call.bytes.assign(text, size + 1);
        } else if (buffer) {
            call.bytes.assign(static_cast<const char*>(buffer), length);
        }
        log->calls.push_back(std::move(call));
    }

    std::vector<Call> snapshot()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return calls;
    }
    // The bytes of every data call after the first `from` calls.
    std::string data(size_t from)
    {
        std::string joined;
        const std::vector<Call> all = snapshot();
        for (size_t i = from; i < all.size(); ++i)
            joined += all[i].bytes;
        return joined;
    }
};

// Every call of the metadata sync.
struct SyncLog {
    std::mutex mutex;
    std::vector<std::string> texts;
    std::vector<HSYNC> handles;
    std::vector<DWORD> channels;

    static void CALLBACK record(HSYNC handle, DWORD channel, uintptr_t data, void* user)
    {
        auto* log = static_cast<SyncLog*>(user);
        std::lock_guard<std::mutex> lock(log->mutex);
        log->texts.emplace_back(reinterpret_cast<const char*>(data));
        log->handles.push_back(handle);
        log->channels.push_back(channel);
    }
    size_t count()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return texts.size();
    }
};

std::vector<std::string> linesOf(const char* block)
{
    std::vector<std::string> lines;
    for (const char* line = block; line && *line; line += std::strlen(line) + 1)
        lines.emplace_back(line);
    return lines;
}

bool contains(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class BassUrlCallbackTest : public UrlTestBase {};

// The header texts come first (length 0), then the file's bytes: the first
// piece holds the whole ID3v2 tag although the server sends it in many.
TEST_F(BassUrlCallbackTest, DownloadCallbackGetsTheHeadersThenTheWholeFile)
{
    const TaggedMp3& file = taggedMp3();
    Delivery small;
    small.chunkBytes = 700;
    small.delay = milliseconds(1);
    server.route("/song.mp3", serveBytes(file.bytes, "audio/mpeg", small));
    for (const bool status : {true, false}) {
        SCOPED_TRACE(status ? "with the header texts" : "without them");
        DownloadLog log;
        const HSTREAM stream = open("/song.mp3", &DownloadLog::record, &log,
                                    status ? kStreamFlags : kStreamFlags & ~BASS_STREAM_STATUS);
        ASSERT_NE(stream, 0u);
        ASSERT_TRUE(eventually([&] { return !log.snapshot().empty() && log.snapshot().back().null; }));
        const std::vector<DownloadLog::Call> calls = log.snapshot();
        EXPECT_NE(log.thread, std::this_thread::get_id());

        size_t first = 0;
        if (status) {
            ASSERT_EQ(calls[0].length, 0u);
            const std::vector<std::string> headers = linesOf(calls[0].bytes.c_str());
            ASSERT_FALSE(headers.empty());
            EXPECT_EQ(headers[0], "HTTP/1.1 200 OK");
            EXPECT_TRUE(contains(headers, "content-length: " + std::to_string(file.bytes.size())));
            EXPECT_TRUE(contains(headers, "content-type: audio/mpeg"));
            first = 1;
        }
        ASSERT_GT(calls.size(), first + 2);
        EXPECT_EQ(calls[first].bytes.compare(0, 3, "ID3"), 0);
        EXPECT_GE(calls[first].bytes.size(), file.tagBytes);
        EXPECT_EQ(log.data(first), std::string(file.bytes.begin(), file.bytes.end()));
        EXPECT_EQ(calls.back().length, 0u);
        EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const auto& call) { return call.null; }), 1);

        // The same lines as tags.
        const std::vector<std::string> tags = linesOf(BASS_ChannelGetTags(stream, BASS_TAG_HTTP));
        EXPECT_TRUE(contains(tags, "content-type: audio/mpeg"));
        EXPECT_EQ(BASS_ChannelGetTags(stream, BASS_TAG_ICY), nullptr) << "not a streaming server";
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_NOTAVAIL);
        BASS_StreamFree(stream);
    }
}

// A station: titles reach the sync whole (the blocks straddle the server's
// pieces), never the audio nor the raw bytes; the station's headers are tags.
TEST_F(BassUrlCallbackTest, StationTitlesReachTheSyncAndNeverTheAudio)
{
    std::atomic<bool> syncSet{false};
    Station station;
    station.titles = {"StreamTitle='Artist - Song';", "StreamTitle='Other Artist - Other Song';StreamUrl='';"};
    station.interval = 8192;
    station.chunkBytes = 1000;
    // Before the first title, until the sync is there to hear it.
    station.holdAt = 6000;
    station.release = &syncSet;
    server.route("/radio", serveStation(station));
    DownloadLog download;
    const HSTREAM stream = open("/radio", &DownloadLog::record, &download);
    ASSERT_NE(stream, 0u);
    SyncLog syncs;
    const HSYNC sync = BASS_ChannelSetSync(stream, BASS_SYNC_META, 0, &SyncLog::record, &syncs);
    ASSERT_NE(sync, 0u) << BASS_ErrorGetCode();
    syncSet = true;

    // Two and a half loops of the station's audio: the same samples as its
    // frames decoded from a file.
    const std::vector<float> expected = decodeFile(liveLoopFile(3));
    const StreamRead read = readStream(stream, expected.size() * 5 / 6);
    ASSERT_FALSE(read.failedRead);
    ASSERT_GE(read.samples.size(), expected.size() * 5 / 6);
    EXPECT_TRUE(std::equal(read.samples.begin(), read.samples.end(), expected.begin()));

    ASSERT_TRUE(eventually([&] { return syncs.count() >= 2; }));
    {
        std::lock_guard<std::mutex> lock(syncs.mutex);
        EXPECT_EQ(syncs.texts, station.titles);
        EXPECT_EQ(syncs.handles[0], sync);
        EXPECT_EQ(syncs.channels[0], stream);
    }
    EXPECT_STREQ(BASS_ChannelGetTags(stream, BASS_TAG_META), station.titles[1].c_str());

    const std::vector<std::string> icy = linesOf(BASS_ChannelGetTags(stream, BASS_TAG_ICY));
    ASSERT_FALSE(icy.empty());
    EXPECT_EQ(icy[0], "ICY 200 OK");
    EXPECT_TRUE(contains(icy, "icy-name: Test Radio"));
    EXPECT_TRUE(contains(icy, "icy-metaint: 8192"));
    const std::vector<DownloadLog::Call> calls = download.snapshot();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(linesOf(calls[0].bytes.c_str()), icy);
    const std::string raw = download.data(1);
    EXPECT_EQ(raw.find("StreamTitle"), std::string::npos);
    std::string loops;
    while (loops.size() < raw.size())
        loops.append(liveLoop().begin(), liveLoop().end());
    EXPECT_EQ(raw, loops.substr(0, raw.size()));

    // A live stream has no length or size, and no position but its own.
    EXPECT_EQ(BASS_ChannelGetLength(stream), kFailedLength);
    EXPECT_EQ(BASS_StreamGetFilePosition(stream, BASS_FILEPOS_END), kFailed);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_NOTAVAIL);
    EXPECT_FALSE(BASS_ChannelSetPosition(stream, 0));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_NOTAVAIL);
    BASS_StreamFree(stream);
}

// Stations answer "ICY 200 OK" or, newer ones, HTTP with "icy-" headers:
// either way their headers are ICY tags, the name where callers look for it.
TEST_F(BassUrlCallbackTest, StationHeadersAreIcyTagsWhateverTheStatusLine)
{
    for (const char* status : {"ICY 200 OK", "HTTP/1.0 200 OK"}) {
        SCOPED_TRACE(status);
        Station station;
        station.status = status;
        server.route("/radio", serveStation(station));
        const HSTREAM stream = open("/radio");
        ASSERT_NE(stream, 0u);
        const std::vector<std::string> icy = linesOf(BASS_ChannelGetTags(stream, BASS_TAG_ICY));
        ASSERT_FALSE(icy.empty());
        EXPECT_EQ(icy[0], status);
        EXPECT_TRUE(contains(icy, "icy-name: Test Radio"));
        EXPECT_EQ(linesOf(BASS_ChannelGetTags(stream, BASS_TAG_HTTP)), icy);
        BASS_StreamFree(stream);
    }
}

// A sync set after the station's title came (while the caller buffered) gets
// that title at once; syncs of other types or without a function are refused.
TEST_F(BassUrlCallbackTest, LateSyncGetsTheLatestTitle)
{
    Station station;
    station.titles = {"StreamTitle='First';"};
    station.interval = 2000;
    server.route("/radio", serveStation(station));
    const HSTREAM stream = open("/radio");
    ASSERT_NE(stream, 0u);
    ASSERT_TRUE(eventually([&] { return BASS_ChannelGetTags(stream, BASS_TAG_META) != nullptr; }));

    SyncLog syncs;
    ASSERT_NE(BASS_ChannelSetSync(stream, BASS_SYNC_META, 0, &SyncLog::record, &syncs), 0u);
    ASSERT_TRUE(eventually([&] { return syncs.count() == 1; }));
    EXPECT_EQ(syncs.texts[0], station.titles[0]);

    EXPECT_EQ(BASS_ChannelSetSync(stream, 2, 0, &SyncLog::record, &syncs), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLTYPE);
    EXPECT_EQ(BASS_ChannelSetSync(stream, BASS_SYNC_META, 0, nullptr, nullptr), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLPARAM);
    EXPECT_EQ(BASS_ChannelGetTags(stream, 99), nullptr);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_NOTAVAIL);
    BASS_StreamFree(stream);
}

// Callbacks that mark when they run, for the freeing test.
struct CallbackWatch {
    std::atomic<int> calls{0};
    std::atomic<int> running{0};
    std::atomic<bool> freed{false};
    std::atomic<int> callsAfterFree{0};

    void note(milliseconds busy)
    {
        ++running;
        if (freed)
            ++callsAfterFree;
        ++calls;
        // Slow callbacks widen the window in which a free meets one running.
        std::this_thread::sleep_for(busy);
        --running;
    }
    static void CALLBACK onDownload(const void*, DWORD, void* user)
    {
        static_cast<CallbackWatch*>(user)->note(milliseconds(5));
    }
    static void CALLBACK onSync(HSYNC, DWORD, uintptr_t, void* user)
    {
        static_cast<CallbackWatch*>(user)->note(milliseconds(1));
    }
};

// Freeing a stream in the middle of its download ends the download and the
// syncs before the free returns, without waiting for the network's
// time-outs, however it is freed.
TEST_F(BassUrlCallbackTest, FreeingMidDownloadEndsEveryCallback)
{
    setNetwork(30000, 30000);
    Station station;
    station.interval = 500;
    station.titleEvery = 1;
    for (int i = 0; i < 1000; ++i)
        station.titles.push_back("StreamTitle='Title " + std::to_string(i) + "';");
    station.chunkBytes = 600;
    station.delay = milliseconds(1);
    server.route("/radio", serveStation(station));

    enum class How { StreamFree, BassFree };
    for (How how : {How::StreamFree, How::BassFree}) {
        SCOPED_TRACE(how == How::StreamFree ? "BASS_StreamFree" : "BASS_Free");
        CallbackWatch watch;
        const HSTREAM stream = open("/radio", &CallbackWatch::onDownload, &watch);
        ASSERT_NE(stream, 0u);
        ASSERT_NE(BASS_ChannelSetSync(stream, BASS_SYNC_META, 0, &CallbackWatch::onSync, &watch), 0u);
        // Reading keeps the download going, so the free meets it busy.
        std::vector<float> buffer(65536);
        ASSERT_TRUE(eventually([&] {
            BASS_ChannelGetData(stream, buffer.data(), 65536 * sizeof(float));
            return watch.calls > 60;
        }));

        const auto start = std::chrono::steady_clock::now();
        if (how == How::StreamFree) {
            ASSERT_TRUE(BASS_StreamFree(stream));
        } else {
            ASSERT_TRUE(BASS_Free());
        }
        EXPECT_EQ(watch.running.load(), 0) << "a callback still running after the free returned";
        watch.freed = true;
        // Far below the time-outs: the free did not wait for the network.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
        std::this_thread::sleep_for(milliseconds(200));
        EXPECT_EQ(watch.callsAfterFree.load(), 0);
        EXPECT_EQ(BASS_ChannelIsActive(stream), static_cast<DWORD>(BASS_ACTIVE_STOPPED));
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
        if (how == How::BassFree) {
            ASSERT_TRUE(BASS_Init(0, 0, 0, nullptr, nullptr));
        }
    }
}

// A callback that frees its own stream ends it without a deadlock, on the
// download thread and on the sync thread alike.
struct SelfFreeing {
    std::atomic<HSTREAM> stream{0};
    std::atomic<int> freed{0};
    std::atomic<int> callsAfter{0};

    void call()
    {
        if (freed > 0) {
            ++callsAfter;
            return;
        }
        const HSTREAM handle = stream;
        if (handle && BASS_StreamFree(handle))
            ++freed;
    }
    static void CALLBACK onDownload(const void*, DWORD, void* user) { static_cast<SelfFreeing*>(user)->call(); }
    static void CALLBACK onSync(HSYNC, DWORD, uintptr_t, void* user) { static_cast<SelfFreeing*>(user)->call(); }
};

TEST_F(BassUrlCallbackTest, CallbackMayFreeItsOwnStream)
{
    Station station;
    station.interval = 1000;
    station.titleEvery = 1;
    for (int i = 0; i < 1000; ++i)
        station.titles.push_back("StreamTitle='Title " + std::to_string(i) + "';");
    // Not far ahead of the reader, so the download never waits long for room.
    station.delay = milliseconds(1);
    server.route("/radio", serveStation(station));
    for (const bool fromSync : {false, true}) {
        SCOPED_TRACE(fromSync ? "sync callback" : "download callback");
        SelfFreeing self;
        const HSTREAM stream = fromSync ? open("/radio") : open("/radio", &SelfFreeing::onDownload, &self);
        ASSERT_NE(stream, 0u);
        self.stream = stream;
        if (fromSync) {
            ASSERT_NE(BASS_ChannelSetSync(stream, BASS_SYNC_META, 0, &SelfFreeing::onSync, &self), 0u);
        }
        // Reading makes room, so that the download (and the callbacks) go on.
        std::vector<float> buffer(65536);
        ASSERT_TRUE(eventually([&] {
            BASS_ChannelGetData(stream, buffer.data(), 65536 * sizeof(float));
            return self.freed == 1;
        }));
        std::this_thread::sleep_for(milliseconds(100));
        EXPECT_EQ(self.callsAfter.load(), 0);
        EXPECT_EQ(BASS_ChannelIsActive(stream), static_cast<DWORD>(BASS_ACTIVE_STOPPED));
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
    }
}

} // namespace
} // namespace sonvia::bass::test
