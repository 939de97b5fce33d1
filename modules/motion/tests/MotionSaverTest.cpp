/*
 * Drives the pair and the single form of the recorder through the same inputs and compares
 * exactly, which works because resampling only copies samples. One table lists what a recorder
 * should hold, save and play at a given basis; a list of bases is then run against itself to check
 * loads, moves, edits, cuts and later recording. The helpers make y ten times x, so swapped tracks
 * show. The remaining tests cover the cursor, the last and default values and refused input with
 * small hand-made recordings.
 */
#include <gtest/gtest.h>

#include <string>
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

// Load passes the input through the conversion from the reference basis; Record appends it as it
// is, already at the recorder's own basis.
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
    // Expected on the reference basis, so equal to the input in a Load row and converted from the
    // recorder's basis in a Record row.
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
    {"22050 Hz holds every second sample and saves all", 2048, 22050, Fill::Load, {1, 2, 3, 4}, {1, 3}, {1, 2, 3, 4},
     {}},
    {"4096 buffers play every second sample and save all", 4096, 44100, Fill::Load, {1, 2, 3, 4, 5}, {1, 3, 5},
     {1, 2, 3, 4, 5}, {3, 5, 1, 3}},
    {"4096 buffers save a recording's samples twice", 4096, 44100, Fill::Record, {1, 2}, {1, 2}, {1, 1, 2, 2}, {}},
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
        // The basis is set while the recorder is empty, so there is nothing to convert yet and the
        // filling below happens at that basis.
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

        // Save appends, so its outputs start empty for each row.
        std::vector<float> saved1, saved2, savedSingle;
        pair.Save(saved1, saved2);
        single.Save(savedSingle);
        EXPECT_EQ(saved1, c.saved);
        EXPECT_EQ(saved2, Times10(c.saved));
        EXPECT_EQ(savedSingle, c.saved);
        EXPECT_EQ(pair.GetValues1(), c.held) << "saving leaves the recording as it was";

        pair.Reset();
        single.Reset();
        // Some rows list more values than the recording has, to show the wrap: five samples play
        // 1, 2, 3, 4, 0, 1.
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

