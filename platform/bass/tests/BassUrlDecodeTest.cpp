// URL streams decoded as they download: the same samples as the file, reads
// that never wait for the network, the stalled state, seeking within what
// has arrived, and the file positions of the download.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

#include "TestFixtures.h"
#include "UrlFixtures.h"
#include "UrlTestBase.h"

namespace sonvia::bass::test {
namespace {

using std::chrono::milliseconds;

// Each test puts file bytes on the test server, opens that route as a stream and compares the
// samples with those the file decoder gives for the same file on disk. A Delivery sets how the
// bytes arrive: in chunks, with delays, without a length, or held at an offset until an atomic
// flag is set. Tests using the flag check the stream in its waiting state, set the flag, then
// check the rest. Stream positions are bytes of float samples, so they are divided by
// sizeof(float) to index the expected samples.
class BassUrlDecodeTest : public UrlTestBase {
protected:
    const TaggedMp3& file = taggedMp3();
    const std::vector<float>& reference()
    {
        // Decoded on the first call and kept for the whole run, so later tests and loop passes
        // compare against the same vector without decoding again.
        static const std::vector<float> samples = decodeFile(taggedMp3().path);
        return samples;
    }

    // Reads what there is until the stream stalls; the samples so far.
    static std::vector<float> readUntilStalled(HSTREAM stream)
    {
        std::vector<float> samples;
        std::vector<float> buffer(8192);
        // An empty read alone does not end the loop: the stream must also report itself stalled. A
        // failed read ends it too, so callers check the state afterwards.
        EXPECT_TRUE(eventually([&] {
            const DWORD got = BASS_ChannelGetData(stream, buffer.data(), 8192 * sizeof(float) | BASS_DATA_FLOAT);
            if (got == static_cast<DWORD>(-1))
                return true;
            // The count returned is in bytes: 4096 bytes add 1024 floats. Only that part of the
            // buffer is fresh.
            samples.insert(samples.end(), buffer.begin(), buffer.begin() + got / sizeof(float));
            return got == 0 && BASS_ChannelIsActive(stream) == BASS_ACTIVE_STALLED;
        }));
        return samples;
    }
};

// Checks that actual matches whole from offset on, counted in samples. A shorter actual passes, so
// tests that expect everything compare the sizes as well.
void expectPrefix(const std::vector<float>& actual, const std::vector<float>& whole, size_t offset, const char* what)
{
    // Must come before the mismatch, which walks whole for as long as actual lasts and would run
    // past its end otherwise.
    ASSERT_LE(offset + actual.size(), whole.size()) << what;
    const auto mismatch = std::mismatch(actual.begin(), actual.end(), whole.begin() + static_cast<std::ptrdiff_t>(offset));
    EXPECT_TRUE(mismatch.first == actual.end())
        << what << ": first difference at sample " << (mismatch.first - actual.begin()) << " of " << actual.size();
}

// One file sent in three ways has to give identical samples, so neither chunk boundaries nor a
// missing length may show in the decoded audio.
TEST_F(BassUrlDecodeTest, DecodesTheServedFileAsTheFileDecoderDoes)
{
    struct Case {
        const char* what;
        Delivery delivery;
    };
    Delivery throttled;
    throttled.chunkBytes = 1500;
    throttled.delay = milliseconds(2);
    Delivery unannounced;
    unannounced.announceLength = false;
    const Case cases[] = {{"at once", {}}, {"throttled", throttled}, {"without a length", unannounced}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server.route("/song.mp3", serveBytes(file.bytes, "audio/mpeg", c.delivery));
        const HSTREAM stream = open("/song.mp3");
        ASSERT_NE(stream, 0u);
        BASS_CHANNELINFO info{};
        ASSERT_TRUE(BASS_ChannelGetInfo(stream, &info));
        EXPECT_EQ(info.freq, 44100u);
        EXPECT_EQ(info.chans, 2u);
        EXPECT_EQ(info.ctype, static_cast<DWORD>(BASS_CTYPE_STREAM_MP3));
        EXPECT_EQ(info.filename, nullptr);
        EXPECT_TRUE(info.flags & BASS_STREAM_STATUS);
        if (c.delivery.announceLength) {
            // The encoder's header gives the exact length, as for the file.
            EXPECT_EQ(BASS_ChannelGetLength(stream), reference().size() * sizeof(float));
        }

        const StreamRead read = readStream(stream);
        EXPECT_TRUE(read.stopped);
        EXPECT_FALSE(read.failedRead);
        EXPECT_EQ(read.samples.size(), reference().size());
        expectPrefix(read.samples, reference(), 0, c.what);
        // After the last read the position equals the full length in bytes, four for each sample.
        EXPECT_EQ(BASS_ChannelGetPosition(stream), reference().size() * sizeof(float));
        EXPECT_TRUE(BASS_StreamFree(stream));
    }
}

// The download waits half-way: reads deliver what has arrived, then nothing
// (not an error) while the stream says it is stalled, then go on.
TEST_F(BassUrlDecodeTest, StallsWhereTheDownloadWaitsAndGoesOnAfterIt)
{
    std::atomic<bool> release{false};
    Delivery held;
    held.chunkBytes = 4096;
    held.holdAt = file.bytes.size() / 2;
    held.release = &release;
    server.route("/held.mp3", serveBytes(file.bytes, "audio/mpeg", held));
    const HSTREAM stream = open("/held.mp3");
    ASSERT_NE(stream, 0u);

    std::vector<float> samples = readUntilStalled(stream);
    // Tells a real stall from a loop that ended on a failed read or ran out of time.
    ASSERT_EQ(BASS_ChannelIsActive(stream), static_cast<DWORD>(BASS_ACTIVE_STALLED));
    float buffer[512];
    EXPECT_EQ(BASS_ChannelGetData(stream, buffer, sizeof buffer | BASS_DATA_FLOAT), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_OK);
    // The band is wide because half the bytes is not exactly half the samples: the ID3v2 tag at
    // the front takes up bytes but yields no audio.
    EXPECT_GT(samples.size(), reference().size() / 4);
    EXPECT_LT(samples.size(), reference().size() * 3 / 4);

    // The download's positions while it waits.
    const DWORD size = static_cast<DWORD>(file.bytes.size());
    EXPECT_EQ(BASS_StreamGetFilePosition(stream, BASS_FILEPOS_END), size);
    EXPECT_EQ(BASS_StreamGetFilePosition(stream, BASS_FILEPOS_DOWNLOAD), held.holdAt);
    EXPECT_EQ(BASS_StreamGetFilePosition(stream, BASS_FILEPOS_CONNECTED), 1u);
    const DWORD current = BASS_StreamGetFilePosition(stream, BASS_FILEPOS_CURRENT);
    EXPECT_LE(current, held.holdAt);
    // What is buffered is what has arrived less what the decoder has consumed: with 100000 bytes
    // down and 90000 consumed it would be 10000.
    EXPECT_EQ(BASS_StreamGetFilePosition(stream, BASS_FILEPOS_BUFFER), held.holdAt - current);

    release = true;
    // Reading goes on from where the stall left off, so appending to the earlier samples must
    // rebuild the file with no gap or repeat at the join.
    const StreamRead rest = readStream(stream);
    EXPECT_TRUE(rest.stopped);
    EXPECT_FALSE(rest.failedRead);
    samples.insert(samples.end(), rest.samples.begin(), rest.samples.end());
    EXPECT_EQ(samples.size(), reference().size());
    expectPrefix(samples, reference(), 0, "held");
    EXPECT_EQ(BASS_StreamGetFilePosition(stream, BASS_FILEPOS_DOWNLOAD), size);
    EXPECT_EQ(BASS_StreamGetFilePosition(stream, BASS_FILEPOS_CONNECTED), 0u);
    BASS_StreamFree(stream);
}

// Back and forth within what has arrived; a position beyond it is refused
// with the position kept, and is reachable once the rest has come.
TEST_F(BassUrlDecodeTest, SeeksWithinTheDownloadAndRefusesBeyondIt)
{
    std::atomic<bool> release{false};
    Delivery held;
    held.holdAt = file.bytes.size() / 2;
    held.release = &release;
    server.route("/held.mp3", serveBytes(file.bytes, "audio/mpeg", held));
    const HSTREAM stream = open("/held.mp3");
    ASSERT_NE(stream, 0u);
    // One stereo frame is 2 * 4 = 8 bytes.
    const QWORD frameBytes = 2 * sizeof(float);
    const auto readFrames = [&](size_t frames) {
        std::vector<float> samples(frames * 2);
        const DWORD got = BASS_ChannelGetData(stream, samples.data(), static_cast<DWORD>(frames * frameBytes));
        // A failed read gives an empty vector. Dividing the DWORD -1 by four would instead ask for
        // over a billion samples.
        samples.resize(got == static_cast<DWORD>(-1) ? 0 : got / sizeof(float));
        return samples;
    };
    // With the download parked at the hold, what counts as arrived no longer changes, so the
    // results below do not depend on timing.
    ASSERT_TRUE(eventually([&] { return BASS_StreamGetFilePosition(stream, BASS_FILEPOS_DOWNLOAD) == held.holdAt; }));

    const QWORD early = BASS_ChannelSeconds2Bytes(stream, 0.3f);
    // At 44100 Hz one second is 44100 * 8 = 352800 bytes; the 3.5 seconds of late come to 1234800,
    // which lies beyond the held half.
    const QWORD middle = BASS_ChannelSeconds2Bytes(stream, 1.0f);
    const QWORD late = BASS_ChannelSeconds2Bytes(stream, 3.5f);
    // The order goes forward, back, back to the start, then forward again. The last target is
    // 352800 + 9216 + 8 = 362024, or frame 45253.
    for (QWORD target : {middle, early, QWORD(0), middle + 1152 * frameBytes + 8}) {
        SCOPED_TRACE(target);
        ASSERT_TRUE(BASS_ChannelSetPosition(stream, target)) << BASS_ErrorGetCode();
        // Positions fall on whole frames, rounded down: 13 would become 8.
        const QWORD at = target / frameBytes * frameBytes;
        EXPECT_EQ(BASS_ChannelGetPosition(stream), at);
        expectPrefix(readFrames(4096), reference(), at / sizeof(float), "after a seek");
    }

    const QWORD before = BASS_ChannelGetPosition(stream);
    EXPECT_FALSE(BASS_ChannelSetPosition(stream, late));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_NOTAVAIL);
    EXPECT_EQ(BASS_ChannelGetPosition(stream), before);
    // The position alone could look right while the decoder had moved, so the samples that follow
    // are compared too.
    expectPrefix(readFrames(2048), reference(), before / sizeof(float), "after a refused seek");

