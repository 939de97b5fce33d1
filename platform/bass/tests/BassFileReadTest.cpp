// Files are read through a buffer: a decoder's small reads (an MPEG frame
// header, then its body) do not each become a system call.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "BassTestBase.h"
#include "FfmpegEncoder.h"
#include "TestFixtures.h"
#include "bass.h"

using namespace sonvia::bass::test;

namespace {

// Read calls of this process so far (read, pread and their kin).
long long ReadCalls()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = -1;
    while (io >> key >> value) {
        if (key == "syscr:")
            return value;
    }
    return -1;
}

} // namespace

class BassFileRead : public BassTestBase {};

TEST_F(BassFileRead, AMinuteOfMp3IsReadInLargePiecesAndDecodesAsFromMemory)
{
    const std::string path = scratchPath("minute.mp3");
    const std::vector<int16_t> pcm = makeSignal16(60 * 44100, 1, 7);
    ASSERT_EQ("", encodeWithFfmpeg(path, "mp3", "libmp3lame", pcm, 44100, 1, 128000));
    // About 2300 frames of 418 bytes in about a megabyte.
    const std::vector<unsigned char> bytes = readBytes(path);

    const long long before = ReadCalls();
    if (before < 0)
        GTEST_SKIP() << "no read counts in /proc/self/io";
    const HSTREAM file = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT);
    ASSERT_NE(file, 0u) << BASS_ErrorGetCode();
    const std::vector<float> fromFile = decodeRest(file);
    BASS_StreamFree(file);
    const long long calls = ReadCalls() - before;
    // The file is read twice (once to measure it exactly, once to decode it),
    // 64 KiB at a time.
    EXPECT_LT(calls, 100) << "read calls for " << bytes.size() << " bytes";

    const HSTREAM memory = BASS_StreamCreateFile(TRUE, bytes.data(), 0, bytes.size(), BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT);
    ASSERT_NE(memory, 0u) << BASS_ErrorGetCode();
    EXPECT_EQ(decodeRest(memory), fromFile);
    BASS_StreamFree(memory);
    EXPECT_GT(fromFile.size(), 59u * 44100u);
}
