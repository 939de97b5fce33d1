/*
 * Checks the shoe-box room model from geometry to rendered samples. The usual order is to add
 * sources, then call Initialize, which derives a delay and two gains for each path and ear, and
 * then ProcessSource, which adds one source's block to the left and right buffers. Some tests skip
 * that order and call single calculation steps on a hand-filled SPosition and SOutputChannel.
 * Positions are fractions of the room's size, ranges are metres and delays are samples. Other
 * tests cover refused ids, reuse of removed ones, log output and a new run after Uninitialize.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "CShoeBoxModel.h"
#include "LogCapture.h"

using namespace sonvia::room;

namespace {

constexpr int kBlock = 2048;

// Left and right ear of a path, or of its image source index (-1 the direct path).
const SOutputChannel& Ear(const CShoeBoxModel& model, int id, int image, int ear)
{
    // The source, and the image if one is asked for, must exist, since the pointer found is used
    // directly.
    const CSource* path = image < 0 ? model.FindSource(id) : model.FindImageSource(id, image);
    return path->outputs[static_cast<std::size_t>(ear)];
}

// The sources are added but Initialize is left to each test, so that a test can choose its rate or
// move a source first.
struct DefaultRoom : ::testing::Test {
    explicit DefaultRoom(int sources = 1)
    {
        for (int i = 0; i < sources; ++i)
            model.AddSource();
    }

    CShoeBoxModel model{2};
};

}  // namespace

// Default source 0 (0.3, 0.25, 0.67), listener (0.5, 0.5, 0.67), room
// 5.64 x 8.84 x 4.0 m, ears at 270 and 90, all coefficients 1.0, 44100 Hz.
TEST_F(DefaultRoom, DefaultSourceZeroGivesTheDerivedDelaysOfAllSevenPaths)
{
    model.Initialize(1, 2, kBlock, 44100);

    // The offsets are 0.2 x 5.64 = 1.128 m and 0.25 x 8.84 = 2.21 m, and the root of the sum of
    // their squares is 2.4812 m.
    EXPECT_NEAR(model.FindSource(0)->position.range, 2.4812f, 1e-4f);

    // Each delay is the travel time plus a part that depends on the ear's angle. For the direct
    // path 44100 x 2.4812 / 343 gives 319 samples, plus 6 on the left and 17 on the right. Only
    // the image behind wall x=1 lies to the listener's right, so only there is the left ear the
    // later one.
    const struct {
        const char* path;
        int image;
        int left;
        int right;
    } paths[] = {
        {"direct", -1, 325, 336}, {"floor", 0, 768, 772},  {"ceiling", 1, 473, 480}, {"wall x=0", 2, 646, 669},
        {"wall x=1", 3, 940, 916}, {"wall y=0", 4, 873, 877}, {"wall y=1", 5, 1438, 1440},
    };
    for (const auto& p : paths) {
        SCOPED_TRACE(p.path);
        EXPECT_EQ(Ear(model, 0, p.image, 0).delay, p.left);
        EXPECT_EQ(Ear(model, 0, p.image, 1).delay, p.right);
        // Initialize primes every line at its path's delay.
        EXPECT_EQ(Ear(model, 0, p.image, 0).cursor.GetDelay(), static_cast<unsigned>(p.left));
        EXPECT_EQ(Ear(model, 0, p.image, 1).cursor.GetDelay(), static_cast<unsigned>(p.right));
    }

    const SOutputChannel& left = Ear(model, 0, -1, 0);
    const SOutputChannel& right = Ear(model, 0, -1, 1);
    EXPECT_EQ(left.angle, 63);
    EXPECT_EQ(right.angle, 117);
    // The dry and the low-passed gain of an ear add up to 0.75 / range: 0.3888 - 0.0865 and 0.0961
    // + 0.2061 both give about 0.302, so the angle changes only how the two are shared out.
    EXPECT_NEAR(left.scale, 0.3888f, 5e-5f);
    EXPECT_NEAR(left.scale_1, -0.0865f, 5e-5f);
    EXPECT_NEAR(right.scale, 0.0961f, 5e-5f);
    EXPECT_NEAR(right.scale_1, 0.2061f, 5e-5f);
}

TEST_F(DefaultRoom, DistanceDelaysFollowTheRenderingRate)
{
    model.Initialize(1, 2, kBlock, 48000);
    // 48000 Hz x 2.4812 m / 343 m/s = 347 samples, plus the 44100 Hz table's 6 and 17.
    EXPECT_EQ(Ear(model, 0, -1, 0).delay, 353);
    EXPECT_EQ(Ear(model, 0, -1, 1).delay, 364);
}

// Both ears lie on one line, and an angle measured from that line is the same for a place in front
// and its mirror image behind. Sources 0 and 2 must therefore agree in delay and gains as well.
TEST(ShoeBoxModel, FrontAndBackAreNotTold)
{
    CShoeBoxModel model(2);
    for (int i = 0; i < 3; ++i)
        model.AddSource();
    model.Initialize(3, 2, kBlock, 44100);
    for (int ear = 0; ear < 2; ++ear) {
        const SOutputChannel& front = Ear(model, 0, -1, ear);
        const SOutputChannel& back = Ear(model, 2, -1, ear);
        EXPECT_EQ(back.angle, front.angle);
        EXPECT_EQ(back.delay, front.delay);
        EXPECT_FLOAT_EQ(back.scale, front.scale);
        EXPECT_FLOAT_EQ(back.scale_1, front.scale_1);
    }
}

// At range 0 there is no direction to derive, so fixed values must come out instead of a division
// by zero. The delay of 11 samples is the ear's part alone, as the distance adds nothing.
TEST_F(DefaultRoom, SourceAtTheListenerIsHeardAt90DegreesWithDoubleGain)
{
    model.SetSourcePosition(0, 0.5f, 0.5f, 0.67f);
    model.Initialize(1, 2, kBlock, 44100);
    const CSource* source = model.FindSource(0);
    EXPECT_EQ(source->position.range, 0.0f);
    EXPECT_EQ(source->position.azimuth, 180.0f);
    EXPECT_FLOAT_EQ(source->position.gain, 2.0f);
    for (int ear = 0; ear < 2; ++ear) {
        EXPECT_EQ(Ear(model, 0, -1, ear).angle, 90);
        EXPECT_EQ(Ear(model, 0, -1, ear).delay, 11);
    }
}

// Below one metre the gain is 2 - range, from there on 1 / range, and both give 1 at one metre. A
// negative range counts as 0, so -1 gives 2 and not 3.
TEST(ShoeBoxModel, DistanceGainIsContinuousAtOneMetre)
{
    CShoeBoxModel model(2);
    const struct {
        float range;
        float gain;
    } cases[] = {{-1.0f, 2.0f}, {0.0f, 2.0f}, {0.5f, 1.5f}, {1.0f, 1.0f}, {1.0001f, 1.0f / 1.0001f}, {4.0f, 0.25f}};
    for (const auto& c : cases) {
        SPosition position;
        position.range = c.range;
        SOutputChannel channel;
        // The scale factor also depends on the ear's angle, so the hand-made channel needs a valid
        // one.
        channel.angle = 90;
        model.CalculateScaleFactor(&position, 0, &channel);
        EXPECT_FLOAT_EQ(position.gain, c.gain) << "range " << c.range;
    }
}

// A wall at 0 turns a coordinate c into -c and a wall at 1 turns it into 2 - c, so x = 0.3 becomes
// -0.3 or 1.7. The other two coordinates stay as they are.
TEST(ShoeBoxModel, ImageSourcesMirrorTheSourceInEachWall)
{
    CShoeBoxModel model(2);
    model.AddSource();
    model.SetSourcePosition(0, 0.3f, 0.4f, 0.0f);
    model.UpdateReflections(0);
    const struct {
        int image;
        float x, y, z;
    } images[] = {{0, 0.3f, 0.4f, 0.0f},  {1, 0.3f, 0.4f, 2.0f},  {2, -0.3f, 0.4f, 0.0f},
                  {3, 1.7f, 0.4f, 0.0f},  {4, 0.3f, -0.4f, 0.0f}, {5, 0.3f, 1.6f, 0.0f}};
    for (const auto& expected : images) {
        const SPosition& p = model.FindImageSource(0, expected.image)->position;
        EXPECT_FLOAT_EQ(p.x, expected.x) << "image " << expected.image;
        EXPECT_FLOAT_EQ(p.y, expected.y) << "image " << expected.image;
        EXPECT_FLOAT_EQ(p.z, expected.z) << "image " << expected.image;
        EXPECT_TRUE(p.updated);
    }
}

// The left ear is at rotation - offset and the right ear at rotation + offset, wrapped into 0 to
// 359. For 350 and 72 the right ear is at 422 - 360 = 62. Fractions are cut off, not rounded:
// -72.5 wraps to 287.5 and becomes 287.
TEST(ShoeBoxModel, ListenerRotationTurnsBothEars)
{
    CShoeBoxModel model(2);
    const struct {
        float rotation, offset;
        int left, right;
    } cases[] = {{350, 72, 278, 62}, {0, 72, 288, 72}, {10, 10, 0, 20}, {0, 90, 270, 90}, {0, 72.5f, 287, 72}};
    for (const auto& c : cases) {
        model.SetListenerRotation(c.rotation, c.offset);
        EXPECT_EQ(model.leftEarAngle, c.left) << c.rotation << "/" << c.offset;
        EXPECT_EQ(model.rightEarAngle, c.right) << c.rotation << "/" << c.offset;
    }
}

TEST(ShoeBoxModel, ReflectionCoefficientsAreSetInDecibels)
{
    LogCapture capture;
    CShoeBoxModel model(2, capture.Make(kLogInfo));
    model.SetReflectionCoeff(6, -8.0f);
    // -8 dB is 10^(-8/20), about 0.398.
    EXPECT_NEAR(model.GetReflectionCoeff(6), 0.398f, 5e-4f);

    // Index 6 is the last valid one; 7 must be logged and must leave the other coefficients alone.
    model.SetReflectionCoeff(7, -8.0f);
    EXPECT_TRUE(capture.Contains(kLogError, L"Cannot set reflection coeff, invalid reflection index, 7"));
    for (int k = 0; k < 6; ++k)
        EXPECT_FLOAT_EQ(model.GetReflectionCoeff(k), 1.0f);
}

TEST(ShoeBoxModel, DisabledModelRoutesEvenSourcesLeftAndOddRight)
{
    CShoeBoxModel model(2);
    for (int i = 0; i < 3; ++i)
        model.AddSource();
    model.Initialize(3, 2, kBlock, 44100);
    model.enabled = false;

    std::vector<float> left(kBlock, 0.0f), right(kBlock, 0.0f);
    // With powers of two each mix of sources has its own sum, so 5 on the left can only be sources
    // 0 and 2. Since the whole block must hold that value from its first sample, no delay or
    // distance gain is applied either.
    const float levels[] = {1.0f, 2.0f, 4.0f};
    for (int id = 0; id < 3; ++id) {
        std::vector<float> in(kBlock, levels[id]);
        ASSERT_EQ(model.ProcessSource(id, in.data(), left.data(), right.data()), 0);
    }
    EXPECT_TRUE(std::all_of(left.begin(), left.end(), [](float v) { return v == 5.0f; }));
    EXPECT_TRUE(std::all_of(right.begin(), right.end(), [](float v) { return v == 2.0f; }));
}

TEST(ShoeBoxModel, UnknownSourceIdsAreRefusedAndRenderNothing)
{
    LogCapture capture;
    CShoeBoxModel model(2, capture.Make(kLogInfo));
    for (int i = 0; i < 4; ++i)
        model.AddSource();
    model.Initialize(4, 2, kBlock, 44100);

    EXPECT_EQ(model.RemoveSource(5), 1);
    EXPECT_TRUE(capture.Contains(kLogError, L"Invalid index in call to remove source, index = 5"));

    std::vector<float> in(kBlock, 1.0f), left(kBlock, 0.0f), right(kBlock, 0.0f);
    // One id lies past the end and one is negative; both must return 1 and leave the buffers
    // untouched.
    for (int id : {5, -1}) {
        EXPECT_EQ(model.ProcessSource(id, in.data(), left.data(), right.data()), 1);
        EXPECT_TRUE(std::all_of(left.begin(), left.end(), [](float v) { return v == 0.0f; }));
        EXPECT_TRUE(std::all_of(right.begin(), right.end(), [](float v) { return v == 0.0f; }));
    }
    EXPECT_TRUE(capture.Contains(kLogError, L"In invalid source index was used in call to ProcessSource, index = 5"));

    // The -7 shows that a failed read leaves the caller's variable unchanged.
    float x = -7.0f, y = -7.0f, z = -7.0f;
    EXPECT_EQ(model.SetSourcePosition(5, 0.1f, 0.1f, 0.1f), 1);
    EXPECT_EQ(model.GetSourcePosition(5, x, y, z), 1);
    EXPECT_EQ(x, -7.0f);
    EXPECT_EQ(model.SetSourceGain(5, 0.5f), 1);
    EXPECT_EQ(model.GetSourceGain(5), 0.0f);
    EXPECT_EQ(model.GetSourceCount(), 4);
}

// A source removed below the rendered count leaves a gap: it is skipped, and
// the next source added fills the gap with its delays already primed.
TEST(ShoeBoxModel, RemovedIdsAreSkippedAndReusedLowestFirst)
{
    CShoeBoxModel model(2);
    for (int i = 0; i < 4; ++i)
        model.AddSource();
    ASSERT_EQ(model.RemoveSource(1), 0);
    model.Initialize(4, 2, kBlock, 44100);
    // Initialize has just run with id 1 missing, and the gap must not spoil the global gain.
    EXPECT_TRUE(std::isfinite(model.GetGlobalGain()));

    std::vector<float> in(kBlock, 0.5f), left(kBlock, 0.0f), right(kBlock, 0.0f);
    EXPECT_EQ(model.ProcessSource(1, in.data(), left.data(), right.data()), 1);
    for (int id : {0, 2, 3})
        EXPECT_EQ(model.ProcessSource(id, in.data(), left.data(), right.data()), 0);

    int added = -1;
    EXPECT_EQ(model.AddSource(&added), 0);
    EXPECT_EQ(added, 1);
    // An image source carries the id of the source it mirrors. Images run from 0 to 5, so 6 finds
    // nothing.
    EXPECT_EQ(model.FindImageSource(1, 5)->id, 1);
    EXPECT_EQ(model.FindImageSource(1, 6), nullptr);
    for (int ear = 0; ear < 2; ++ear) {
        const SOutputChannel& channel = Ear(model, 1, -1, ear);
        EXPECT_GT(channel.delay, 0);
        // The cursor already stands at the target before any block is rendered, so the new source
        // does not slide in from delay 0.
        EXPECT_EQ(channel.cursor.GetDelay(), static_cast<unsigned>(channel.delay));
    }
    EXPECT_EQ(model.ProcessSource(1, in.data(), left.data(), right.data()), 0);

    // Sources beyond the rendered count are held but not rendered.
    model.AddSource(&added);
    EXPECT_EQ(added, 4);
    EXPECT_EQ(model.ProcessSource(4, in.data(), left.data(), right.data()), 1);
}

TEST(ShoeBoxModel, ObservationCosineJustPastOneStillGivesAValidAngle)
{
    LogCapture capture;
    CShoeBoxModel model(2, capture.Make(kLogInfo));
    SPosition p;
    p.x = 0.5f + 1.0f / 5.64f;  // about 1 m to the listener's right
    p.y = 0.5f;
    p.z = 0.67f;
    model.CalculatePolarCoordinates(&p);
    // One metre over a range of 0.9999 m would be a cosine of about 1.0001, for which acos gives
    // NaN. The angles must still come out as exactly 0 and 180.
    p.range *= 0.9999f;  // as if rounding had shortened it

    SOutputChannel right, left;
    model.CalculateObservationAngle(&p, &right, 90);
    model.CalculateObservationAngle(&p, &left, 270);
    EXPECT_EQ(right.angle, 0);
    EXPECT_EQ(left.angle, 180);
    // The angle of 180 is the end of the valid range, and the steps that use it must accept it
    // without logging an error.
    model.CalculateDelay(&p, &left);
    model.CalculateScaleFactor(&p, 0, &left);
    EXPECT_EQ(capture.CountAtLevel(kLogError), 0);
}

// Source 0 exists before the setting is changed and source 1 is added after it. Both must have it,
// and so must their image sources.
TEST(ShoeBoxModel, LimitSettingAppliesToSourcesAddedLater)
{
    CShoeBoxModel model(2);
    model.AddSource();
    model.LimitMaxResample(false);
    model.AddSource();
    for (int id = 0; id < 2; ++id) {
        EXPECT_FALSE(model.FindSource(id)->limitMaxResample);
        EXPECT_FALSE(model.FindImageSource(id, 3)->limitMaxResample);
    }
}

TEST_F(DefaultRoom, UninitializeSilencesEveryLineAndAllowsANewRun)
{
    model.Initialize(1, 2, kBlock, 44100);
    std::vector<float> in(kBlock, 1.0f), left(kBlock, 0.0f), right(kBlock, 0.0f);
    model.ProcessSource(0, in.data(), left.data(), right.data());

    model.Uninitialize();
    EXPECT_EQ(model.GetNumSources(), 0);
    EXPECT_EQ(model.GetBlockSize(), 0);
    // Starts at -1 to take in the direct path as well as the six images.
    for (int image = -1; image < 6; ++image)
        EXPECT_EQ(Ear(model, 0, image, 1).cursor.GetDelay(), 0u);
    // The delay lines are looked up by source, not by path, and both the dry and the shadowed one
    // must be cleared, or a new run would begin with old sound.
    for (const CDelayLine* line : {&model.FindLines(0)->Dry(), &model.FindLines(0)->Shadowed()}) {
        EXPECT_EQ(line->WriteIndex(), 0u);
        EXPECT_TRUE(std::all_of(line->Data(), line->Data() + CDelayLine::kLength, [](float v) { return v == 0.0f; }));
    }
    // Refused because no source counts as rendered after Uninitialize.
    EXPECT_EQ(model.ProcessSource(0, in.data(), left.data(), right.data()), 1);

    // The source itself has survived, so a second Initialize without AddSource primes it at 325
    // again.
    model.Initialize(1, 2, kBlock, 44100);
    EXPECT_EQ(Ear(model, 0, -1, 0).cursor.GetDelay(), 325u);
}

TEST(ShoeBoxModel, PerBlockTraceOnlyWhenTheThresholdLetsItThrough)
{
    LogCapture quiet;
    LogCapture tracing;
    CShoeBoxModel quietModel(2, quiet.Make(kLogInfo));
    CShoeBoxModel tracingModel(2, tracing.Make(kLogTrace));
    for (CShoeBoxModel* m : {&quietModel, &tracingModel}) {
        m->AddSource();
        m->Initialize(1, 2, kBlock, 44100);
        std::vector<float> in(kBlock, 1.0f), left(kBlock, 0.0f), right(kBlock, 0.0f);
        m->ProcessSource(0, in.data(), left.data(), right.data());
    }
    EXPECT_TRUE(quiet.lines.empty());
    EXPECT_TRUE(tracing.Contains(kLogTrace, L"Added source 0 to the room model."));
    EXPECT_TRUE(tracing.Contains(kLogTrace, L"Delay Angle 180: 29"));
    EXPECT_TRUE(tracing.Contains(kLogTrace, L"Scale Angle 150: 0.100000"));
    EXPECT_TRUE(tracing.Contains(kLogTrace, L"Intializing source 0, output 1 with delay 336"));
    EXPECT_TRUE(tracing.Contains(kLogTrace, L"default position 5,6: x=0.500000 y=0.250000 z=0.670000, "
                                            L"azi=0.000000 range=2.210000\n"));
    // Counts the lines that begin with this text; adding, initializing and rendering one block
    // must together log it once.
    int globalGainLines = 0;
    for (const auto& line : tracing.lines)
        globalGainLines += line.text.rfind(L"Global gain = ", 0) == 0 ? 1 : 0;
    EXPECT_EQ(globalGainLines, 1);
}

// A click 1 m to the listener's right at ear height, reflections off: the
// right ear hears it 29 samples before the left.
TEST(ShoeBoxModelAcceptance, ClickOnTheRightReachesTheRightEar29SamplesEarly)
{
    CShoeBoxModel model(2);
    model.AddSource();
    // Coefficient 0 belongs to the direct path and stays at 1. For the walls -1000 dB is a factor
    // of 10^-50, too small for a float, so they fall silent.
    for (unsigned k = 1; k < CShoeBoxModel::kPathCount; ++k)
        model.SetReflectionCoeff(k, -1000.0f);
    model.SetSourcePosition(0, 0.5f + 1.0f / 5.64f, 0.5f, 0.67f);
    model.Initialize(1, 2, kBlock, 44100);
    // Puts the ears at 270 and 90, where the defaults already have them, so the primed delays do
    // not start to slide.
    model.SetListenerRotation(0.0f, 90.0f);

    std::vector<float> in(kBlock, 0.0f), left(kBlock, 0.0f), right(kBlock, 0.0f);
    in[100] = 1.0f;
    ASSERT_EQ(model.ProcessSource(0, in.data(), left.data(), right.data()), 0);

    // Compares magnitudes, because a gain can be negative and the strongest sample may lie below
    // zero.
    auto peak = [](const std::vector<float>& ear) {
        return static_cast<int>(std::max_element(ear.begin(), ear.end(),
                                                 [](float a, float b) { return std::fabs(a) < std::fabs(b); }) -
                                ear.begin());
    };
    const int rightPeak = peak(right);
    const int leftPeak = peak(left);
    // One metre takes 44100 / 343 = 128.57 samples, cut to 128, and the ear facing the source adds
    // nothing. The left ear, at 180 degrees, adds 29 and peaks at 257.
    EXPECT_EQ(rightPeak, 100 + 128);
    EXPECT_EQ(leftPeak - rightPeak, 29);
}
