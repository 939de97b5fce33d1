// The life of a decoding stream: when it reports its end, how a position
// brings it back, stopping, and the conversions between bytes and seconds.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <vector>

#include "BassTestBase.h"
#include "TestFixtures.h"

namespace sonvia::bass::test {
namespace {

class BassStreamStateTest : public BassTestBase {
protected:
    void SetUp() override
    {
        BassTestBase::SetUp();
        ASSERT_TRUE(loadAddons());
    }

    HSTREAM open(const std::string& path)
    {
        const HSTREAM stream = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, BASS_SAMPLE_FLOAT | BASS_STREAM_DECODE);
        EXPECT_NE(stream, 0u) << path << ": error " << BASS_ErrorGetCode();
        return stream;
    }

    DWORD read(HSTREAM stream, std::vector<float>& buffer, DWORD bytes)
    {
        buffer.resize(bytes / sizeof(float));
        return BASS_ChannelGetData(stream, buffer.data(), bytes | BASS_DATA_FLOAT);
    }
};

// The stream reports its end right after the read that delivered the last
// sample, whether that read ends exactly there or asks for more, so a caller
// that reads only while the stream is active never sees a failed read.
TEST_F(BassStreamStateTest, EndsExactlyAfterTheLastSample)
{
    for (const char* name : {"wav16", "mp3", "m4a", "flac16", "vorbis"}) {
        SCOPED_TRACE(name);
        const HSTREAM stream = open(fixture(name).path);
        ASSERT_NE(stream, 0u);
        BASS_CHANNELINFO info{};
        BASS_ChannelGetInfo(stream, &info);
        const DWORD frameBytes = info.chans * sizeof(float);
        const QWORD length = BASS_ChannelGetLength(stream);
        std::vector<float> buffer;

        // Everything but the last 1000 frames, then exactly those.
        ASSERT_EQ(read(stream, buffer, static_cast<DWORD>(length - 1000 * frameBytes)), length - 1000 * frameBytes);
        EXPECT_EQ(BASS_ChannelIsActive(stream), static_cast<DWORD>(BASS_ACTIVE_PLAYING));
        ASSERT_EQ(read(stream, buffer, 1000 * frameBytes), 1000 * frameBytes);
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_OK);
        EXPECT_EQ(BASS_ChannelIsActive(stream), static_cast<DWORD>(BASS_ACTIVE_STOPPED));
        EXPECT_EQ(BASS_ChannelGetPosition(stream), length);

        // Reading past the end fails with "ended" until the position is set.
        EXPECT_EQ(read(stream, buffer, 4096), kFailed);
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ENDED);

        // From the start again: one read asking for more than there is.
        ASSERT_TRUE(BASS_ChannelSetPosition(stream, 0));
        EXPECT_EQ(BASS_ChannelIsActive(stream), static_cast<DWORD>(BASS_ACTIVE_PLAYING));
        EXPECT_EQ(read(stream, buffer, static_cast<DWORD>(length + 4096 * frameBytes)), length);
        EXPECT_EQ(BASS_ChannelIsActive(stream), static_cast<DWORD>(BASS_ACTIVE_STOPPED));
        BASS_StreamFree(stream);
    }
}

