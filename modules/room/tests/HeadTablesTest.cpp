/*
 * Pins the model's two angle tables, the delay in samples and the shadow gain, at chosen angles,
 * and the rounding rule for exact halves.
 */
#include <gtest/gtest.h>

#include "CShoeBoxModel.h"
#include "LogCapture.h"
#include "RoundHalfDown.h"

using namespace sonvia::room;

TEST(RoomHeadTables, TimeDifferenceRisesFromZeroTo29SamplesAt44100Hz)
{
    CShoeBoxModel model(2);
    // The numbers fit a head radius of 0.0875 m at 343 m/s, or 11.25 samples: 11.25 * (1 - cos
    // angle) up to 90 degrees, then 11.25 * (1 + radians past 90), rounded. 17 degrees gives 0.49
    // and 18 gives 0.55, hence the step between them.
    const struct {
        int angle;
        int samples;
    } cases[] = {{0, 0}, {17, 0}, {18, 1}, {30, 2}, {45, 3}, {60, 6}, {90, 11}, {120, 17}, {150, 23}, {180, 29}};
    for (const auto& c : cases)
        EXPECT_EQ(model.LookupItd(c.angle), c.samples) << "angle " << c.angle;

    for (int angle = 1; angle <= 180; ++angle)
        EXPECT_GE(model.LookupItd(angle), model.LookupItd(angle - 1)) << "angle " << angle;
}

TEST(RoomHeadTables, ShadowScaleFallsFromTwoToItsMinimumAt150Degrees)
{
    CShoeBoxModel model(2);
    // These fit 1.05 + 0.95 * cos(angle * 180 / 150), which turns upwards again past 150 degrees.
    const struct {
        int angle;
        float scale;
    } cases[] = {{0, 2.0f}, {90, 0.756434f}, {150, 0.1f}, {180, 0.281434f}};
    for (const auto& c : cases)
        EXPECT_NEAR(model.LookupScale(c.angle), c.scale, 1e-6) << "angle " << c.angle;
}

TEST(RoomHeadTables, AnglesOutside0To180AreReportedAndNeutral)
{
    LogCapture capture;
    CShoeBoxModel model(2, capture.Make(kLogInfo));

    // Neutral means no delay and a gain of 1.
    EXPECT_EQ(model.LookupItd(181), 0);
    EXPECT_FLOAT_EQ(model.LookupScale(-1), 1.0f);

    EXPECT_TRUE(capture.Contains(kLogError, L"invalid angle in call to LookupItd, 181"));
    EXPECT_TRUE(capture.Contains(kLogError, L"An invalid angle was used in call to LookupScale, -1"));
}

TEST(RoomHeadTables, TablesStayAt44100HzWhateverTheRenderingRate)
{
    CShoeBoxModel model(2);
    model.AddSource();
    model.Initialize(1, 2, 2048, 48000);
    // A table made for 48000 Hz would give 31 and 12 here.
    EXPECT_EQ(model.LookupItd(180), 29);
    EXPECT_EQ(model.LookupItd(90), 11);
}

TEST(RoomHeadTables, ExactHalvesRoundDown)
{
    // std::lround would take 45.5 to 46 and 0.5 to 1.
    const struct {
        double value;
        int rounded;
    } cases[] = {{45.5, 45}, {45.51, 46}, {45.49, 45}, {0.5, 0}, {179.9, 180}, {2.0, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(RoundHalfDown(c.value), c.rounded) << c.value;
}
