#include <gtest/gtest.h>

#include <vector>

#include "MotionSaver.h"

using namespace sonvia::motion;

using PairSaver = MotionSaver<2>;
using SingleSaver = MotionSaver<1>;

namespace {

std::vector<float> Times10(const std::vector<float>& values)
{
    std::vector<float> out;
    for (float v : values)
        out.push_back(v * 10.0f);
    return out;
}

enum class Fill { Load, Record };

// One row: a recorder moved to a basis, filled either by loading reference
// samples or by recording at its own basis, then checked for what it holds,
// what it saves (on the reference basis) and what playback returns.
struct BasisCase {
    const char* name;
    int bufferSize;
    int rate;
    Fill fill;
    std::vector<float> input;
    std::vector<float> held;
    std::vector<float> saved;
    std::vector<float> played;  // first values of GetNext after Reset; empty: not checked
};

const BasisCase kBasisCases[] = {
    {"record five, play back from sample 1", 2048, 44100, Fill::Record, {0, 1, 2, 3, 4}, {0, 1, 2, 3, 4},
     {0, 1, 2, 3, 4}, {1, 2, 3, 4, 0, 1}},
    {"reference basis loads unchanged", 2048, 44100, Fill::Load, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {2, 3, 1}},
    {"1024 buffers double on load and halve on save", 1024, 44100, Fill::Load, {1, 2, 3, 4, 5},
     {1, 1, 2, 2, 3, 3, 4, 4, 5, 5}, {1, 2, 3, 4, 5}, {1, 2, 2, 3}},
    {"1024 buffers save every second recorded sample", 1024, 44100, Fill::Record, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
     {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {0, 2, 4, 6, 8}, {}},
    {"88200 Hz keeps a single sample single", 2048, 88200, Fill::Load, {7}, {7}, {7}, {7, 7, 7}},
    {"88200 Hz repeats each of two samples", 2048, 88200, Fill::Load, {1, 2}, {1, 1, 2, 2}, {1, 2}, {}},
    {"48000 Hz is no whole step", 2048, 48000, Fill::Load, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {}},
    {"22050 Hz drops every second sample for good", 2048, 22050, Fill::Load, {1, 2, 3, 4}, {1, 3}, {1, 1, 3, 3}, {}},
    {"512 buffers at 88200 Hz apply both factors", 512, 88200, Fill::Load, {1, 2},
     {1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2}, {1, 2}, {}},
    {"an empty load stays empty", 1024, 44100, Fill::Load, {}, {}, {}, {}},
};

}  // namespace

TEST(MotionSaver, RecordingsMoveBetweenTheirBasisAndTheReferenceBasis)
{
    for (const BasisCase& c : kBasisCases) {
        SCOPED_TRACE(c.name);

        PairSaver pair;
        pair.SetRate(c.bufferSize, c.rate);
        SingleSaver single;
        single.SetRate(c.bufferSize, c.rate);
        if (c.fill == Fill::Load) {
            pair.Load(c.input, Times10(c.input));
            single.Load(c.input);
        } else {
            for (float v : c.input) {
                pair.Add(v, v * 10.0f);
                single.Add(v);
            }
        }

        EXPECT_EQ(pair.GetValues1(), c.held);
        EXPECT_EQ(pair.GetValues2(), Times10(c.held));
        EXPECT_EQ(single.GetValues(), c.held);

        std::vector<float> saved1, saved2, savedSingle;
        pair.Save(saved1, saved2);
        single.Save(savedSingle);
        EXPECT_EQ(saved1, c.saved);
        EXPECT_EQ(saved2, Times10(c.saved));
        EXPECT_EQ(savedSingle, c.saved);
        EXPECT_EQ(pair.GetValues1(), c.held) << "saving leaves the recording as it was";

        pair.Reset();
        single.Reset();
        for (std::size_t i = 0; i < c.played.size(); ++i) {
            float x = 0, y = 0, azimuth = 0;
            pair.GetNext(x, y);
            single.GetNext(azimuth);
            EXPECT_EQ(x, c.played[i]) << "step " << i;
            EXPECT_EQ(y, c.played[i] * 10.0f) << "step " << i;
            EXPECT_EQ(azimuth, c.played[i]) << "step " << i;
        }
    }
}

TEST(MotionSaver, RateChangesGoThroughTheReferenceBasis)
{
    PairSaver saver;
    for (float v : {1.0f, 2.0f, 3.0f})
        saver.Add(v, -v);

    saver.SetRate(2048, 44100);
    EXPECT_EQ(saver.GetValues1(), (std::vector<float>{1, 2, 3}));

    saver.SetRate(1024, 48000);
    EXPECT_EQ(saver.GetValues1(), (std::vector<float>{1, 1, 2, 2, 3, 3}));
    EXPECT_EQ(saver.GetValues2(), (std::vector<float>{-1, -1, -2, -2, -3, -3}));

    saver.SetRate(2048, 44100);
    EXPECT_EQ(saver.GetValues1(), (std::vector<float>{1, 2, 3}));
    // Resampling in place keeps the room reserved for recording.
    EXPECT_GE(saver.GetValues1().capacity(), kReservedSamples);
    EXPECT_GE(saver.GetValues2().capacity(), kReservedSamples);
}

TEST(MotionSaver, NonPositiveBasisIsRefused)
{
    PairSaver pair;
    SingleSaver single;
    for (float v : {1.0f, 2.0f}) {
        pair.Add(v, v);
        single.Add(v);
    }
    for (auto [bufferSize, rate] : {std::pair{0, 44100}, std::pair{2048, 0}, std::pair{-1024, -1}}) {
        pair.SetRate(bufferSize, rate);
        single.SetRate(bufferSize, rate);
    }
    EXPECT_EQ(pair.GetBufferSize(), 2048);
    EXPECT_EQ(pair.GetRate(), 44100);
    EXPECT_EQ(pair.GetSampleCount(), 2u);
    EXPECT_EQ(single.GetBufferSize(), 2048);
    EXPECT_EQ(single.GetSampleCount(), 2u);
}

TEST(MotionSaver, UnequalVectorsAreCutToTheShorterOnLoad)
{
    PairSaver saver;
    saver.Load({1, 2, 3}, {4, 5});
    EXPECT_EQ(saver.GetValues1(), (std::vector<float>{1, 2}));
    EXPECT_EQ(saver.GetValues2(), (std::vector<float>{4, 5}));

    saver.Load({}, {4, 5});
    EXPECT_EQ(saver.GetSampleCount(), 0u);
}

TEST(MotionSaver, EmptyRecordingHoldsTheLastPairAndClearCanRestoreTheDefault)
{
    PairSaver saver;
    float x = -1, y = -1;
    saver.GetNext(x, y);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);