// A file of exactly four blocks read block by block: the fourth read ends it.
TEST_F(BassStreamStateTest, EndsWithTheLastWholeBlock)
{
    const int blockFrames = 4096;
    const std::vector<int16_t> pcm = makeSignal16(4 * blockFrames, 2, 7);
    const std::string path = scratchPath("four-blocks.wav");
    {
        std::vector<unsigned char> wav;
        const auto put32 = [&](uint32_t v) {
            for (int i = 0; i < 4; ++i)
                wav.push_back(static_cast<unsigned char>(v >> (8 * i)));
        };
        const auto put16 = [&](uint16_t v) {
            wav.push_back(static_cast<unsigned char>(v));
            wav.push_back(static_cast<unsigned char>(v >> 8));
        };
        const uint32_t dataBytes = static_cast<uint32_t>(pcm.size() * 2);
        wav.insert(wav.end(), {'R', 'I', 'F', 'F'});
        put32(36 + dataBytes);
        wav.insert(wav.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
        put32(16);
        put16(1);
        put16(2);
        put32(44100);
        put32(44100 * 4);
        put16(4);
        put16(16);
        wav.insert(wav.end(), {'d', 'a', 't', 'a'});
        put32(dataBytes);
        for (int16_t s : pcm)
            put16(static_cast<uint16_t>(s));
        writeBytes(path, wav);
    }
    const HSTREAM stream = open(path);
    ASSERT_NE(stream, 0u);
    std::vector<float> buffer;
    for (int block = 0; block < 4; ++block) {
        ASSERT_EQ(BASS_ChannelIsActive(stream), static_cast<DWORD>(BASS_ACTIVE_PLAYING)) << block;
        ASSERT_EQ(read(stream, buffer, blockFrames * 8), static_cast<DWORD>(blockFrames * 8));
        EXPECT_EQ(buffer[0], pcm[static_cast<size_t>(block) * blockFrames * 2] / 32768.0f);
    }
    EXPECT_EQ(BASS_ChannelIsActive(stream), static_cast<DWORD>(BASS_ACTIVE_STOPPED));
    BASS_StreamFree(stream);
}

// The decoder module's loop: whole blocks of 32768 frames, each read followed
// by a look at whether the stream is still active. It must never see a failed
// or empty read, and must see the end right after the block that holds it.
TEST_F(BassStreamStateTest, BlockLoopOfTheDecoderModuleEndsCleanly)
{
    const int blockFrames = 32768;
    const std::string exactPath = scratchPath("two-blocks.flac");
    {
        // A file of exactly two blocks; FLAC, so the add-on path is covered too.
        SF_INFO format{};
        format.samplerate = 44100;
        format.channels = 2;
        format.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
        SNDFILE* file = sf_open(exactPath.c_str(), SFM_WRITE, &format);
        ASSERT_NE(file, nullptr);
        const std::vector<int16_t> pcm = makeSignal16(2 * blockFrames, 2, 3);
        sf_writef_short(file, pcm.data(), 2 * blockFrames);
        sf_close(file);
    }
    for (const std::string& path :
         {fixture("wav16").path, fixture("mp3").path, fixture("m4a").path, fixture("vorbis").path, exactPath}) {
        SCOPED_TRACE(path);
        const HSTREAM stream =
            BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, BASS_UNICODE | BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT);
        ASSERT_NE(stream, 0u) << BASS_ErrorGetCode();
        BASS_CHANNELINFO info{};
        ASSERT_TRUE(BASS_ChannelGetInfo(stream, &info));
        const int request = static_cast<int>(info.chans) * blockFrames * 4;
        const QWORD length = BASS_ChannelGetLength(stream);
        const int64_t frames = static_cast<int64_t>(length / (info.chans * 4));
        std::vector<float> block(static_cast<size_t>(request / 4));

        for (int pass = 0; pass < 2; ++pass) {
            int blocks = 0;
            bool endReached = false;
            while (!endReached && blocks < 1000) {
                const int got = static_cast<int>(BASS_ChannelGetData(stream, block.data(), request | BASS_DATA_FLOAT));
                ASSERT_GT(got, 0) << "block " << blocks << ", error " << BASS_ErrorGetCode();
                ++blocks;
                endReached = BASS_ChannelIsActive(stream) == BASS_ACTIVE_STOPPED;
                if (got < request) {
                    EXPECT_TRUE(endReached) << "a short block before the end";
                }
            }
            EXPECT_EQ(blocks, (frames + blockFrames - 1) / blockFrames);
            // A looping source seeks to 0 ms and goes on.
            ASSERT_TRUE(BASS_ChannelSetPosition(stream, BASS_ChannelSeconds2Bytes(stream, 0 / 1000.0f)));
        }

        // A seek past the end of a source that does not loop goes to its
        // duration in whole milliseconds, which is a valid position.
        const int duration = static_cast<int>(BASS_ChannelBytes2Seconds(stream, length) * 1000.0f);
        EXPECT_TRUE(BASS_ChannelSetPosition(stream, BASS_ChannelSeconds2Bytes(stream, duration / 1000.0f)));
        BASS_StreamFree(stream);
    }
}

