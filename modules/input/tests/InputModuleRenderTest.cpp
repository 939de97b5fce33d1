// A generated file played through the compiled-in graph, with the stand-ins
// copying channel 0 of "Source Out" to both sides of the output file.
#include "InputGraph.h"
#include "TestMedia.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>

namespace {

using namespace sonvia::input::test;

// Rate of every generated file here, so frame numbers and milliseconds convert by it.
constexpr int kRate = 44100;
// The engine fades in the first block written into "Source Out".
constexpr long kFadedFrames = 32768;
constexpr int kSourceLoop = 102;
constexpr int kSourceGain = 104;
constexpr int kSourceMute = 105;
constexpr int kAudioSeekControl = 4;
constexpr int kAudioLoopControl = 5;

// Takes channel 0 out of interleaved stereo, the only channel that reaches the output file.
std::vector<float> Left(const std::vector<float>& stereo)
{
    std::vector<float> left;
    for (size_t n = 0; n < stereo.size(); n += 2)
        left.push_back(stereo[n]);
    return left;
}

// Where the run of samples starts in the output, or -1.
long Find(const std::vector<float>& output, const std::vector<float>& samples, long from, long count)
{
    // The samples must reach at least from + count, since nothing checks the range. The search
    // compares floats exactly, so it finds only audio that passed through unchanged.
    const auto first = samples.begin() + from;
    const auto found = std::search(output.begin(), output.end(), first, first + count);
    return found == output.end() ? -1 : static_cast<long>(found - output.begin());
}

// Source settings and the linear factor they should give the samples.
struct LevelCase {
    float gainDb;
    float mute;
    double factor;
};

std::ostream& operator<<(std::ostream& os, const LevelCase& c)
{
    return os << c.gainDb << " dB, mute " << c.mute;
}

class InputModuleRender : public ::testing::TestWithParam<LevelCase> {};

TEST_P(InputModuleRender, TheFilesSamplesArriveAtTheOutput)
{
    const LevelCase& c = GetParam();
    InputGraph graph;
    ASSERT_TRUE(graph.Ready());
    // 133534 frames, which is no multiple of the 32768-frame block, so a last block written out in
    // full would make the output too long.
    const long frames = 3 * kRate + 1234;
    const std::vector<float> stereo = MakeSignal(frames, 2);
    const std::string path = graph.Media("played.wav");
    ASSERT_EQ("", WriteWav(path, stereo, 2, kRate));
    ASSERT_EQ(0, graph.Load(0, path));
    ASSERT_EQ(0, graph.Set(kSourceGain, c.gainDb));
    ASSERT_EQ(0, graph.Set(kSourceMute, c.mute));
    ASSERT_TRUE(graph.Play()) << Narrow(graph.LastError());
    ASSERT_TRUE(graph.WaitForSongEnd());
    // At the end the clock stands exactly on the total, not on a block boundary past it.
    EXPECT_EQ(graph.Stream().GetTotalPlayTime(), graph.Stream().GetCurrentPlayTime());
    graph.Transport().Stop(false);

    // The file holds the song's frames, no more.
    const StereoSignal out = graph.ReadOutput();
    EXPECT_EQ(kRate, out.sampleRate);
    ASSERT_EQ(frames, static_cast<long>(out.left.size()));
    const std::vector<float> left = Left(stereo);
    // Starts after the fade, where samples differ from the file. The tolerance covers rounding in
    // the gain; left and right must still match exactly, being copies of one channel.
    for (long n = kFadedFrames; n < frames; ++n) {
        const double expected = left[static_cast<size_t>(n)] * c.factor;
        ASSERT_NEAR(expected, out.left[static_cast<size_t>(n)], 1e-6) << "frame " << n;
        ASSERT_EQ(out.left[static_cast<size_t>(n)], out.right[static_cast<size_t>(n)]) << "frame " << n;
    }
    EXPECT_EQ(0.0f, graph.Value(13));
}

// -6 dB is 10^(-6/20) = 10^-0.3, about 0.501. A gain of 4 dB leaves the level at 1, and a mute of
// 0.5 does not silence the source while 1 does.
INSTANTIATE_TEST_SUITE_P(Table, InputModuleRender,
                         ::testing::Values(LevelCase{0.0f, 0.0f, 1.0}, LevelCase{-6.0f, 0.0f, std::pow(10.0, -0.3)},
                                           LevelCase{4.0f, 0.5f, 1.0}, LevelCase{0.0f, 1.0f, 0.0}));

// Looping by source or for all: the second pass follows the zero tail of
// the first's last block.
TEST(InputModuleRenderLoop, ALoopedSourcePlaysAgainAfterItsLastBlock)
{
    for (int loopParameter : {kSourceLoop, kAudioLoopControl}) {
        InputGraph graph;
        ASSERT_TRUE(graph.Ready());
        // One and a half blocks of 32768. The second block is filled up with 16384 zero frames, so
        // each pass takes 65536 frames in the output.
        const long frames = 49152;
        const long pass = 65536;
        const std::vector<float> stereo = MakeSignal(frames, 2, 7);
        const std::string path = graph.Media("loop.wav");
        ASSERT_EQ("", WriteWav(path, stereo, 2, kRate));
        ASSERT_EQ(0, graph.Load(0, path));
        // Half is enough to turn looping on, unlike mute, where 0.5 still lets the sound through.
        ASSERT_EQ(0, graph.Set(loopParameter, 0.5f));
        ASSERT_TRUE(graph.Play()) << Narrow(graph.LastError());
        ASSERT_TRUE(graph.WaitForOutputFrames(3 * pass));
        graph.Transport().Stop(false);

        const StereoSignal out = graph.ReadOutput();
        ASSERT_GE(static_cast<long>(out.left.size()), 3 * pass);
        const std::vector<float> left = Left(stereo);
        // Compares the second and third passes and leaves out the first, which holds the fade.
        // With no gain set, the samples must be identical.
        for (long n = 0; n < pass; ++n) {
            const float expected = n < frames ? left[static_cast<size_t>(n)] : 0.0f;
            ASSERT_EQ(expected, out.left[static_cast<size_t>(pass + n)]) << "parameter " << loopParameter << ", frame " << n;
            ASSERT_EQ(expected, out.left[static_cast<size_t>(2 * pass + n)]) << "parameter " << loopParameter << ", frame " << n;
        }
    }
}

// Seeks are relative, in milliseconds, and held between 0 and the song's length.
TEST(InputModuleRenderSeek, ASeekStaysWithinTheSongAndPlaysOnFromThere)
{
    InputGraph graph;
    ASSERT_TRUE(graph.Ready());
    const long frames = 20L * kRate;
    const std::vector<float> stereo = MakeSignal(frames, 2, 3);
    const std::string path = graph.Media("seek.wav");
    ASSERT_EQ("", WriteWav(path, stereo, 2, kRate));
    ASSERT_EQ(0, graph.Load(0, path));

    // Stopped: nothing moves.
    EXPECT_EQ(0, graph.Set(kAudioSeekControl, 5000.0f));
    EXPECT_EQ(0, graph.Stream().GetCurrentPlayTime());

    ASSERT_TRUE(graph.Play()) << Narrow(graph.LastError());
    ASSERT_TRUE(graph.WaitForPlayTime(1000));
    // Paused, the clock stands still, so each seek below lands on an exact number.
    graph.Transport().Pause(false);
    ASSERT_TRUE(graph.Transport().IsPaused());
    // Far more than the second or so played, so it stops at 0; the next goes past the end and
    // stops at 20000.
    EXPECT_EQ(0, graph.Set(kAudioSeekControl, -1.0e6f));
    EXPECT_EQ(0, graph.Stream().GetCurrentPlayTime());
    EXPECT_EQ(0, graph.Set(kAudioSeekControl, 1.0e7f));
    EXPECT_EQ(20000, graph.Stream().GetCurrentPlayTime());
    EXPECT_EQ(0, graph.Set(kAudioSeekControl, -12000.0f));
    // 20000 - 12000: the step counts from the limited position, not from the one asked for.
    EXPECT_EQ(8000, graph.Stream().GetCurrentPlayTime());
    // Frames written before play resumes; what follows the seek can only come after them.
    const long before = static_cast<long>(graph.ReadOutput().left.size());
    graph.Transport().Pause(false);
    // Four seconds past the seek, enough for the three compared below.
    ASSERT_TRUE(graph.WaitForPlayTime(12000));
    graph.Transport().Stop(false);

    // After the fade of the flushed port, the file goes on from 8 s.
    const std::vector<float> left = Left(stereo);
    const std::vector<float> output = graph.ReadOutput().left;
    // Searches one block after 8 s, at frame 352800 + 32768 = 385568, because the frames before it
    // are faded and would not match.
    const long at = Find(output, left, 8L * kRate + kFadedFrames, 256);
    // Also fails when nothing was found, as -1 is below any size.
    ASSERT_GE(at, before);
    // Steps back over the fade to where the 8 s mark lies in the output.
    const long start = at - kFadedFrames;
    for (long n = kFadedFrames; n < 3L * kRate; ++n)
        ASSERT_EQ(left[static_cast<size_t>(8L * kRate + n)], output[static_cast<size_t>(start + n)]) << "frame " << n;
}

}  // namespace