namespace {

// A basis the engine may render at, and whether its conversion from the
// reference basis and back loses samples (the recorder then keeps them).
struct Basis {
    int bufferSize;
    int rate;
    // True also where the samples are all held but the way back would lose some. At 4096 samples
    // and 88200 Hz the way in holds 0, 1, 2, 3 in full, while the way back thins first and repeats
    // after: 0, 2 and then 0, 0, 2, 2.
    bool losesSamples;
};

// 32000 Hz counts as lossless, since 44100 / 32000 is about 1.38 and truncates to 1; 16000 Hz
// gives 2.76 and a step of 2.
const Basis kBases[] = {
    {2048, 44100, false}, {2048, 48000, false}, {1024, 44100, false}, {256, 44100, false},  {2048, 32000, false},
    {2048, 88200, false}, {512, 88200, false},  {2048, 96000, false}, {1024, 192000, false}, {4096, 44100, true},
    {8192, 44100, true},  {32768, 44100, true}, {2048, 22050, true},  {2048, 11025, true},  {2048, 8000, true},
    {2048, 16000, true},  {1024, 22050, true},  {4096, 88200, true},  {4096, 48000, true},
};

const Basis kDefaultBasis = {2048, 44100, false};

std::string NameOf(const Basis& basis)
{
    return std::to_string(basis.bufferSize) + "-sample blocks at " + std::to_string(basis.rate) + " Hz";
}

// Every sample its own value, so a sample lost, doubled or moved shows.
std::vector<float> Counting(std::size_t count)
{
    std::vector<float> values(count);
    for (std::size_t i = 0; i < count; ++i)
        values[i] = static_cast<float>(i);
    return values;
}

std::vector<float> Joined(std::vector<float> first, const std::vector<float>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// Both forms side by side: the pair holds x and 10 x, the single x.
struct Recorders {
    explicit Recorders(const Basis& basis) { SetRate(basis); }

    void SetRate(const Basis& basis)
    {
        pair.SetRate(basis.bufferSize, basis.rate);
        single.SetRate(basis.bufferSize, basis.rate);
    }
    void Load(const std::vector<float>& values)
    {
        pair.Load(values, Times10(values));
        single.Load(values);
    }
    void Add(float value)
    {
        pair.Add(value, value * 10.0f);
        single.Add(value);
    }
    // Puts the cursor on held sample `held`.
    void MoveTo(std::size_t held)
    {
        // From sample 0 each GetNext moves one on, so held must be below the held sample count or
        // the cursor wraps. The last values change along the way.
        pair.Reset();
        single.Reset();
        float x, y, azimuth;
        for (std::size_t i = 0; i < held; ++i) {
            pair.GetNext(x, y);
            single.GetNext(azimuth);
        }
    }
    std::vector<float> Saved() const
    {
        std::vector<float> x, y;
        pair.Save(x, y);
        return x;
    }
    void ExpectSaves(const std::vector<float>& x, const std::vector<float>& y) const
    {
        // Checks x against the single form as well, so the two forms cannot drift apart unnoticed.
        std::vector<float> savedX, savedY, savedSingle;
        pair.Save(savedX, savedY);
        single.Save(savedSingle);
        EXPECT_EQ(x, savedX);
        EXPECT_EQ(y, savedY);
        EXPECT_EQ(x, savedSingle);
    }
    void ExpectSaves(const std::vector<float>& x) const { ExpectSaves(x, Times10(x)); }

    PairSaver pair;
    SingleSaver single;
};

}  // namespace

// Each combination of basis and length is loaded once and then moved to every listed basis and
// back without reloading, so a loss in one move would show in the later ones too.
TEST(MotionSaver, LoadedMotionSavesBackUnchangedAtEveryBasisAndAfterEveryMove)
{
    for (const Basis& basis : kBases) {
        // One sample is a case of its own: it is not repeated, and a thinning step keeps index 0,
        // so it survives every basis. 3 and 37 are no multiples of the longer steps and leave a
        // short last group; 8 divides evenly by 2 and 4.
        for (const std::size_t count : {1u, 2u, 3u, 8u, 37u}) {
            SCOPED_TRACE(NameOf(basis) + ", " + std::to_string(count) + " samples");
            const std::vector<float> loaded = Counting(count);
            Recorders recorders(basis);
            recorders.Load(loaded);
            recorders.ExpectSaves(loaded);
            // A second copy only where the held samples lose some.
            const std::size_t kept = basis.losesSamples && count > 1 ? count : 0;
            // The expected count is that of the reference samples, not of the held ones: 37 loaded
            // at 4096 are held as 19.
            EXPECT_EQ(kept, recorders.pair.GetReferenceSampleCount());
            EXPECT_EQ(kept, recorders.single.GetReferenceSampleCount());

            // Loaded before a play at another basis, or played at one after it.
            for (const Basis& other : kBases) {
                SCOPED_TRACE("moved to " + NameOf(other) + " and back");
                recorders.SetRate(other);
                recorders.ExpectSaves(loaded);
                EXPECT_EQ(other.losesSamples && count > 1 ? count : 0, recorders.single.GetReferenceSampleCount());
                recorders.SetRate(basis);
                recorders.ExpectSaves(loaded);
            }
        }
    }
}

// An edit of a held sample shows in the reference samples it stands for;
// the value it holds written back, as an idle module does every block, edits
// nothing.
TEST(MotionSaver, AnEditChangesTheReferenceSamplesTheHeldSampleStandsFor)
{
    const struct {
        const char* name;
        Basis basis;
        std::size_t samples;
        // Index among the samples at the recorder's basis, where the cursor is put.
        std::size_t held;
        // Indices on the reference basis that must take the new value. At 4096 five loaded samples
        // are held as 0, 2, 4: held sample 1 stands for 2 and 3, held sample 2 for 4 alone. At
        // 1024 the second copy in a pair stands for none, as saving skips it.
        std::vector<std::size_t> changed;
    } cases[] = {
        {"the reference basis", kDefaultBasis, 3, 1, {1}},
        {"4096: the first of every two", {4096, 44100, true}, 5, 0, {0, 1}},
        {"4096: a middle sample", {4096, 44100, true}, 5, 1, {2, 3}},
        {"4096: the odd last sample", {4096, 44100, true}, 5, 2, {4}},
        {"8192: the last four cut short", {8192, 44100, true}, 7, 1, {4, 5, 6}},
        {"11025 Hz: four each", {2048, 11025, true}, 9, 1, {4, 5, 6, 7}},
        {"22050 Hz with 1024 blocks: either of a repeated pair", {1024, 22050, true}, 6, 3, {2, 3}},
        {"22050 Hz with 1024 blocks: the first of the pair", {1024, 22050, true}, 6, 2, {2, 3}},
        {"88200 Hz with 4096 blocks holds each one", {4096, 88200, true}, 4, 2, {2}},
        {"1024: the first of a pair is the one saved", {1024, 44100, false}, 3, 2, {1}},
        {"1024: the second of a pair is not saved", {1024, 44100, false}, 3, 3, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<float> loaded = Counting(c.samples);
        Recorders recorders(c.basis);
        recorders.Load(loaded);
        recorders.MoveTo(c.held);
        ASSERT_EQ(c.held, recorders.pair.GetCursor());

        // Writing back the values just read must leave the saved samples alone, even where one
        // held sample stands for several different ones.
        float x, y, azimuth;
        recorders.pair.GetCurrent(x, y);
        recorders.single.GetCurrent(azimuth);
        recorders.pair.SetCurrent(x, y);
        recorders.single.SetCurrent(azimuth);
        recorders.ExpectSaves(loaded);

        // Loaded x values are whole numbers and y values multiples of ten, so neither 500.5 nor
        // the later y of 7 can be mistaken for a loaded value.
        recorders.pair.SetCurrent(500.5f, -500.5f);
        recorders.single.SetCurrent(500.5f);
        std::vector<float> editedX = loaded;
        std::vector<float> editedY = Times10(loaded);
        for (std::size_t i : c.changed) {
            editedX[i] = 500.5f;
            editedY[i] = -500.5f;
        }
        recorders.ExpectSaves(editedX, editedY);
        recorders.pair.GetCurrent(x, y);
        EXPECT_EQ(500.5f, x) << "and plays back";

        // Only y changed: x keeps what it stands for.
        recorders.pair.SetCurrent(500.5f, 7.0f);
        for (std::size_t i : c.changed)
            editedY[i] = 7.0f;
        std::vector<float> savedX, savedY;
        recorders.pair.Save(savedX, savedY);
        EXPECT_EQ(editedX, savedX);
        EXPECT_EQ(editedY, savedY);

        // A round trip through the reference basis; the outputs are cleared before the next Save
        // because it appends.
        recorders.SetRate(kDefaultBasis);
        recorders.SetRate(c.basis);
        savedX.clear();
        savedY.clear();
        recorders.pair.Save(savedX, savedY);
        EXPECT_EQ(editedX, savedX) << "the edit survives a move";
        EXPECT_EQ(editedY, savedY) << "the edit survives a move";
    }
}

// The loaded part must come back as loaded, and the recorded part as it would without a load
// before it.
TEST(MotionSaver, SamplesRecordedAfterALoadAreSavedAfterIt)
{
    for (const Basis& basis : kBases) {
        SCOPED_TRACE(NameOf(basis));
        Recorders recorders(basis);
        recorders.Load(Counting(5));
        // What the new samples alone save as.
        Recorders alone(basis);
        // At 4096 the three new samples alone save as 100, 100, 101, 101, 102, 102, at 1024 as
        // 100, 102; the second recorder works that out instead of a table.
        for (float v : {100.0f, 101.0f, 102.0f}) {
            recorders.Add(v);
            alone.Add(v);
        }
        const std::vector<float> expected = Joined(Counting(5), alone.Saved());
        recorders.ExpectSaves(expected);
        for (const Basis& other : {Basis{4096, 44100, true}, Basis{1024, 44100, false}}) {
            recorders.SetRate(other);
            recorders.ExpectSaves(expected);
        }
    }
}

TEST(MotionSaver, CutsAndClearsTakeTheReferenceSamplesAlong)
{
    const struct {
        const char* name;
        Basis basis;
        std::size_t samples;
        // Also the number of held samples the cut leaves, since those before the cursor stay.
        std::size_t cursor;
        // Reference samples of the groups that survive. With 1024 at 22050 Hz six samples are held
        // as 0, 0, 2, 2, 4, 4; a cut at 3 splits the second pair, and 2 and 3 are both expected to
        // stay.
        std::vector<float> saved;
    } cases[] = {
        {"the reference basis", kDefaultBasis, 5, 3, {0, 1, 2}},
        {"4096: two held samples keep four", {4096, 44100, true}, 7, 2, {0, 1, 2, 3}},
        {"4096: three held samples keep six", {4096, 44100, true}, 7, 3, {0, 1, 2, 3, 4, 5}},
        {"a cut inside a repeated pair keeps what the pair stands for", {1024, 22050, true}, 6, 3, {0, 1, 2, 3}},
        {"a cut at the start leaves nothing", {4096, 44100, true}, 7, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Recorders recorders(c.basis);
        recorders.Load(Counting(c.samples));
        recorders.MoveTo(c.cursor);
        EXPECT_EQ(0, recorders.pair.ClearRemainingSamples());
        EXPECT_EQ(0u, recorders.pair.GetCursor());
        std::vector<float> x, y;
        recorders.pair.Save(x, y);
        EXPECT_EQ(c.saved, x);
        EXPECT_EQ(Times10(c.saved), y);

        Recorders alone(c.basis);
        recorders.Add(9.0f);
        alone.Add(9.0f);
        EXPECT_EQ(Joined(c.saved, alone.Saved()), recorders.Saved()) << "recording goes on after the cut";

        recorders.pair.Clear(false);
        recorders.single.Clear(false);
        EXPECT_EQ(0u, recorders.pair.GetReferenceSampleCount());
        EXPECT_EQ(0u, recorders.single.GetReferenceSampleCount());
        recorders.ExpectSaves({});
    }
}

// 48000 Hz gives a step of 1 and 1024 a repeat of 2, so three samples become six and thin back to
// three. The first SetRate names the basis already in use and changes nothing.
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

// Each value is tried at zero with the other valid, then both negative; a refused call must change
// neither the basis nor the samples.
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

// Braced lists pick the moving form of Load. The empty first vector then replaces the two samples
// with none, though the second holds two.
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
    // Starting at -1 shows that GetNext really writes the zeros of a new recorder.
    float x = -1, y = -1;
    saver.GetNext(x, y);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);

    saver.Add(0.9f, 0.9f);
    // The last pair is not set here, so the 0.3 and 0.25 below can only come from Clear with
    // restore.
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
    // The first step lands on sample 1, so 0.8 and 0.9 become the last pair.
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
    // Two steps from 0 put the cursor on sample 2, which holds 2 before it is overwritten.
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
    // Nine steps reach the last sample, 9. The move to 4096 keeps 0, 2, 4, 6, 8 and leaves the
    // cursor at 9.
    for (int i = 0; i < 9; ++i)
        saver.GetNext(x, y);
    saver.SetRate(4096, 44100);
    ASSERT_EQ(saver.GetSampleCount(), 5u);
    ASSERT_EQ(saver.GetCursor(), 9u);

    saver.SetCurrent(0.5f, 0.5f);
    EXPECT_EQ(saver.GetSampleCount(), 5u);
    saver.GetCurrent(x, y);
    EXPECT_EQ(x, 0.5f);

    // The cursor steps to 10, is beyond the size and wraps to sample 0.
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
    // Three steps put both cursors on sample 3, so the pair keeps 0, 1, 2 while the single form
    // keeps all ten.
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
    // Sets the last pair too, so Initialize has both the default and the last values to reset.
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
