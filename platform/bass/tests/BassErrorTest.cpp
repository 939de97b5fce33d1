// Files that cannot be decoded, handles that name nothing, and the library's
// own set-up: each fails with its code and never touches freed memory.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "BassTestBase.h"
#include "TestFixtures.h"

namespace sonvia::bass::test {
namespace {

// Opens damaged or unsuitable files as decode-only streams and checks the codes they give. The
// helpers cut fixtures down and write them to scratch files.
class BassErrorTest : public BassTestBase {
protected:
    // The error code of opening path, BASS_OK when it opens.
    static int openError(const std::string& path)
    {
        const HSTREAM stream = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, BASS_STREAM_DECODE);
        // Read straight after the open, because later library calls set the code anew.
        const int code = BASS_ErrorGetCode();
        if (stream) {
            EXPECT_EQ(code, BASS_OK);
            BASS_StreamFree(stream);
            return BASS_OK;
        }
        return code;
    }

    static std::string writeScratch(const std::string& name, const std::vector<unsigned char>& bytes)
    {
        const std::string path = scratchPath(name);
        writeBytes(path, bytes);
        return path;
    }

    // The first bytes of a fixture. The minimum keeps resize() from padding a short file with
    // zeros: asking for 30 bytes of a 20-byte file gives 20.
    static std::vector<unsigned char> head(const std::string& fixtureName, size_t bytes)
    {
        std::vector<unsigned char> all = readBytes(fixture(fixtureName).path);
        all.resize(std::min(bytes, all.size()));
        return all;
    }
};

TEST_F(BassErrorTest, UnreadableOrUnknownFilesFailWithTheirCodes)
{
    std::vector<unsigned char> garbage(20000);
    // A fixed seed gives the same bytes on every run, so a failure can be repeated. The shift
    // takes higher bits, as the low bits of such a generator repeat after short periods.
    uint32_t seed = 12345;
    for (unsigned char& byte : garbage) {
        seed = seed * 1103515245u + 12345u;
        byte = static_cast<unsigned char>(seed >> 16);
    }
    // Plain text that names an MP3 file: the content must decide, not the name found in it.
    const std::string text = "#EXTM3U\n/music/song.mp3\n";
    struct Case {
        const char* what;
        std::string path;
        int code;
    };
    const Case cases[] = {
        {"missing file", scratchPath("no-such-file.mp3"), BASS_ERROR_FILEOPEN},
        {"folder", scratchPath(""), BASS_ERROR_FILEOPEN},
        {"empty file", writeScratch("empty.wav", {}), BASS_ERROR_FILEFORM},
        {"random bytes", writeScratch("garbage.mp3", garbage), BASS_ERROR_FILEFORM},
        {"a playlist", writeScratch("list.m3u", std::vector<unsigned char>(text.begin(), text.end())),
         BASS_ERROR_FILEFORM},
        {"WAV header cut short", writeScratch("cut.wav", head("wav16", 30)), BASS_ERROR_FILEFORM},
        {"AIFF header cut short", writeScratch("cut.aiff", head("aiff16", 20)), BASS_ERROR_FILEFORM},
        {"one MP3 byte", writeScratch("one.mp3", head("mp3", 1)), BASS_ERROR_FILEFORM},
        {"FLAC without the add-on", fixture("flac16").path, BASS_ERROR_FILEFORM},
        {"MP4 without the add-on", fixture("m4a").path, BASS_ERROR_FILEFORM},
        {"ADTS without the add-on", fixture("adts").path, BASS_ERROR_FILEFORM},
    };
    // Handle 0 unloads every plug-in. The FLAC, MP4 and ADTS rows depend on this, as they must
    // fail for want of a decoder.
    ASSERT_TRUE(BASS_PluginFree(0));
    for (const Case& c : cases)
        EXPECT_EQ(openError(c.path), c.code) << c.what;

    // With the add-ons loaded, damaged files must still give the same code. The whole FLAC file at
    // the end shows that the add-on really is in use, so the failures before it come from the
    // data.
    ASSERT_TRUE(loadAddons());
    EXPECT_EQ(openError(writeScratch("cut.flac", head("flac16", 30))), BASS_ERROR_FILEFORM);
    EXPECT_EQ(openError(writeScratch("cut.m4a", head("m4a", 30))), BASS_ERROR_FILEFORM);
    EXPECT_EQ(openError(writeScratch("garbage.m4a", garbage)), BASS_ERROR_FILEFORM);
    EXPECT_EQ(openError(fixture("flac16").path), BASS_OK);
}

// A file cut in its audio plays what is there, and its length says so.
TEST_F(BassErrorTest, TruncatedAudioPlaysWhatIsThere)
{
    ASSERT_TRUE(loadAddons());
    for (const char* name : {"wav16", "aiff16", "mp3", "flac16", "vorbis", "adts", "m4a"}) {
        SCOPED_TRACE(name);
        const std::vector<unsigned char> whole = readBytes(fixture(name).path);
        // Half of the file's bytes, so that the cut normally falls within the audio and not in the
        // header.
        const std::string path = writeScratch(std::string("half-") + name, head(name, whole.size() / 2));
        const HSTREAM stream = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, BASS_STREAM_DECODE);
        if (!stream) {
            // A container whose index lies behind the cut cannot be read at all.
            EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEFORM);
            continue;
        }
        const std::vector<float> decoded = decodeRest(stream);
        EXPECT_GT(decoded.size(), 0u);
        // The length is in bytes and the samples are floats: 2000 decoded samples must be reported
        // as 8000.
        EXPECT_EQ(BASS_ChannelGetLength(stream), decoded.size() * sizeof(float));
        // The shortened audio must match the start of the full file's samples exactly. Fixtures
        // that have no expected samples skip this.
        if (!fixture(name).expected.empty()) {
            EXPECT_TRUE(std::equal(decoded.begin(), decoded.end(), fixture(name).expected.begin()));
        }
        // Going back after the end must revive the stream and give the same number of samples
        // again.
        EXPECT_TRUE(BASS_ChannelSetPosition(stream, 0));
        EXPECT_EQ(decodeRest(stream).size(), decoded.size());
        BASS_StreamFree(stream);
    }
}

