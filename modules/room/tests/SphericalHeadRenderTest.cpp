// What the room module renders, heard at the end of the compiled-in graph: a
// click beside the listener reaches the near ear first by the head's time
// difference, and the room's trace lines follow its log level.
#include "CompiledGraph.h"
#include "ConfiguredGraph.h"
#include "GraphIds.h"
#include "ILogManager.h"
#include "IParameterEditor.h"
#include "ITransportControls.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace {

constexpr int kBlock = 2048;
constexpr float kRoomWidth = 5.64f;
// One metre at 44100 Hz and 343 m/s, whole samples.
constexpr long kOneMetre = 128;
constexpr long kClick = 3 * kBlock + 500;

long PeakAt(const std::vector<float>& samples)
{
    const auto peak = std::max_element(samples.begin(), samples.end(),
                                       [](float a, float b) { return std::abs(a) < std::abs(b); });
    return static_cast<long>(peak - samples.begin());
}

// Source 0 one metre to the listener's right at ear height, no reflections.
void PlaceSourceToTheRight(ConfiguredGraph& g)
{
    for (int k = 1; k <= 6; ++k)
        ASSERT_EQ(0, g.SetAndWait(room::kReflecCoeff, -1000.0f, k));
    const float x = g.Value(room::kPosX, 1);
    const float y = g.Value(room::kPosY, 1);
    const float z = g.Value(room::kPosZ, 1);
    ASSERT_EQ(0, g.SetAndWait(room::kPosX, x + 1.0f / kRoomWidth, 2));
    ASSERT_EQ(0, g.SetAndWait(room::kPosY, y, 2));
    ASSERT_EQ(0, g.SetAndWait(room::kPosZ, z, 2));
    ASSERT_EQ(0, g.SetAndWait(room::kSourceUpdate, -1.0f, 1));
    ASSERT_EQ(0, g.SetAndWait(room::kSourceUpdate, -1.0f, 2));
}

TEST(SphericalHeadRender, AClickToTheRightLeadsInTheRightEarByTheTimeDifference)
{
    struct Case {
        float earPos;
        float azimuth;
        long rightDifference;  // samples added at the right ear
        long lead;             // of the right ear over the left
    };
    const Case cases[] = {
        {90.0f, 0.0f, 0, 29},   // ears at 270 and 90: the far ear hears it round the head
        {72.0f, 1.0f, 0, 25},   // as configured (left alone below): ears at 289 and 73
        {90.0f, 30.0f, 2, 21},  // head turned right: ears at 300 and 120
        {90.0f, 90.0f, 11, 0},  // facing the source: both ears side on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "ear position " << c.earPos << ", azimuth " << c.azimuth);
        ConfiguredGraph g;
        ASSERT_EQ(0, g.loadResult);
        PlaceSourceToTheRight(g);
        if (c.earPos != g.Value(room::kEarPos) || c.azimuth != g.Value(tracker::kAzimuth)) {
            ASSERT_EQ(0, g.SetAndWait(room::kEarPos, c.earPos));
            ASSERT_EQ(0, g.SetAndWait(tracker::kAzimuth, c.azimuth));
        }
        g.Source(1, 0, kClick);
        ASSERT_TRUE(g.Play());
        ASSERT_TRUE(g.Render(6));
        g.Stop();

        const long right = PeakAt(g.Output(1));
        const long left = PeakAt(g.Output(0));
        EXPECT_EQ(kClick + kOneMetre + c.rightDifference, right);
        EXPECT_EQ(c.lead, left - right);
    }
}

// The output module's audio libraries allocate when they load and keep that
// until the process ends. One handle held for the whole run stops them from
// unloading with each engine, where the leak checker would count it as lost.
void KeepLoaded(const std::string& library)
{
    static void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    (void)handle;
}

TEST(SphericalHeadRender, TheOutputFileOfTheRealChainHearsTheClickFirstOnTheRight)
{
    for (const char* library : {"libReverb.so", "libEQ.so", "libHesper.so"}) {
        if (!std::filesystem::exists(EngineFolders::ExecutableFolder() + "/Modules/" + library))
            GTEST_SKIP() << library << " is not built";
    }
    KeepLoaded(EngineFolders::ExecutableFolder() + "/Modules/libHesper.so");
    struct Case {
        bool configured;  // ears and azimuth as configured, else 90 and 0
        long lead;
    };
    for (const Case& c : {Case{false, 29}, Case{true, 25}}) {
        SCOPED_TRACE(c.lead);
        ConfiguredGraph g(ConfiguredGraph::Downstream::RealModules);
        ASSERT_EQ(0, g.loadResult);
        ASSERT_EQ(0, g.SetAndWait(400, 0.0f)) << "reverb off";
        PlaceSourceToTheRight(g);
        if (!c.configured) {
            ASSERT_EQ(0, g.SetAndWait(room::kEarPos, 90.0f));
            ASSERT_EQ(0, g.SetAndWait(tracker::kAzimuth, 0.0f));
        }
        ASSERT_EQ(0, g.SetAndWait(600, 2.0f)) << "WAV file only, as fast as the graph renders";
        g.Source(1, 0, kClick);
        ASSERT_TRUE(g.PlayFreely());
        // The play clock stands still while nothing has a length.
        IAudioStream* stream = g.engine->GetAudioStream();
        stream->SetTotalPlayTime(-1);
        ASSERT_TRUE(ConfiguredGraph::WaitFor([&] { return stream->GetCurrentPlayTime() >= 300; }));
        g.Stop();

        const StereoSignal output = ReadStereoWav(g.folders.Temp() + "/output.wav");
        const long right = PeakAt(output.right);
        const long left = PeakAt(output.left);
        EXPECT_EQ(kClick + kOneMetre, right);
        EXPECT_EQ(c.lead, left - right);
    }
}

TEST(SphericalHeadRender, WithSpatialRenderingOffEvenSourcesGoToTheLeftUnchanged)
{
    ConfiguredGraph g;
    ASSERT_EQ(0, g.loadResult);
    // Only exactly 1.0 turns it on.
    ASSERT_EQ(0, g.SetAndWait(room::kEnable, 0.5f));
    g.Source(1, 0, kClick);
    ASSERT_TRUE(g.Play());
    ASSERT_TRUE(g.Render(5));
    const std::vector<float> left = g.Output(0);
    const std::vector<float> right = g.Output(1);
    std::vector<float> click(left.size(), 0.0f);
    click[static_cast<size_t>(kClick)] = 1.0f;
    EXPECT_EQ(click, left);
    EXPECT_EQ(std::vector<float>(right.size(), 0.0f), right);
}

TEST(SphericalHeadRender, TraceLinesFollowTheRoomsLogLevel)
{
    for (int level : {1, 3}) {
        SCOPED_TRACE(level);
        ConfiguredGraph g;
        ASSERT_EQ(0, g.loadResult);
        g.engine->GetLogManager()->SetAllLogLevels(level);
        g.Source(1, 0, kClick);
        ASSERT_TRUE(g.Play());
        ASSERT_TRUE(g.Render(2));
        g.Stop();
        const std::string log = g.folders.ReadLog("sn_room.log");
        const bool tracing = level == 1;
        EXPECT_EQ(tracing, log.find("Gain, source 0: 1/r = ") != std::string::npos) << log.substr(0, 2000);
        EXPECT_EQ(tracing, log.find("Global gain = ") != std::string::npos);
        EXPECT_EQ(tracing, log.find("Done initializing") != std::string::npos);
    }
}

}  // namespace
