// The master volume on its slider curve, read back from the engine both ways,
// and once heard in a rendered file.
#include "EngineTestSupport.h"

#include "engine/VolumeCurve.h"

#include "helpers/Utf8Text.h"

#include "AudioFixtures.h"

#include <algorithm>
#include <cmath>

namespace Sonvia::Testing {
namespace {

float EngineDecibels()
{
    // Starts at a value the tests never expect, so a read that leaves it alone cannot pass for
    // full volume.
    float decibels = 1.0f;
    EXPECT_EQ(0, SNV_GetMasterVolume(&decibels));
    return decibels;
}

TEST_F(EngineTest, TheSliderCurveMeetsTheEngineBothWays)
{
    Start();
    EventRecorder changes(engine->VolumeChange);
    // Between 1 and 50 the curve is a straight line in decibels, about 0.702 per step: 25 lies 25
    // steps below the top, hence -17.559. Slider 0 leaves that line and drops to -80, and values
    // outside 0 to 50 are clamped first.
    const std::pair<int, float> toEngine[] = {
        {1, -34.415f}, {5, -31.606f}, {10, -28.094f}, {25, -17.559f}, {40, -7.023f},
        {49, -0.702f}, {50, 0.0f},    {0, -80.0f},    {60, 0.0f},     {-3, -80.0f},
    };
    for (const auto& [slider, decibels] : toEngine) {
        engine->SetVolume(slider, false);
        EXPECT_NEAR(decibels, EngineDecibels(), 0.001f) << "slider " << slider;
        EXPECT_EQ(std::clamp(slider, 0, 50), engine->GetVolume()) << "slider " << slider;
    }
    // The way back rounds to the nearest step: -20 dB is 28.5 steps below 50, so 21.5 reads as 22.
    // Anything below the line's lower end, such as -40, reads as 0.
    const std::pair<float, int> toSlider[] = {{-20.0f, 22}, {-6.0f, 41}, {-40.0f, 0}, {-80.0f, 0}, {0.0f, 50}};
    for (const auto& [decibels, slider] : toSlider) {
        ASSERT_EQ(0, SNV_SetMasterVolume(decibels));
        EXPECT_EQ(slider, engine->GetVolume()) << decibels << " dB";
    }
    // Neither SetVolume with false nor a level set straight on the engine may raise the event.
    EXPECT_EQ(0, changes.Count());
    engine->SetVolume(30, true);
    EXPECT_EQ(1, changes.Count());
    int min = -1;
    int max = -1;
    engine->GetVolumeRange(&min, &max);
    EXPECT_EQ(0, min);
    EXPECT_EQ(50, max);
}

TEST(VolumeCurve, AnythingAboveFullScaleReadsAsTheTopOfTheSlider)
{
    EXPECT_EQ(50, Services::VolumeCurve::ToSlider(3.0f));
    // NaN compares false with everything, so it needs an answer of its own: silence, not full
    // volume.
    EXPECT_EQ(0, Services::VolumeCurve::ToSlider(NAN));
    EXPECT_EQ(0, Services::VolumeCurve::ToSlider(-1000.0f));
}

class RenderedVolume : public EngineTest {
protected:
    // The level of the song rendered at the slider value, away from its ends.
    // The file holds the song's frames only, however long the engine goes on.
    double RenderedLevel(const std::wstring& song, int slider)
    {
        // Made before the load, and anew for each call, so the count of 1 belongs to this song.
        EventRecorder next(engine->LoadNext);
        engine->SetVolume(slider, false);
        engine->LoadFile(song);
        EXPECT_TRUE(PumpUntil([&] { return next.Count() == 1; }));
        engine->Stop();
        const StereoSamples out = ReadStereo(OutputFile());
        EXPECT_EQ(88200u, out.left.size());
        double sum = 0.0;
        size_t count = 0;
        // Leaves out 22050 frames at each end, so 44100 of the 88200 are measured. Adding to n
        // rather than subtracting from the size keeps a short file from wrapping the unsigned
        // bound.
        for (size_t n = 22050; n + 22050 < out.left.size(); ++n, ++count)
            sum += out.left[n] * out.left[n] + out.right[n] * out.right[n];
        return count > 0 ? std::sqrt(sum / count) : 0.0;
    }
};

TEST_F(RenderedVolume, HalfTheSliderIsAboutAnEighthOfTheAmplitude)
{
    Start();
    RenderToFile();
    const std::wstring song = Helpers::FromUtf8(WriteWav("tone.wav", 2, 2.0));
    const double full = RenderedLevel(song, 50);
    const double half = RenderedLevel(song, 25);
    // A silent first render would make the ratio below meaningless, so the test stops here. The
    // expected 0.1325 is 10^(-17.559 / 20).
    ASSERT_GT(full, 0.01);
    EXPECT_NEAR(0.1325, half / full, 0.002);
}

}  // namespace
}  // namespace Sonvia::Testing