TEST_F(BassErrorTest, FreedAndMadeUpHandlesFailWithTheHandleError)
{
    const HSTREAM stream = BASS_StreamCreateFile(FALSE, fixture("wav16").path.c_str(), 0, 0, BASS_STREAM_DECODE);
    ASSERT_NE(stream, 0u);
    ASSERT_TRUE(BASS_StreamFree(stream));
    // The slot is taken again at once; the old handle must not reach the new stream.
    const HSTREAM next = BASS_StreamCreateFile(FALSE, fixture("wav16").path.c_str(), 0, 0, BASS_STREAM_DECODE);
    ASSERT_NE(next, 0u);
    // Even if the slot is reused, the handle value has to change, or a stale handle would reach
    // the new stream.
    EXPECT_NE(next, stream);

    ASSERT_TRUE(BASS_PluginFree(0));
    // A plug-in handle is valid, but of another kind, so the stream and channel calls below must
    // refuse it too.
    const HPLUGIN plugin = BASS_PluginLoad(flacAddonPath().c_str(), 0);
    ASSERT_NE(plugin, 0u);
    // Besides the freed handle these are zero, a small number, all bits set, the live stream's
    // handle with one bit flipped, and the plug-in's. The flipped one must not be taken for its
    // near neighbour.
    for (DWORD handle : {stream, DWORD(0), DWORD(1), DWORD(0xffffffffu), next ^ 0x10000u, DWORD(plugin)}) {
        SCOPED_TRACE(handle);
        float buffer[16];
        BASS_CHANNELINFO info{};
        // The argument is worked out before the body runs, so the code read here belongs to the
        // call just made.
        const auto expectHandleError = [](bool failed) {
            EXPECT_TRUE(failed);
            EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
        };
        expectHandleError(BASS_ChannelGetData(handle, buffer, sizeof buffer) == kFailed);
        expectHandleError(BASS_ChannelGetLength(handle) == kFailedLength);
        expectHandleError(BASS_ChannelGetPosition(handle) == kFailedLength);
        expectHandleError(!BASS_ChannelSetPosition(handle, 0));
        expectHandleError(!BASS_ChannelGetInfo(handle, &info));
        // "Stopped" is also an ordinary answer for a valid stream, so here the error code is what
        // tells the two apart.
        expectHandleError(BASS_ChannelIsActive(handle) == BASS_ACTIVE_STOPPED);
        expectHandleError(BASS_ChannelBytes2Seconds(handle, 8) < 0);
        expectHandleError(BASS_ChannelSeconds2Bytes(handle, 1.0f) == kFailedLength);
        expectHandleError(!BASS_ChannelStop(handle));
        expectHandleError(!BASS_ChannelPause(handle));
        expectHandleError(BASS_StreamGetFilePosition(handle, BASS_FILEPOS_END) == kFailed);
        expectHandleError(BASS_ChannelSetSync(handle, BASS_SYNC_META, 0, nullptr, nullptr) == 0);
        expectHandleError(BASS_ChannelGetTags(handle, BASS_TAG_ICY) == nullptr);
        expectHandleError(!BASS_StreamFree(handle));
    }
    // The live stream must have come through the stop, pause and free calls made with similar
    // handles.
    EXPECT_EQ(BASS_ChannelIsActive(next), static_cast<DWORD>(BASS_ACTIVE_PLAYING));
    BASS_StreamFree(next);
}