TEST_F(BassStreamStateTest, PositionRevivesAnEndedOrStoppedStream)
{
    const Fixture& f = fixture("wav16");
    const HSTREAM stream = open(f.path);
    ASSERT_NE(stream, 0u);
    const QWORD frameBytes = 2 * sizeof(float);
    const QWORD length = BASS_ChannelGetLength(stream);
    std::vector<float> buffer;

    decodeRest(stream);
    ASSERT_EQ(BASS_ChannelIsActive(stream), static_cast<DWORD>(BASS_ACTIVE_STOPPED));
    ASSERT_TRUE(BASS_ChannelSetPosition(stream, 0));
    ASSERT_EQ(read(stream, buffer, 64), 64u);
    EXPECT_EQ(buffer[0], f.expected[0]);

    // Stop ends a decoding stream where it stands.
    ASSERT_TRUE(BASS_ChannelStop(stream));
    EXPECT_EQ(BASS_ChannelIsActive(stream), static_cast<DWORD>(BASS_ACTIVE_STOPPED));
    EXPECT_EQ(read(stream, buffer, 64), kFailed);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ENDED);
    ASSERT_TRUE(BASS_ChannelSetPosition(stream, 1000 * frameBytes));
    ASSERT_EQ(read(stream, buffer, 8), 8u);
    EXPECT_EQ(buffer[0], f.expected[2000]);

    // The end itself is a position with nothing after it; past it there is none.
    ASSERT_TRUE(BASS_ChannelSetPosition(stream, length));
    EXPECT_EQ(BASS_ChannelIsActive(stream), static_cast<DWORD>(BASS_ACTIVE_STOPPED));
    EXPECT_FALSE(BASS_ChannelSetPosition(stream, length + frameBytes));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_NOTAVAIL);

    // A position inside a frame counts from the frame's start.
    ASSERT_TRUE(BASS_ChannelSetPosition(stream, 10 * frameBytes + 5));
    EXPECT_EQ(BASS_ChannelGetPosition(stream), 10 * frameBytes);
    // Reads are of whole frames.
    EXPECT_EQ(read(stream, buffer, 13), 8u);
    BASS_StreamFree(stream);
}

TEST_F(BassStreamStateTest, ConvertsBetweenBytesAndSeconds)
{
    const HSTREAM stream = open(fixture("wav16").path); // 44100 Hz stereo: 352800 bytes a second
    ASSERT_NE(stream, 0u);
    EXPECT_EQ(BASS_ChannelSeconds2Bytes(stream, 1.0f), 352800u);
    EXPECT_EQ(BASS_ChannelSeconds2Bytes(stream, 0.0f), 0u);
    // 10 ms is not exact in single precision; it still gives 441 frames.
    EXPECT_EQ(BASS_ChannelSeconds2Bytes(stream, 10 / 1000.0f), 441u * 8);
    EXPECT_FLOAT_EQ(BASS_ChannelBytes2Seconds(stream, 352800), 1.0f);
    EXPECT_FLOAT_EQ(BASS_ChannelBytes2Seconds(stream, 88200 * 8), 2.0f);
    EXPECT_EQ(BASS_ChannelSeconds2Bytes(stream, -1.0f), kFailedLength);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLPARAM);

    // The duration in whole milliseconds never lands beyond the end.
    const QWORD length = BASS_ChannelGetLength(stream);
    const int ms = static_cast<int>(BASS_ChannelBytes2Seconds(stream, length) * 1000.0f);
    EXPECT_LE(BASS_ChannelSeconds2Bytes(stream, ms / 1000.0f), length);
    EXPECT_TRUE(BASS_ChannelSetPosition(stream, BASS_ChannelSeconds2Bytes(stream, ms / 1000.0f)));
    BASS_StreamFree(stream);
}

