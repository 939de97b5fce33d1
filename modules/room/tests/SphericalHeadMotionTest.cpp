// The room module's motion recorders in the compiled-in graph: recording
// and playing back positions block by block, and the motion exchange.
#include "ConfiguredGraph.h"
#include "GraphIds.h"
#include "IParameterEditor.h"
#include "ITransportControls.h"

#include <gtest/gtest.h>

#include <mutex>
#include <utility>

namespace {

// Source 0's position items and its recorder.
constexpr int kSourceItem = 2;
// Recorder 0 belongs to the listener, so source s has recorder s + 1 and position item s + 2. The
// play and record parameters keep item 0 for all recorders at once, which puts recorder r at item
// r + 1.
constexpr int kSourceRecorder = 1;

// Shared by the test and the callback, which is registered without user data and so has to find
// its state in a global. The mutex guards the list; the editor pointer must be set before the
// callback is registered.
struct Reports {
    std::mutex mutex;
    IParameterEditor* editor = nullptr;
    std::vector<std::pair<int, float>> items;  // changed item, its value then
};
Reports gReports;

// Reads the value while the change is being reported, so each pair shows the state at that moment
// and not what a later change left behind.
void Report(int id, int index, void*)
{
    std::lock_guard<std::mutex> lock(gReports.mutex);
    float value = 0.0f;
    gReports.editor->GetParameterValue(id, value, index);
    gReports.items.emplace_back(index, value);
}

// The returned vector is move-constructed before the lock is released, and the move leaves the
// shared list empty. Each call therefore yields just the reports since the previous one.
std::vector<std::pair<int, float>> TakeReports()
{
    std::lock_guard<std::mutex> lock(gReports.mutex);
    return std::move(gReports.items);
}

TEST(SphericalHeadMotion, TenRecordedBlocksOfAMovingSourcePlayBackInOrder)
{
    ConfiguredGraph g;
    ASSERT_EQ(0, g.loadResult);
    gReports.editor = g.editor;
    ASSERT_TRUE(g.Play());

    std::vector<float> xs, ys;
    ASSERT_EQ(0, g.SetAndWait(room::kMotionRecord, 1.0f, kSourceRecorder + 1));
    // One position and one rendered block per turn give one sample per block, x rising from 0.1 to
    // 0.82 and y falling from 0.9 to 0.27.
    for (int block = 0; block < 10; ++block) {
        xs.push_back(0.1f + 0.08f * static_cast<float>(block));
        ys.push_back(0.9f - 0.07f * static_cast<float>(block));
        ASSERT_EQ(0, g.SetAndWait(room::kPosX, xs.back(), kSourceItem));
        ASSERT_EQ(0, g.SetAndWait(room::kPosY, ys.back(), kSourceItem));
        ASSERT_TRUE(g.Render(1));
    }
    ASSERT_EQ(0, g.SetAndWait(room::kMotionRecord, 0.0f, kSourceRecorder + 1));
    // The items of this parameter are commands: 0 saves a recorder into items 3 (x) and 4 (y), 1
    // loads it from them, and 2 asks for its size. The value written names the recorder, and for a
    // size request the answer replaces it in the same item.
    ASSERT_EQ(0, g.SetAndWait(room::kMotionSerialize, kSourceRecorder, 2));
    EXPECT_EQ(10.0f, g.Value(room::kMotionSerialize, 2));
    ASSERT_EQ(0, g.SetAndWait(room::kMotionSerialize, kSourceRecorder, 0));
    EXPECT_EQ(xs, g.Values(room::kMotionSerialize, 3));
    EXPECT_EQ(ys, g.Values(room::kMotionSerialize, 4));
    ASSERT_EQ(0, g.SetAndWait(room::kMotionSerialize, 0.0f, 2));
    EXPECT_EQ(0.0f, g.Value(room::kMotionSerialize, 2)) << "the listener was not recording";

    // Rewinding a recorder that does not play back publishes its first sample.
    ASSERT_EQ(0, g.SetAndWait(room::kMotionReset, kSourceRecorder));
    EXPECT_EQ(xs[0], g.Value(room::kPosX, kSourceItem));
    EXPECT_EQ(1.0f, g.Value(room::kSourceUpdateSingle, kSourceRecorder));

    ASSERT_EQ(0, g.editor->RegisterParameterCallback(room::kSourceUpdateSingle, &Report, nullptr));
    // Reports of earlier changes may still be on their way; settling and dropping them makes the
    // per-block comparison below start from an empty list.
    ASSERT_TRUE(g.Settle());
    TakeReports();
    ASSERT_EQ(0, g.SetAndWait(room::kMotionPlay, 1.0f, kSourceRecorder + 1));
    // Recording as well changes nothing: a recorder that plays back does not record.
    ASSERT_EQ(0, g.SetAndWait(room::kMotionRecord, 1.0f, kSourceRecorder + 1));
    // Item 0 flips between 0 and 1 with every block played back. The starting level depends on
    // what ran before, so it is read here and not assumed.
    float signal = g.Value(room::kSourceUpdateSingle, 0);
    for (int block = 0; block < 10; ++block) {
        SCOPED_TRACE(block);
        ASSERT_TRUE(g.Render(1));
        // The cursor moves before it is read: sample 1 first, sample 0 last.
        const size_t played = static_cast<size_t>((block + 1) % 10);
        EXPECT_EQ(xs[played], g.Value(room::kPosX, kSourceItem));
        EXPECT_EQ(ys[played], g.Value(room::kPosY, kSourceItem));
        signal = signal == 0.0f ? 1.0f : 0.0f;
        EXPECT_EQ((std::vector<std::pair<int, float>>{{0, signal}}), TakeReports()) << "one toggle per block";
    }
    g.editor->UnregisterParameterCallback(room::kSourceUpdateSingle, &Report);
    // Still ten samples: arming the recorder during playback appended nothing.
    ASSERT_EQ(0, g.SetAndWait(room::kMotionSerialize, kSourceRecorder, 2));
    EXPECT_EQ(10.0f, g.Value(room::kMotionSerialize, 2));
}

TEST(SphericalHeadMotion, ExchangeSavesLoadsAndCounts)
{
    ConfiguredGraph g;
    ASSERT_EQ(0, g.loadResult);
    constexpr int kRecorder = 3;  // source 2, position item 4

    // Nothing recorded: the current position as the one sample.
    ASSERT_EQ(0, g.SetAndWait(room::kMotionSerialize, kRecorder, 0));
    // Source 2's configured place, x 0.3 and y 0.75.
    EXPECT_EQ(std::vector<float>{0.3f}, g.Values(room::kMotionSerialize, 3));
    EXPECT_EQ(std::vector<float>{0.75f}, g.Values(room::kMotionSerialize, 4));
    EXPECT_EQ(3.0f, g.Value(room::kMotionSerialize, 0)) << "the request item keeps its value";

    const std::vector<float> xs = {0.1f, 0.2f, 0.3f};
    const std::vector<float> ys = {0.9f, 0.8f, 0.7f};
    // Both coordinate items have to be filled before the load request, which takes its samples
    // from them.
    ASSERT_EQ(0, g.SetVectorAndWait(room::kMotionSerialize, xs, 3));
    ASSERT_EQ(0, g.SetVectorAndWait(room::kMotionSerialize, ys, 4));
    ASSERT_EQ(0, g.SetAndWait(room::kMotionSerialize, kRecorder, 1));
    // A load puts its request item back to -1, whereas the save above left the recorder number
    // standing.
    EXPECT_EQ(-1.0f, g.Value(room::kMotionSerialize, 1));
    // Stopped: the loaded position is published at once.
    EXPECT_EQ(0.1f, g.Value(room::kPosX, kRecorder + 1));
    EXPECT_EQ(0.9f, g.Value(room::kPosY, kRecorder + 1));
    EXPECT_EQ(1.0f, g.Value(room::kSourceUpdateSingle, kRecorder));

    // Emptying the x item proves that the save below fills it from the recorder and does not just
    // leave the loaded values in place.
    ASSERT_EQ(0, g.SetVectorAndWait(room::kMotionSerialize, {}, 3));
    ASSERT_EQ(0, g.SetAndWait(room::kMotionSerialize, kRecorder, 2));
    EXPECT_EQ(3.0f, g.Value(room::kMotionSerialize, 2));
    ASSERT_EQ(0, g.SetAndWait(room::kMotionSerialize, kRecorder, 0));
    EXPECT_EQ(xs, g.Values(room::kMotionSerialize, 3));
    EXPECT_EQ(ys, g.Values(room::kMotionSerialize, 4));

    // The configured request value names no recorder.
    EXPECT_EQ(1, g.SetAndWait(room::kMotionSerialize, -1.0f, 0));
    EXPECT_EQ(0u, g.LastError().find(L"Invalid index during motion data load, index = -1\n")) << g.LastError();
}

TEST(SphericalHeadMotion, AtHalfSizeBlocksARecorderHoldsTwiceWhatItExchanges)
{
    ConfiguredGraph g;
    ASSERT_EQ(0, g.loadResult);
    // Half the 2048 samples of a normal block, so the same stretch of time takes twice as many
    // recorder entries: 100 exchanged pairs become 200 held ones, and saving gives the 100 back
    // unchanged.
    g.engine->GetAudioStream()->SetAudioBufferSize(1024);
    ASSERT_TRUE(g.Play());
    ASSERT_TRUE(g.Render(1));

    std::vector<float> xs, ys;
    for (int n = 0; n < 100; ++n) {
        xs.push_back(0.001f * static_cast<float>(n));
        ys.push_back(1.0f - 0.001f * static_cast<float>(n));
    }
    ASSERT_EQ(0, g.SetVectorAndWait(room::kMotionSerialize, xs, 3));
    ASSERT_EQ(0, g.SetVectorAndWait(room::kMotionSerialize, ys, 4));
    ASSERT_EQ(0, g.SetAndWait(room::kMotionSerialize, kSourceRecorder, 1));
    // The first loaded x is 0.0, so the configured 0.3 shows that nothing was published.
    EXPECT_EQ(0.3f, g.Value(room::kPosX, kSourceItem)) << "a load while playing publishes nothing";

    ASSERT_EQ(0, g.SetAndWait(room::kMotionSerialize, kSourceRecorder, 2));
    EXPECT_EQ(200.0f, g.Value(room::kMotionSerialize, 2));
    ASSERT_EQ(0, g.SetAndWait(room::kMotionSerialize, kSourceRecorder, 0));
    EXPECT_EQ(xs, g.Values(room::kMotionSerialize, 3));
    EXPECT_EQ(ys, g.Values(room::kMotionSerialize, 4));
}

TEST(SphericalHeadMotion, ARestoringClearPublishesTheDefaultUnlessItPlaysBackDuringPlayback)
{
    ConfiguredGraph g;
    ASSERT_EQ(0, g.loadResult);
    ASSERT_TRUE(g.Play());
    ASSERT_EQ(0, g.SetAndWait(room::kMotionPlay, 1.0f, kSourceRecorder + 1));
    // Moves the source away from its default, so that a position written by playback can be told
    // from one that was never touched.
    ASSERT_EQ(0, g.SetAndWait(room::kPosX, 0.6f, kSourceItem));
    // An empty recording plays back its last pair, the source's first place.
    ASSERT_TRUE(g.Render(1));
    EXPECT_EQ(0.3f, g.Value(room::kPosX, kSourceItem));

    ASSERT_EQ(0, g.SetAndWait(room::kPosX, 0.6f, kSourceItem));
    // Publishing sets this item to 1. Lowering it first makes a publication visible even where the
    // position alone would not tell.
    ASSERT_EQ(0, g.SetAndWait(room::kSourceUpdateSingle, 0.0f, kSourceRecorder));
    ASSERT_EQ(0, g.SetAndWait(room::kMotionClear, kSourceRecorder, 1));
    EXPECT_EQ(0.6f, g.Value(room::kPosX, kSourceItem)) << "playing: the next block publishes it";
    EXPECT_EQ(0.0f, g.Value(room::kSourceUpdateSingle, kSourceRecorder));

    g.transport->Pause(false);
    // The expectations below hold only outside playback. The recorder is still set to play back,
    // so the transport state is the one thing that differs from the clear above.
    ASSERT_EQ(2, g.transport->GetState());
    ASSERT_EQ(0, g.SetAndWait(room::kMotionClear, kSourceRecorder, 1));
    EXPECT_EQ(0.3f, g.Value(room::kPosX, kSourceItem));
    EXPECT_EQ(0.25f, g.Value(room::kPosY, kSourceItem));
    EXPECT_EQ(1.0f, g.Value(room::kSourceUpdateSingle, kSourceRecorder));
}

}  // namespace
