// The room module's sources and recorders in the compiled-in graph: the
// configured count, changes to it, and requests that name a recorder or a
// position it does not have.
#include "ConfiguredGraph.h"
#include "GraphIds.h"
#include "IModuleInfo.h"
#include "IParameterEditor.h"
#include "IRenderGraphBuilder.h"
#include "ITransportControls.h"
#include "KdxPorts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <dlfcn.h>
#include <memory>
#include <mutex>
#include <utility>

namespace {

// Changes the number of sources through parameters and checks what follows from it: item counts,
// recorders, the decoder's channel limit and the sound that comes out. With n sources there are n
// + 1 recorders, the listener's being recorder 0, and n + 2 position items, where item 0 is the
// room size and item 1 the listener. Recorders are counted by asking each for its size until one
// is refused, and sound is judged by the peak of single captured blocks. One test also shares
// flags with a callback that blocks the update thread, to fix the order in which queued changes
// are handled.
constexpr int kBlock = 2048;
// The decoder's "Source Out", which feeds the room's "AudioIn".
constexpr int kSourceOut = 1;

// Item counts of the per-source parameters with n sources.
void ExpectSourceItems(ConfiguredGraph& g, int n)
{
    // Two items come before the first source, so source s is item s + 2.
    for (int id : {room::kPosX, room::kPosY, room::kPosZ, room::kSourceUpdate, room::kMotionPlay, room::kMotionRecord})
        EXPECT_EQ(n + 2, g.Items(id)) << "parameter " << id;
    // One item per recorder, the listener's included.
    for (int id : {room::kSourceUpdateSingle, room::kMotionLoop})
        EXPECT_EQ(n + 1, g.Items(id)) << "parameter " << id;
    // These three take the recorder number as a value, not as an item, so their size does not
    // depend on n.
    EXPECT_EQ(2, g.Items(room::kMotionClear));
    EXPECT_EQ(2, g.Items(room::kMotionReset));
    EXPECT_EQ(5, g.Items(room::kMotionSerialize));
}

// A size request answers for a recorder that exists and is refused otherwise.
bool HasRecorder(ConfiguredGraph& g, int r)
{
    // The answer overwrites item 2, and a refusal replaces the engine's last error.
    return g.SetAndWait(room::kMotionSerialize, static_cast<float>(r), 2) == 0;
}

// Probes upwards from 0 and stops at the first refusal; 64 bounds the loop. With six sources 0 to
// 6 answer and 7 is refused, giving 7, and the refusal stays behind as the last error.
int RecorderCount(ConfiguredGraph& g)
{
    int count = 0;
    while (count < 64 && HasRecorder(g, count))
        ++count;
    return count;
}

// Needs at least (block + 1) * kBlock samples, since the range is not checked.
std::vector<float> Block(const std::vector<float>& samples, int block)
{
    const auto begin = samples.begin() + static_cast<long>(block) * kBlock;
    return std::vector<float>(begin, begin + kBlock);
}

// Largest absolute value, and 0 for an empty signal.
float Peak(const std::vector<float>& samples)
{
    float peak = 0.0f;
    for (float sample : samples)
        peak = std::max(peak, std::abs(sample));
    return peak;
}

// The name and description a library registered, by library file name.
std::pair<std::wstring, std::wstring> Registered(ConfiguredGraph& g, const std::wstring& library)
{
    IInfoIterator<IModuleFactoryInfo*>* factories = g.engine->GetGraphBuilder()->GetModuleFactories();
    for (factories->First(); !factories->IsDone(); factories->Next()) {
        if (factories->GetCurrent()->GetLibraryName() == library)
            return {factories->GetCurrent()->GetModuleName(), factories->GetCurrent()->GetDescription()};
    }
    // An unknown library gives two empty strings, which fail the caller's comparison.
    return {};
}

TEST(SphericalHeadSources, ConfiguredGraphHoldsSixSourcesWithSevenRecorders)
{
    ConfiguredGraph g;
    ASSERT_EQ(0, g.connectResult);
    ASSERT_EQ(0, g.loadResult);
    EXPECT_EQ(std::make_pair(std::wstring(L"SphericalHead"), std::wstring(L"Implements the spherical head model")),
              Registered(g, L"libOrvane.so"));
    ExpectSourceItems(g, 6);
    EXPECT_EQ(7, RecorderCount(g));
    EXPECT_EQ(0, g.LastError().find(L"Invalid index during motion data load, index = 7\n")) << g.LastError();

    // Configured items replace what the model started the sources with;
    // sources 4 and 5 keep the model's places.
    const float xs[] = {5.64f, 0.5f, 0.3f, 0.7f, 0.3f, 0.7f, 0.5f, 0.5f};
    // Item 0 is the room's size in metres; the other items are fractions of it.
    const float ys[] = {8.84f, 0.5f, 0.25f, 0.25f, 0.75f, 0.75f, 0.25f, 0.25f};
    const float zs[] = {4.0f, 0.6f, 0.5f, 0.5f, 0.5f, 0.5f, 0.67f, 0.67f};
    for (int k = 0; k < 8; ++k) {
        EXPECT_FLOAT_EQ(xs[k], g.Value(room::kPosX, k)) << k;
        EXPECT_FLOAT_EQ(ys[k], g.Value(room::kPosY, k)) << k;
        EXPECT_FLOAT_EQ(zs[k], g.Value(room::kPosZ, k)) << k;
    }
}

TEST(SphericalHeadSources, LoweringTheCountRemovesTheLastSourcesAndRaisingItAddsFreshOnes)
{
    ConfiguredGraph g;
    ASSERT_EQ(0, g.loadResult);
    // Moves source 5 off the model's place. Reading 0.5 there after the count has gone down and up
    // again then proves that the source was built anew.
    ASSERT_EQ(0, g.SetAndWait(room::kPosX, 0.9f, 7));

    // The decoder need deliver no more channels than the room has sources.
    EXPECT_EQ(6, KDX_GetOutputPortChannelLimit(kSourceOut));

    ASSERT_EQ(0, g.SetAndWait(room::kNumSources, 4.0f));
    ExpectSourceItems(g, 4);
    EXPECT_EQ(5, RecorderCount(g));
    EXPECT_FLOAT_EQ(0.3f, g.Value(room::kPosX, 4)) << "the remaining items stay";
    EXPECT_EQ(4, KDX_GetOutputPortChannelLimit(kSourceOut));

    ASSERT_EQ(0, g.SetAndWait(room::kNumSources, 6.0f));
    ExpectSourceItems(g, 6);
    EXPECT_EQ(7, RecorderCount(g));
    EXPECT_EQ(6, KDX_GetOutputPortChannelLimit(kSourceOut));
    EXPECT_FLOAT_EQ(0.5f, g.Value(room::kPosX, 7)) << "a fresh source at the model's place";
    // Its fresh recorder holds nothing and answers a save with its default.
    ASSERT_EQ(0, g.SetAndWait(room::kMotionSerialize, 6.0f, 0));
    EXPECT_EQ(std::vector<float>{0.5f}, g.Values(room::kMotionSerialize, 3));
    EXPECT_EQ(std::vector<float>{0.25f}, g.Values(room::kMotionSerialize, 4));

    // A count below zero removes every source and keeps the listener.
    ASSERT_EQ(0, g.SetAndWait(room::kNumSources, -1.0f));
    // What remains is two position items, room and listener, and the listener's recorder.
    ExpectSourceItems(g, 0);
    EXPECT_EQ(1, RecorderCount(g));
    EXPECT_EQ(0, KDX_GetOutputPortChannelLimit(kSourceOut));
    EXPECT_FLOAT_EQ(0.5f, g.Value(room::kPosX, 1));
}

TEST(SphericalHeadSources, RequestsForRecordersThatDoNotExistAreRefused)
{
    ConfiguredGraph g;
    ASSERT_EQ(0, g.loadResult);
    struct Case {
        int id;
        float value;
        int item;
        int result;
    };
    // With six sources the accepted values run from -1 to 6, whichever item carries the request;
    // -2, 7 and 1e9 fall outside.
    const Case cases[] = {
        {room::kMotionClear, 7.0f, 0, 1},  {room::kMotionClear, -2.0f, 1, 1}, {room::kMotionReset, 7.0f, 0, 1},
        {room::kMotionReset, 1e9f, 1, 1},  {room::kMotionClear, -1.0f, 1, 0}, {room::kMotionClear, 6.0f, 0, 0},
        {room::kMotionReset, -1.0f, 0, 0}, {room::kMotionReset, 0.0f, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " value " << c.value << " item " << c.item);
        EXPECT_EQ(c.result, g.SetAndWait(c.id, c.value, c.item));
        if (c.result != 0) {
            const std::wstring expected =
                L"An invalid update index was used, index = " + std::to_wstring(static_cast<int>(c.value));
            EXPECT_EQ(expected, g.LastError());
        }
    }
    // Neither the refused nor the accepted requests change the number of sources.
    ExpectSourceItems(g, 6);
}

// A position update that was queued while the source still existed arrives
// after it is gone.
std::mutex gHoldMutex;
// gHolding is set by the test and means that the callback must wait; gHeld is set by the callback
// once it has arrived. Both are accessed under gHoldMutex.
std::condition_variable gHoldChanged;
bool gHolding = false;
bool gHeld = false;

void HoldUpdates(int, int, void*)
{
    std::unique_lock<std::mutex> lock(gHoldMutex);
    gHeld = true;
    gHoldChanged.notify_all();
    // Waiting releases the mutex, so the test can get in to clear gHolding. Once that is false,
    // later reports pass straight through.
    gHoldChanged.wait(lock, [] { return !gHolding; });
}

TEST(SphericalHeadSources, AnUpdateForARemovedSourceIsRefused)
{
    ConfiguredGraph g;
    ASSERT_EQ(0, g.loadResult);
    {
        // The flags must be set before registration, or the first report could slip through
        // without blocking.
        std::lock_guard<std::mutex> lock(gHoldMutex);
        gHolding = true;
        gHeld = false;
    }
    g.editor->RegisterParameterCallback(room::kSourceUpdateSingle, &HoldUpdates, nullptr);
    // Publishing the listener's recorder reports to the callback, which holds
    // the update thread until both changes below are queued.
    ASSERT_EQ(0, g.SetAndWait(room::kMotionReset, 0.0f));
    {
        std::unique_lock<std::mutex> lock(gHoldMutex);
        // Until the callback has arrived the update thread is free, and it could handle the first
        // change before the second is queued.
        ASSERT_TRUE(gHoldChanged.wait_for(lock, std::chrono::seconds(10), [] { return gHeld; }));
    }
    // The order matters: item 7 still exists when its update is requested, but the lowered count
    // is handled first and leaves items 0 to 5.
    g.Set(room::kNumSources, 4.0f);
    g.Set(room::kSourceUpdate, -1.0f, 7);
    {
        std::lock_guard<std::mutex> lock(gHoldMutex);
        gHolding = false;
    }
    gHoldChanged.notify_all();
    ASSERT_TRUE(g.Settle());
    g.editor->UnregisterParameterCallback(room::kSourceUpdateSingle, &HoldUpdates);
    EXPECT_EQ(L"An invalid update index was used, index = 7", g.LastError());
    ExpectSourceItems(g, 4);
}

TEST(SphericalHeadSources, ChannelsBeyondTheSourcesStaySilentAndTheRecorderWalkEndsAtTheLastRecorder)
{
    // Six sources have seven recorders, so seven channels match the recorders but exceed the
    // sources, and eight exceed both.
    for (int channels : {7, 8}) {
        SCOPED_TRACE(channels);
        ConfiguredGraph g;
        ASSERT_EQ(0, g.loadResult);
        // A click every block on the last channel, which has no source.
        g.Source(channels, channels - 1, 100, kBlock);
        // Item 0 arms all seven recorders, and four rendered blocks should leave four samples in
        // each.
        ASSERT_EQ(0, g.SetAndWait(room::kMotionRecord, 1.0f, 0));
        ASSERT_TRUE(g.Play());
        ASSERT_TRUE(g.Render(4));
        EXPECT_EQ(1, g.transport->GetState());
        EXPECT_EQ(0.0f, g.Value(13)) << "no runtime error";
        for (int side : {0, 1})
            EXPECT_EQ(0.0f, Peak(g.Output(side)));
        for (int r = 0; r < 7; ++r) {
            ASSERT_EQ(0, g.SetAndWait(room::kMotionSerialize, static_cast<float>(r), 2));
            EXPECT_EQ(4.0f, g.Value(room::kMotionSerialize, 2)) << "recorder " << r;
        }
        g.Stop();
        EXPECT_EQ(std::string::npos, g.folders.ReadLog("Engine.log").find("In invalid source index"));
    }
}

TEST(SphericalHeadSources, ASourceRemovedWhilePlayingFallsSilentAndReturnsWhenAdded)
{
    ConfiguredGraph g;
    ASSERT_EQ(0, g.loadResult);
    // Channel 5 clicks at sample 2148 and every 2048 after that, so block 0 is silent and each
    // later block holds one click.
    g.Source(6, 5, kBlock + 100, kBlock);
    ASSERT_TRUE(g.Play());
    ASSERT_TRUE(g.Render(2));
    ASSERT_EQ(0, g.SetAndWait(room::kNumSources, 4.0f));
    ASSERT_TRUE(g.Render(2));
    ASSERT_EQ(0, g.SetAndWait(room::kNumSources, 6.0f));
    ASSERT_TRUE(g.Render(2));
    EXPECT_EQ(1, g.transport->GetState());

    const std::vector<float> left = g.Output(0);
    const std::vector<float> right = g.Output(1);
    // Block() would read past the end of a shorter capture.
    ASSERT_EQ(static_cast<size_t>(6 * kBlock), left.size());
    // Block 0 precedes the first click, and blocks 2 and 3 are rendered while source 5 is removed.
    const bool heard[] = {false, true, false, false, true, true};
    for (int block = 0; block < 6; ++block) {
        EXPECT_EQ(heard[block], Peak(Block(left, block)) > 0.0f) << "block " << block;
        EXPECT_EQ(heard[block], Peak(Block(right, block)) > 0.0f) << "block " << block;
    }
    g.Stop();
    EXPECT_EQ(std::string::npos, g.folders.ReadLog("Engine.log").find("In invalid source index"));
}

TEST(SphericalHeadSources, TheRoomAndTrackerLibrariesUnloadWithTheEngine)
{
    // Held by pointer so that the engine can be destroyed in the middle of the test.
    auto g = std::make_unique<ConfiguredGraph>();
    ASSERT_EQ(0, g->loadResult);
    auto loaded = [](const std::string& path) {
        // RTLD_NOLOAD yields a handle only for a library that is already loaded, but that handle
        // counts as a reference. Without the dlclose the check itself would keep the library in
        // memory.
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (handle != nullptr)
            dlclose(handle);
        return handle != nullptr;
    };
    // The paths are copied out because the folders go away with the graph.
    const std::string room = g->folders.Modules() + "/libOrvane.so";
    const std::string tracker = g->folders.Modules() + "/libTrundel.so";
    ASSERT_TRUE(loaded(room));
    ASSERT_TRUE(loaded(tracker));
    g.reset();
    EXPECT_FALSE(loaded(room));
    EXPECT_FALSE(loaded(tracker));
}

}  // namespace
