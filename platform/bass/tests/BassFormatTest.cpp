// Every format decoded whole and after seeks, against the source samples
// (lossless formats) or the decoding library used directly (lossy ones).
#include <gtest/gtest.h>

#include <algorithm>

#include "BassTestBase.h"
#include "ReferenceDecoders.h"
#include "TestFixtures.h"

namespace sonvia::bass::test {
namespace {

// Runs two tests for each fixture name: one decodes the stream front to back and compares it with
// reference(), the other takes its own full decode as the yardstick for seeks. open() and
// reference() both go through file(), so the stream and the expected samples belong to the same
// fixture. Samples are compared as floats with no tolerance, so a change in rounding or scaling
// fails as surely as a missing frame.
class BassFormatTest : public BassTestBase, public ::testing::WithParamInterface<std::string> {
protected:
    // A fatal failure here keeps the test body from running, so both tests may count on the
    // add-ons being loaded.
    void SetUp() override
    {
        BassTestBase::SetUp();
        ASSERT_TRUE(loadAddons());
    }

    const Fixture& file() const { return fixture(GetParam()); }

    // An ASSERT cannot be used in a function that returns a value, so a failed open is recorded
    // here and 0 is still returned. Callers must check for 0 themselves before they go on.
    HSTREAM open() const
    {
        const HSTREAM stream =
            BASS_StreamCreateFile(FALSE, file().path.c_str(), 0, 0, BASS_SAMPLE_FLOAT | BASS_STREAM_DECODE | BASS_UNICODE);
        EXPECT_NE(stream, 0u) << file().name << ": error " << BASS_ErrorGetCode();
        return stream;
    }

    std::vector<float> reference() const
    {
        const Fixture& f = file();
        // Stored source samples win over every decoder; only a fixture without them falls through
        // to the choice by ctype.
        if (!f.expected.empty())
            return f.expected;
        if (f.ctype == BASS_CTYPE_STREAM_OGG)
            return decodeWithSndfile(f.path);
        if (f.ctype == BASS_CTYPE_STREAM_MP3 || f.ctype == BASS_CTYPE_STREAM_MP2)
            return decodeWithMpg123(f.path);
        // For MP4, std::min lets resize() only shorten. Without it, a decode that came out short
        // would be filled up with zeros and its missing end would look like silence.
        std::vector<float> samples = decodeWithFfmpeg(f.path);
        // FFmpeg on its own keeps the encoder's padding after an MP4's last source frame.
        if (f.ctype == BASS_CTYPE_STREAM_MP4)
            samples.resize(std::min(samples.size(), static_cast<size_t>(f.sourceFrames * f.channels)));
        return samples;
    }
};

// Sample counts first, so that a mismatch reads as a number, not a flood of values.
void expectSameSamples(const std::vector<float>& actual, const std::vector<float>& expected, const std::string& what)
{
    // The sizes must match before std::mismatch runs, because it reads as many values from
    // expected as actual holds. This ASSERT leaves only the helper; the calling test carries on.
    ASSERT_EQ(actual.size(), expected.size()) << what;
    const auto mismatch = std::mismatch(actual.begin(), actual.end(), expected.begin());
    // The iterators are dereferenced only when the check fails, so never at the end of the
    // vectors.
    EXPECT_TRUE(mismatch.first == actual.end())
        << what << ": first difference at sample " << (mismatch.first - actual.begin()) << ": " << *mismatch.first
        << " instead of " << *mismatch.second;
}

TEST_P(BassFormatTest, DecodesExactlyWithExactLengthAndInfo)
{
    const Fixture& f = file();
    const HSTREAM stream = open();
    ASSERT_NE(stream, 0u);

    BASS_CHANNELINFO info{};
    ASSERT_TRUE(BASS_ChannelGetInfo(stream, &info));
    EXPECT_EQ(info.freq, static_cast<DWORD>(f.sampleRate));
    EXPECT_EQ(info.chans, static_cast<DWORD>(f.channels));
    EXPECT_EQ(info.ctype, f.ctype);
    EXPECT_EQ(info.origres, f.originalBits);
    EXPECT_TRUE(info.flags & BASS_SAMPLE_FLOAT);
    EXPECT_TRUE(info.flags & BASS_STREAM_DECODE);
    EXPECT_EQ(info.plugin != 0, f.needsFlacAddon || f.needsAacAddon);
    EXPECT_STREQ(info.filename, f.path.c_str());

    // Asked for before any decoding, so the checks below show that the length was exact from the
    // start and not corrected along the way.
    const QWORD length = BASS_ChannelGetLength(stream);
    const std::vector<float> decoded = decodeRest(stream, 40000);
    const std::vector<float> expected = reference();
    expectSameSamples(decoded, expected, f.name);
    EXPECT_EQ(length, decoded.size() * sizeof(float)) << "length given before decoding";
    EXPECT_EQ(BASS_ChannelGetLength(stream), length) << "length after decoding";
    EXPECT_EQ(BASS_ChannelGetPosition(stream), length);
    if (f.ctype == BASS_CTYPE_STREAM_MP3 || f.ctype == BASS_CTYPE_STREAM_MP4) {
        // The encoder's delay and padding are trimmed: as long as the source.
        EXPECT_EQ(decoded.size(), static_cast<size_t>(f.sourceFrames * f.channels));
    }
    EXPECT_TRUE(BASS_StreamFree(stream));
}

TEST_P(BassFormatTest, SeeksToTheExactFrame)
{
    const Fixture& f = file();
    const HSTREAM stream = open();
    ASSERT_NE(stream, 0u);
    const std::vector<float> whole = decodeRest(stream);
    // Samples are interleaved while positions are in bytes: in stereo, 100000 samples are 50000
    // frames of 8 bytes each.
    const int64_t frames = static_cast<int64_t>(whole.size()) / f.channels;
    const QWORD frameBytes = static_cast<QWORD>(f.channels) * sizeof(float);
    // Keeps every position below within the file: the largest fixed one is 12345, and frames -
    // 1153 stays positive.
    ASSERT_GT(frames, 20000);

    // Forward, backward, on and off codec frame boundaries, and the very end.
    const int64_t positions[] = {frames / 2 + 3, 1, 0, 575, 1152 * 3 + 17, 4096, 1024 * 7, frames - 1153, frames - 1,
                                 12345, frames};
    // One stream serves all positions, and each pass decodes to the end, so every seek after the
    // first also has to revive an ended stream. The last position leaves an empty slice: no
    // samples, and a stopped stream.
    for (int64_t position : positions) {
        SCOPED_TRACE("frame " + std::to_string(position));
        ASSERT_TRUE(BASS_ChannelSetPosition(stream, static_cast<QWORD>(position) * frameBytes)) << BASS_ErrorGetCode();
        EXPECT_EQ(BASS_ChannelGetPosition(stream), static_cast<QWORD>(position) * frameBytes);
        std::vector<float> rest = decodeRest(stream, 8192);
        const std::vector<float> slice(whole.begin() + position * f.channels, whole.end());
        expectSameSamples(rest, slice, f.name);
        EXPECT_EQ(BASS_ChannelIsActive(stream), static_cast<DWORD>(BASS_ACTIVE_STOPPED));
    }
    BASS_StreamFree(stream);
}

// The fixture name becomes part of the test name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Bass, BassFormatTest, ::testing::ValuesIn(fixtureNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

} // namespace
} // namespace sonvia::bass::test
