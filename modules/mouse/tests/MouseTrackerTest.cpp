// The head tracker in the compiled-in graph: its azimuth turns the room's
// listener every block, and it records, plays back and exchanges the azimuth.
#include "ConfiguredGraph.h"
#include "GraphIds.h"
#include "ILogManager.h"
#include "IModuleInfo.h"
#include "IRenderGraphBuilder.h"
#include "ITransportControls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr int kBlock = 2048;
constexpr float kRoomWidth = 5.64f;
constexpr long kOneMetre = 128;  // samples at 44100 Hz

long PeakAt(const std::vector<float>& samples, int block)
{
    const auto begin = samples.begin() + static_cast<long>(block) * kBlock;
    const auto peak =
        std::max_element(begin, begin + kBlock, [](float a, float b) { return std::abs(a) < std::abs(b); });
    return static_cast<long>(peak - begin);
}

size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The name and description a library registered, by library file name.
std::pair<std::wstring, std::wstring> Registered(ConfiguredGraph& g, const std::wstring& library)
{
    IInfoIterator<IModuleFactoryInfo*>* factories = g.engine->GetGraphBuilder()->GetModuleFactories();
    for (factories->First(); !factories->IsDone(); factories->Next()) {
        if (factories->GetCurrent()->GetLibraryName() == library)
            return {factories->GetCurrent()->GetModuleName(), factories->GetCurrent()->GetDescription()};
    }
    return {};
}

TEST(MouseTracker, TheAzimuthTurnsTheListenerInEveryBlock)
{
    ConfiguredGraph g;
    ASSERT_EQ(0, g.loadResult);
    EXPECT_EQ(std::make_pair(std::wstring(L"MouseTracker"), std::wstring(L"Simulate head motion using the mouse.")),
              Registered(g, L"libTrundel.so"));
    // Source 0 one metre to the right of the listener, no reflections, ears
    // side on; turned by 30 degrees the ears sit at 300 and 120.
    for (int k = 1; k <= 6; ++k)
        ASSERT_EQ(0, g.SetAndWait(room::kReflecCoeff, -1000.0f, k));
    ASSERT_EQ(0, g.SetAndWait(room::kPosX, g.Value(room::kPosX, 1) + 1.0f / kRoomWidth, 2));
    ASSERT_EQ(0, g.SetAndWait(room::kPosY, g.Value(room::kPosY, 1), 2));
    ASSERT_EQ(0, g.SetAndWait(room::kPosZ, g.Value(room::kPosZ, 1), 2));
    ASSERT_EQ(0, g.SetAndWait(room::kSourceUpdate, -1.0f, 1));
    ASSERT_EQ(0, g.SetAndWait(room::kSourceUpdate, -1.0f, 2));
    ASSERT_EQ(0, g.SetAndWait(room::kEarPos, 90.0f));
    ASSERT_EQ(0, g.SetAndWait(tracker::kAzimuth, 30.0f));

    // A click 100 samples into every block.
    g.Source(1, 0, 100, kBlock);
    ASSERT_TRUE(g.Play());
    ASSERT_TRUE(g.Render(6));
    const std::vector<float> left = g.Output(0);
    const std::vector<float> right = g.Output(1);
    // Block 0 moves the ears from where the start of rendering put them.
    for (int block = 1; block < 6; ++block) {
        SCOPED_TRACE(block);
        EXPECT_EQ(100 + kOneMetre + 2, PeakAt(right, block));
        EXPECT_EQ(100 + kOneMetre + 23, PeakAt(left, block));
    }
    EXPECT_EQ(30.0f, g.Value(tracker::kAzimuth));
}

TEST(MouseTracker, RecordingTenBlocksAtFortyFiveHoldsTenSamples)
{
    ConfiguredGraph g;
    ASSERT_EQ(0, g.loadResult);
    g.engine->GetLogManager()->SetAllLogLevels(1);
    ASSERT_EQ(0, g.SetAndWait(tracker::kAzimuth, 45.0f));
    ASSERT_TRUE(g.Play());
    ASSERT_EQ(0, g.SetAndWait(tracker::kMotionClear, 0.0f, 0));
    ASSERT_EQ(0, g.SetAndWait(tracker::kMotionRecord, 1.0f));
    ASSERT_TRUE(g.Render(10));
    ASSERT_EQ(0, g.SetAndWait(tracker::kMotionRecord, 0.0f));

    ASSERT_EQ(0, g.SetAndWait(tracker::kMotionData, 1.0f, 2));
    EXPECT_EQ(10.0f, g.Value(tracker::kMotionData, 2));
    ASSERT_EQ(0, g.SetAndWait(tracker::kMotionData, 1.0f, 0));
    EXPECT_EQ(std::vector<float>(10, 45.0f), g.Values(tracker::kMotionData, 3));
    EXPECT_EQ(0.0f, g.Value(tracker::kMotionData, 0)) << "the save request is answered";
    g.Stop();
    EXPECT_EQ(10u, Count(g.folders.ReadLog("sn_rotation.log"), "Recording azimuth: 45.000000"));
}

TEST(MouseTracker, OnlyARestoringClearWhileStoppedSetsTheAzimuthToZero)
{
    struct Case {
        int item;
        float azimuth;
    };
    for (const Case& c : {Case{1, 0.0f}, Case{0, 45.0f}}) {
        SCOPED_TRACE(c.item);
        ConfiguredGraph g;
        ASSERT_EQ(0, g.loadResult);
        ASSERT_EQ(0, g.SetAndWait(tracker::kAzimuth, 45.0f));
        ASSERT_EQ(0, g.SetAndWait(tracker::kMotionClear, 0.0f, c.item));
        EXPECT_EQ(c.azimuth, g.Value(tracker::kAzimuth));
    }
}

TEST(MouseTracker, PlaybackWritesEachPlayedAzimuthBackUnlessTrackingIsOff)
{
    ConfiguredGraph g;
    ASSERT_EQ(0, g.loadResult);
    ASSERT_EQ(0, g.SetVectorAndWait(tracker::kMotionData, {10.0f, 20.0f, 30.0f}, 3));
    ASSERT_EQ(0, g.SetAndWait(tracker::kMotionData, 1.0f, 1));
    // Stopped: the first step of the loaded recording shows at once.
    EXPECT_EQ(20.0f, g.Value(tracker::kAzimuth));
    EXPECT_EQ(0.0f, g.Value(tracker::kMotionData, 1));

    ASSERT_EQ(0, g.SetAndWait(tracker::kMotionPlay, 1.0f));
    ASSERT_TRUE(g.Play());
    // Rendering rewinds; the cursor moves before it is read.
    for (float expected : {20.0f, 30.0f, 10.0f, 20.0f}) {
        ASSERT_TRUE(g.Render(1));
        EXPECT_EQ(expected, g.Value(tracker::kAzimuth));
    }
    ASSERT_EQ(0, g.SetAndWait(tracker::kEnable, 0.0f));
    ASSERT_TRUE(g.Render(2));
    EXPECT_EQ(20.0f, g.Value(tracker::kAzimuth));
}

}  // namespace
