// Encoders put priming before the source and padding after it; what the file
// says about them is used, so a file decodes to exactly its source's frames.
#include <gtest/gtest.h>

#include <algorithm>

#include "BassTestBase.h"
#include "TestFixtures.h"

namespace sonvia::bass::test {
namespace {

class BassGaplessTest : public BassTestBase {
protected:
    void SetUp() override
    {
        BassTestBase::SetUp();
        ASSERT_TRUE(loadAddons());
    }

    // The whole decoded file and the length the stream gave before decoding, in frames.
    struct Decoded {
        std::vector<float> samples;
        int64_t lengthFrames = -1;
    };
    static Decoded decode(const std::string& path, int channels)
    {
        Decoded d;
        const HSTREAM stream =
            BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, BASS_SAMPLE_FLOAT | BASS_STREAM_DECODE);
        EXPECT_NE(stream, 0u) << path << ": error " << BASS_ErrorGetCode();
        if (stream == 0)
            return d;
        d.lengthFrames = static_cast<int64_t>(BASS_ChannelGetLength(stream) / (channels * sizeof(float)));
        d.samples = decodeRest(stream);
        BASS_StreamFree(stream);
        return d;
    }
};

// The first sample where two decodings differ, or the end of the shorter one.
size_t firstDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    const size_t common = std::min(a.size(), b.size());
    return static_cast<size_t>(std::mismatch(a.begin(), a.begin() + common, b.begin()).first - a.begin());
}

TEST_F(BassGaplessTest, AnMp3CutShortStillStartsAfterTheEncoderDelay)
{
    const Fixture& mp3 = fixture("mp3");
    const Decoded whole = decode(mp3.path, mp3.channels);
    ASSERT_EQ(whole.samples.size(), static_cast<size_t>(mp3.sourceFrames * mp3.channels));

    // The LAME header at the start survives; a third of the frames is gone.
    std::vector<unsigned char> bytes = readBytes(mp3.path);
    bytes.resize(bytes.size() * 2 / 3);
    const std::string cutPath = scratchPath("cut-short.mp3");
    writeBytes(cutPath, bytes);
    const Decoded cut = decode(cutPath, mp3.channels);

    ASSERT_GT(cut.samples.size(), whole.samples.size() / 2);
    ASSERT_LT(cut.samples.size(), whole.samples.size() * 3 / 4);
    EXPECT_EQ(cut.lengthFrames * mp3.channels, static_cast<int64_t>(cut.samples.size()));
    // Up to the cut's last frame, which the whole file decodes with the next
    // frame's overlap, the samples are the whole file's.
    EXPECT_GE(firstDifference(cut.samples, whole.samples), cut.samples.size() - 1152 * mp3.channels);
}

} // namespace
} // namespace sonvia::bass::test
