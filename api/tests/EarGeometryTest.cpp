// A click one metre to the listener's right reaches the right ear first: the
// whole real graph driven through the flat API, rendered to a WAV file.
#include "AudioFixtures.h"
#include "CallbackLog.h"
#include "PlayableGraph.h"

#include <cmath>
#include <ostream>

namespace {

constexpr int kPosZ = 203;
constexpr int kSourceUpdate = 204;
constexpr int kEarPos = 207;

// First sample of a channel that is not silent.
long Onset(const std::vector<float>& samples)
{
    for (size_t n = 0; n < samples.size(); ++n) {
        if (samples[n] != 0.0f)
            return static_cast<long>(n);
    }
    return -1;
}

struct EarCase {
    const char* name;
    bool earsAcross;  // ears at 90 degrees and the click at their height
    long lead;        // samples by which the right ear hears it first
};

void PrintTo(const EarCase& earCase, std::ostream* out)
{
    *out << earCase.name;
}

class EarGeometry : public ::testing::TestWithParam<EarCase> {};

TEST_P(EarGeometry, AClickOneMetreToTheRightReachesTheRightEarFirst)
{
    REQUIRE_REAL_GRAPH();
    CallbackLog end;  // outlives the engine and any late callback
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
    if (GetParam().earsAcross) {
        // Nothing in the flat API sets the ears or the heights.
        api.Editor().SetParameterValueAndWait(kEarPos, 90.0f, 0, false);
        api.Editor().SetParameterValueAndWait(kPosZ, api.Value(kPosZ, 2), 1, false);
        api.Editor().SetParameterValueAndWait(kSourceUpdate, 1.0f, 1, true);
    }
    // The room renders what its position items hold when playing starts:
    // both coordinates of the queued placement must have arrived.
    float x = 0.0f;
    float y = 0.0f;
    ASSERT_TRUE(WaitFor([&] { return SNV_GetSourceTranslation(&record, 0, &x, &y) == 0 && x == right && y == 0.5f; }));

    ASSERT_EQ(0, SNV_RegisterLoadFileCallback(CallbackLog::Record, &end));
    ASSERT_EQ(0, SNV_Play());
    ASSERT_TRUE(end.WaitForCalls(1));
    ASSERT_EQ(0, SNV_Stop());
    SNV_RemoveLoadFileCallback(CallbackLog::Record);

    const StereoSamples output = ReadStereo(api.OutputFile());
    ASSERT_EQ(44100, output.rate);
    const long leftEar = Onset(output.left);
    const long rightEar = Onset(output.right);
    ASSERT_GE(leftEar, 0);
    ASSERT_GE(rightEar, 0);
    EXPECT_EQ(GetParam().lead, leftEar - rightEar) << "left " << leftEar << ", right " << rightEar;
}

// The graph's own ears sit at 72 degrees either side and 0.4 m above the
// sources: the click comes from 28 degrees off the right ear's axis and 152
// off the left's, 1 and 23 samples round the head. Ears straight across at the
// click's height hear it from 0 and 180 degrees: the full 29 samples.
INSTANTIATE_TEST_SUITE_P(Ears, EarGeometry,
                         ::testing::Values(EarCase{"ConfiguredEarsThroughTheFlatApiOnly", false, 22},
                                           EarCase{"EarsStraightAcrossAtTheClicksHeight", true, 29}),
                         [](const ::testing::TestParamInfo<EarCase>& info) { return info.param.name; });

}  // namespace