TEST_F(BassStreamStateTest, ReportsFilePositionsAndRefusesWhatDecodingStreamsCannotDo)
{
    const Fixture& f = fixture("mp3");
    const HSTREAM stream = open(f.path);
    ASSERT_NE(stream, 0u);
    const DWORD size = static_cast<DWORD>(readBytes(f.path).size());
    EXPECT_EQ(BASS_StreamGetFilePosition(stream, BASS_FILEPOS_END), size);
    EXPECT_EQ(BASS_StreamGetFilePosition(stream, BASS_FILEPOS_DOWNLOAD), size);
    EXPECT_LE(BASS_StreamGetFilePosition(stream, BASS_FILEPOS_CURRENT), size);
    EXPECT_EQ(BASS_StreamGetFilePosition(stream, 99), kFailed);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLTYPE);

    EXPECT_FALSE(BASS_ChannelPause(stream));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_DECODE);
    float spectrum[512];
    EXPECT_EQ(BASS_ChannelGetData(stream, spectrum, 0x80000000u), kFailed);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_NOTAVAIL);

    // The network calls have nothing to work on for a file.
    EXPECT_EQ(BASS_ChannelGetTags(stream, BASS_TAG_ICY), nullptr);
    EXPECT_EQ(BASS_ChannelSetSync(stream, BASS_SYNC_META, 0, nullptr, nullptr), 0u);
    BASS_StreamFree(stream);
}

TEST_F(BassStreamStateTest, DecodesFromMemoryAndFromAWindowOfAFile)
{
    const Fixture& f = fixture("wav16");
    const std::vector<unsigned char> bytes = readBytes(f.path);
    const HSTREAM fromMemory = BASS_StreamCreateFile(TRUE, bytes.data(), 0, bytes.size(), BASS_STREAM_DECODE);
    ASSERT_NE(fromMemory, 0u) << BASS_ErrorGetCode();
    EXPECT_EQ(decodeRest(fromMemory), f.expected);
    BASS_CHANNELINFO info{};
    BASS_ChannelGetInfo(fromMemory, &info);
    EXPECT_EQ(info.filename, nullptr);
    BASS_StreamFree(fromMemory);

    // The same WAV inside a larger file.
    std::vector<unsigned char> wrapped(777 + bytes.size() + 333, 0xaa);
    std::fill(wrapped.begin(), wrapped.begin() + 777, 0x55);
    std::copy(bytes.begin(), bytes.end(), wrapped.begin() + 777);
    const std::string path = scratchPath("wrapped.bin");
    writeBytes(path, wrapped);
    const HSTREAM window = BASS_StreamCreateFile(FALSE, path.c_str(), 777, bytes.size(), BASS_STREAM_DECODE);
    ASSERT_NE(window, 0u) << BASS_ErrorGetCode();
    EXPECT_EQ(decodeRest(window), f.expected);
    BASS_StreamFree(window);
}

TEST_F(BassStreamStateTest, OpensUtf8Paths)
{
    const std::string path = scratchPath("Gr\xc3\xbc\xc3\x9f" "e \xe2\x99\xab \xe6\x9b\xb2.mp3");
    writeBytes(path, readBytes(fixture("mp3").path));
    const HSTREAM stream = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, BASS_STREAM_DECODE | BASS_UNICODE);
    ASSERT_NE(stream, 0u) << BASS_ErrorGetCode();
    BASS_CHANNELINFO info{};
    BASS_ChannelGetInfo(stream, &info);
    EXPECT_STREQ(info.filename, path.c_str());
    BASS_StreamFree(stream);
}

} // namespace
} // namespace sonvia::bass::test