    release = true;
    // Waits until the connection has ended, since late may only be sought once its bytes are in.
    ASSERT_TRUE(eventually([&] { return BASS_StreamGetFilePosition(stream, BASS_FILEPOS_CONNECTED) == 0; }));
    ASSERT_TRUE(BASS_ChannelSetPosition(stream, late)) << BASS_ErrorGetCode();
    const std::vector<float> rest = readStream(stream).samples;
    EXPECT_EQ(rest.size(), reference().size() - late / sizeof(float));
    expectPrefix(rest, reference(), late / sizeof(float), "after the download");
    BASS_StreamFree(stream);
}

// Formats that libsndfile and the add-ons decode come over the network too.
TEST_F(BassUrlDecodeTest, DecodesOtherFormatsAsTheFileDecoderDoes)
{
    ASSERT_TRUE(loadAddons());
    Delivery throttled;
    throttled.chunkBytes = 16 * 1024;
    throttled.delay = milliseconds(1);
    for (const char* name : {"wav16", "flac16", "vorbis", "adts", "m4a"}) {
        SCOPED_TRACE(name);
        const Fixture& f = fixture(name);
        // Neither the path nor the content type names the format, so the type reported below has
        // to come from the bytes themselves.
        server.route("/file", serveBytes(readBytes(f.path), "application/octet-stream", throttled));
        const HSTREAM stream = open("/file");
        ASSERT_NE(stream, 0u);
        BASS_CHANNELINFO info{};
        BASS_ChannelGetInfo(stream, &info);
        EXPECT_EQ(info.ctype, f.ctype);
        const StreamRead read = readStream(stream);
        EXPECT_TRUE(read.stopped);
        EXPECT_FALSE(read.failedRead);
        const std::vector<float> expected = decodeFile(f.path);
        EXPECT_EQ(read.samples.size(), expected.size());
        expectPrefix(read.samples, expected, 0, name);
        BASS_StreamFree(stream);
    }
}

// Prebuffering happens inside the open call, so both settings must be made before it.
TEST_F(BassUrlDecodeTest, PrebufferWaitsForItsShareOfTheBuffer)
{
    // The whole file is less than the smallest buffer: all of it comes first.
    BASS_SetConfig(BASS_CONFIG_NET_PREBUF, 100);
    BASS_SetConfig(BASS_CONFIG_NET_BUFFER, 1000);
    Delivery throttled;
    throttled.chunkBytes = 4096;
    throttled.delay = milliseconds(2);
    server.route("/song.mp3", serveBytes(file.bytes, "audio/mpeg", throttled));
    const HSTREAM stream = open("/song.mp3");
    ASSERT_NE(stream, 0u);
    // Checked once, without polling: the delivery is slowed, so the full count here shows that
    // open itself waited for the last byte.
    EXPECT_EQ(BASS_StreamGetFilePosition(stream, BASS_FILEPOS_DOWNLOAD), file.bytes.size());
    BASS_StreamFree(stream);
}

} // namespace
} // namespace sonvia::bass::test
