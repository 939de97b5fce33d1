// A click one metre to the listener's right reaches the right ear first: the
// whole graph driven through the flat API, rendered to a WAV file.
#include "AudioFixtures.h"
#include "CallbackLog.h"
#include "PlayableGraph.h"

#include <cmath>

namespace {

// First sample whose magnitude reaches a tenth of the channel's peak.
long Onset(const std::vector<float>& samples)
{
    float peak = 0.0f;
    for (float s : samples)
        peak = std::max(peak, std::fabs(s));
    for (size_t n = 0; n < samples.size(); ++n) {
        if (peak > 0.0f && std::fabs(samples[n]) >= 0.1f * peak)
            return static_cast<long>(n);
    }
    return -1;
}

TEST(EarGeometry, AClickOneMetreToTheRightReachesTheRightEar29SamplesEarlier)
{
    REQUIRE_REAL_GRAPH();
    ApiEngine api;
    ASSERT_EQ(0, api.initializeResult) << Narrow(SNV_GetLastError());
    ASSERT_TRUE(ApiEngine::SelectOutputDevice(L"Null"));
    api.RenderToFile();

    const std::string click = api.folders.Root() + "/click.wav";
    ASSERT_TRUE(WriteAudioFile(click, AudioFormat::Wav, 1, 44100, 44100,
                               [](long frame, int) { return frame == 4410 ? 1.0f : 0.0f; }));
    SNV_AudioFileChannels record{};
    ASSERT_EQ(0, SNV_LoadPrimaryAudioFile(Wide(click).c_str(), &record)) << Narrow(SNV_GetLastError());

    // Room 5.64 m wide: the listener in the middle facing ahead, the click 1 m
    // to the right at the same depth.
    ASSERT_EQ(0, SNV_RotateListener(0.0f, true));
    SNV_TranslateListener(0.5f, 0.5f, true);
    const float right = 0.5f + 1.0f / 5.64f;
    ASSERT_EQ(0, SNV_TranslateSource(&record, 0, right, 0.5f, true));
    float x = 0.0f;
    float y = 0.0f;
    ASSERT_TRUE(WaitFor([&] { return SNV_GetSourceTranslation(&record, 0, &x, &y) == 0 && x == right; }));

    CallbackLog end;
    ASSERT_EQ(0, SNV_RegisterLoadFileCallback(CallbackLog::Record, &end));
    ASSERT_EQ(0, SNV_Play());
    ASSERT_TRUE(end.WaitForCalls(1));
    ASSERT_EQ(0, SNV_Stop());
    SNV_RemoveLoadFileCallback(CallbackLog::Record);

    const StereoSamples output = ReadStereo(api.OutputFile());
    ASSERT_EQ(44100, output.rate);
    const long left = Onset(output.left);
    const long rightEar = Onset(output.right);
    ASSERT_GE(left, 0);
    ASSERT_GE(rightEar, 0);
    EXPECT_EQ(29, left - rightEar) << "left " << left << ", right " << rightEar;
}

}  // namespace