    saver.Add(0.9f, 0.9f);
    saver.SetDefault(0.3f, 0.25f, false);
    saver.Clear(true);
    for (int i = 0; i < 3; ++i) {
        saver.GetNext(x, y);
        EXPECT_EQ(x, 0.3f);
        EXPECT_EQ(y, 0.25f);
        saver.GetCurrent(x, y);
        EXPECT_EQ(x, 0.3f);
        EXPECT_EQ(y, 0.25f);
    }

    // Without restore the pair last played stays.
    saver.Add(0.6f, 0.7f);
    saver.Add(0.8f, 0.9f);
    saver.GetNext(x, y);
    saver.Clear(false);
    saver.GetCurrent(x, y);
    EXPECT_EQ(x, 0.8f);
    EXPECT_EQ(y, 0.9f);
}

TEST(MotionSaver, SetCurrentStartsAnEmptyRecordingOrOverwritesUnderTheCursor)
{
    PairSaver pair;
    pair.SetCurrent(0.1f, 0.2f);
    EXPECT_EQ(pair.GetValues1(), (std::vector<float>{0.1f}));
    EXPECT_EQ(pair.GetCursor(), 0u);

    for (float v : {1.0f, 2.0f, 3.0f})
        pair.Add(v, v);
    float x, y;
    pair.GetNext(x, y);
    pair.GetNext(x, y);
    pair.SetCurrent(9.0f, 8.0f);
    EXPECT_EQ(pair.GetValues1(), (std::vector<float>{0.1f, 1, 9, 3}));
    EXPECT_EQ(pair.GetValues2(), (std::vector<float>{0.2f, 1, 8, 3}));

    SingleSaver single;
    single.SetCurrent(30.0f);
    single.SetCurrent(45.0f);
    EXPECT_EQ(single.GetValues(), (std::vector<float>{45.0f}));
}

// A rate change that shortens the recording can leave the cursor past its end
// until the module rewinds it; nothing reads or writes beyond the samples.
TEST(MotionSaver, CursorPastTheEndAfterARateChangeStaysInBounds)
{
    PairSaver saver;
    for (int i = 0; i < 10; ++i)
        saver.Add(static_cast<float>(i), static_cast<float>(i));
    float x, y;
    for (int i = 0; i < 9; ++i)
        saver.GetNext(x, y);
    saver.SetRate(4096, 44100);
    ASSERT_EQ(saver.GetSampleCount(), 5u);
    ASSERT_EQ(saver.GetCursor(), 9u);

    saver.SetCurrent(0.5f, 0.5f);
    EXPECT_EQ(saver.GetSampleCount(), 5u);
    saver.GetCurrent(x, y);
    EXPECT_EQ(x, 0.5f);

    saver.GetNext(x, y);
    EXPECT_EQ(saver.GetCursor(), 0u);
    EXPECT_EQ(x, 0.0f);
}

TEST(MotionSaver, ClearRemainingSamplesCutsOnlyThePairRecording)
{
    PairSaver pair;
    SingleSaver single;
    float x, y, azimuth;
    for (int i = 0; i < 10; ++i) {
        pair.Add(static_cast<float>(i), 0.0f);
        single.Add(static_cast<float>(i));
    }
    for (int i = 0; i < 3; ++i) {
        pair.GetNext(x, y);
        single.GetNext(azimuth);
    }
    EXPECT_EQ(pair.ClearRemainingSamples(), 0);
    EXPECT_EQ(single.ClearRemainingSamples(), 0);
    EXPECT_EQ(pair.GetValues1(), (std::vector<float>{0, 1, 2}));
    EXPECT_EQ(pair.GetValues2().size(), 3u);
    EXPECT_EQ(pair.GetCursor(), 0u);
    EXPECT_EQ(single.GetSampleCount(), 10u);
}

TEST(MotionSaver, InitializeForgetsDefaultsAndLoopButKeepsSamples)
{
    PairSaver saver;
    saver.Add(1.0f, 2.0f);
    saver.SetDefault(0.3f, 0.4f, true);
    saver.loopOn = true;
    saver.Initialize();
    float a, b;
    saver.GetDefault(a, b);
    EXPECT_EQ(a, 0.0f);
    saver.GetLast(a, b);
    EXPECT_EQ(b, 0.0f);
    EXPECT_FALSE(saver.loopOn);
    EXPECT_EQ(saver.GetSampleCount(), 1u);
    EXPECT_EQ(saver.Seek(100), 0);
    EXPECT_EQ(saver.GetCursor(), 0u);
}