// One thread decodes while another frees the stream: the decoder finishes the
// read it is in and every later call fails with the handle error.
TEST_F(BassErrorTest, FreeingWhileAnotherThreadDecodesIsSafe)
{
    ASSERT_TRUE(loadAddons());
    for (const char* name : {"mp3", "m4a", "flac16"}) {
        const HSTREAM stream = BASS_StreamCreateFile(FALSE, fixture(name).path.c_str(), 0, 0, BASS_STREAM_DECODE);
        ASSERT_NE(stream, 0u);
        // Set after the reader's first round, so that the stream is freed while the loop is
        // running and not before the thread has begun.
        std::atomic<bool> started{false};
        std::atomic<int> lastCode{BASS_OK};
        std::thread reader([&] {
            float buffer[2048];
            // The bound ends the test even if the handle error never comes; the check on lastCode
            // then fails.
            for (int i = 0; i < 100000; ++i) {
                if (BASS_ChannelGetData(stream, buffer, sizeof buffer) == kFailed) {
                    lastCode = BASS_ErrorGetCode();
                    if (lastCode == BASS_ERROR_HANDLE)
                        return;
                    // Other failures, such as reaching the end, send the stream back to its start
                    // to keep the reader decoding until the handle is gone.
                    BASS_ChannelSetPosition(stream, 0);
                }
                started = true;
            }
        });
        while (!started)
            std::this_thread::yield();
        EXPECT_TRUE(BASS_StreamFree(stream));
        // The reader uses this round's local variables, so it has to end before they go out of
        // scope.
        reader.join();
        EXPECT_EQ(lastCode.load(), BASS_ERROR_HANDLE) << name;
    }
}

TEST_F(BassErrorTest, InitFreeAndConfiguration)
{
    // The library is already set up when the test starts, so a second set-up is refused.
    EXPECT_FALSE(BASS_Init(0, 44100, 0, nullptr, nullptr));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ALREADY);

    for (auto [option, value] : {std::pair<DWORD, DWORD>{BASS_CONFIG_NET_PREBUF, 0},
                                 {BASS_CONFIG_NET_BUFFER, 6000},
                                 {BASS_CONFIG_NET_TIMEOUT, 10000}}) {
        EXPECT_TRUE(BASS_SetConfig(option, value));
        // A successful call also resets the last error, so an old code cannot linger.
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_OK);
    }
    // An option number the library does not know fails with a code of its own.
    EXPECT_FALSE(BASS_SetConfig(9999, 1));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLTYPE);

    // Freeing BASS frees its streams; without BASS no stream can be made.
    const HSTREAM stream = BASS_StreamCreateFile(FALSE, fixture("wav16").path.c_str(), 0, 0, BASS_STREAM_DECODE);
    ASSERT_NE(stream, 0u);
    ASSERT_TRUE(BASS_Free());
    // The old handle gives the handle error even though the library is no longer set up, while a
    // second BASS_Free and new streams give BASS_ERROR_INIT.
    EXPECT_EQ(BASS_ChannelGetLength(stream), kFailedLength);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
    EXPECT_FALSE(BASS_Free());
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_INIT);
    EXPECT_EQ(BASS_StreamCreateFile(FALSE, fixture("wav16").path.c_str(), 0, 0, BASS_STREAM_DECODE), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_INIT);
    // The missing set-up is reported before any connection matters, so no server has to be
    // listening.
    EXPECT_EQ(BASS_StreamCreateURL("http://127.0.0.1:1/x.mp3", 0, 0, nullptr, nullptr), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_INIT);

    // Only "no sound" exists.
    for (int device : {-1, 1, 2}) {
        EXPECT_FALSE(BASS_Init(device, 44100, 0, nullptr, nullptr));
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_DEVICE);
    }
    // A sample rate of 0 is accepted for the "no sound" device. This also leaves the library set
    // up again, as it was at the start.
    ASSERT_TRUE(BASS_Init(0, 0, 0, nullptr, nullptr));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_OK);
}

TEST_F(BassErrorTest, TheLastErrorIsPerThread)
{
    EXPECT_EQ(BASS_StreamCreateFile(FALSE, scratchPath("absent.wav").c_str(), 0, 0, 0), 0u);
    ASSERT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEOPEN);
    // A value that differs from BASS_OK, so the check below passes only if the thread has written
    // its result.
    int otherThreadCode = -2;
    // The new thread must start with BASS_OK and not inherit the failure above. Its own failing
    // call then must not replace this thread's code. Joining at once makes the result ready to
    // read.
    std::thread([&] {
        otherThreadCode = BASS_ErrorGetCode();
        BASS_ChannelGetLength(12345);
    }).join();
    EXPECT_EQ(otherThreadCode, BASS_OK);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEOPEN);
}

} // namespace
} // namespace sonvia::bass::test
