// The room renders the positions its parameters hold, from the first block
// and as they change, whether or not "SourceUpdate" was sent: a click's
// direct path, heard at the end of the compiled-in graph, against the delay
// and gain that the room's formulas give for the stored positions.
#include "ConfiguredGraph.h"
#include "GraphIds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

namespace {

constexpr int kBlock = 2048;
constexpr double kRate = 44100.0;
constexpr double kSpeedOfSound = 343.0;
// Interaural time difference of a path at 90 degrees to both ears.
constexpr long kSideOnItd = 11;

struct Position {
    float x, y, z;
};

Position Stored(ConfiguredGraph& g, int item)
{
    return {g.Value(room::kPosX, item), g.Value(room::kPosY, item), g.Value(room::kPosZ, item)};
}

// Metres between the listener and source 0 in the stored room.
double Range(ConfiguredGraph& g)
{
    const Position size = Stored(g, 0);
    const Position listener = Stored(g, 1);
    const Position source = Stored(g, 2);
    const double dx = (source.x - listener.x) * size.x;
    const double dy = (source.y - listener.y) * size.y;
    const double dz = (source.z - listener.z) * size.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Direct path only: the reflections go silent.
void SilenceTheWalls(ConfiguredGraph& g)
{
    for (int k = 1; k <= 6; ++k)
        ASSERT_EQ(0, g.SetAndWait(room::kReflecCoeff, -1000.0f, k));
}

// Ears straight across (at 270 and 90 degrees), facing along y.
void EarsAcross(ConfiguredGraph& g)
{
    ASSERT_EQ(0, g.SetAndWait(room::kEarPos, 90.0f));
    ASSERT_EQ(0, g.SetAndWait(tracker::kAzimuth, 0.0f));
}

// Queued like any host's change, never followed by "SourceUpdate".
void Move(ConfiguredGraph& g, int item, Position to)
{
    g.Set(room::kPosX, to.x, item);
    g.Set(room::kPosY, to.y, item);
    g.Set(room::kPosZ, to.z, item);
    ASSERT_TRUE(g.Settle());
}

long Onset(const std::vector<float>& samples, long from)
{
    for (long n = from; n < static_cast<long>(samples.size()); ++n) {
        if (samples[static_cast<size_t>(n)] != 0.0f)
            return n;
    }
    return -1;
}

// The click's response summed over one block: the low-pass part of the
// head-shadow crossfade has unit gain at DC, so this is 0.75 / range.
double Sum(const std::vector<float>& samples, long from)
{
    if (from < 0 || from + kBlock > static_cast<long>(samples.size()))
        return 0.0;
    return std::accumulate(samples.begin() + from, samples.begin() + from + kBlock, 0.0);
}

TEST(PositionItemsRender, TheConfiguredPositionsRenderWithoutAnyPlacement)
{
    constexpr long kClick = 2 * kBlock + 300;
    ConfiguredGraph g;
    ASSERT_EQ(0, g.loadResult);
    SilenceTheWalls(g);
    EXPECT_EQ(0.6f, g.Value(room::kPosZ, 1)) << "the listener's configured height";
    const double range = Range(g);
    g.Source(1, 0, kClick);
    ASSERT_TRUE(g.Play());
    ASSERT_TRUE(g.Render(5));
    g.Stop();
    // Both ears together carry twice the path's gain, whatever their angles.
    const double heard = Sum(g.Output(0), kClick) + Sum(g.Output(1), kClick);
    EXPECT_NEAR(1.5 / range, heard, 1e-4) << "range " << range;
}

TEST(PositionItemsRender, PositionsSetWithoutSourceUpdateRenderFromTheFirstBlockAndAsTheyChange)
{
    constexpr long kPeriod = 4 * kBlock;
    constexpr long kFirstClick = kBlock + 300;
    ConfiguredGraph g;
    ASSERT_EQ(0, g.loadResult);
    SilenceTheWalls(g);
    EarsAcross(g);
    // Straight ahead of the listener (so 90 degrees from both ears), below
    // it, 2.3 m away.
    Move(g, 1, {0.5f, 0.5f, 0.6f});
    Move(g, 2, {0.5f, 0.75f, 0.45f});
    g.Source(1, 0, kFirstClick, kPeriod);
    ASSERT_TRUE(g.Play());
    ASSERT_TRUE(g.Render(3));

    struct Heard {
        const char* when;
        long click;
        double range;
    };
    std::vector<Heard> expected = {{"before the first block", kFirstClick, Range(g)}};
    // While playing: a little further. The delay slides there by a few
    // samples per block, so the click after next is the one to measure.
    Move(g, 2, {0.5f, 0.78f, 0.45f});
    expected.push_back({"while playing", kFirstClick + 2 * kPeriod, Range(g)});
    ASSERT_TRUE(g.Render(9));
    g.Stop();

    for (const Heard& h : expected) {
        SCOPED_TRACE(h.when);
        const long arrival = h.click + static_cast<long>(kRate * h.range / kSpeedOfSound) + kSideOnItd;
        for (int ear : {0, 1}) {
            SCOPED_TRACE(ear);
            const std::vector<float> output = g.Output(ear);
            EXPECT_EQ(arrival, Onset(output, h.click));
            EXPECT_NEAR(0.75 / h.range, Sum(output, h.click), 1e-4) << "range " << h.range;
        }
    }
}

}  // namespace
