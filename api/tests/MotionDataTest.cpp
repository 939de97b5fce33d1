// Motion recordings in and out of the real head tracker and room module, and
// played back through the rotation and translation callbacks.
#include "CallbackLog.h"
#include "PlayableGraph.h"

#include <cstring>
#include <functional>
#include <thread>

namespace {

constexpr int kAzimuth = 300;
constexpr int kPosX = 201;

std::vector<float> RotationBlock()
{
    const float* data = nullptr;
    int count = 0;
    if (SNV_GetListenerRotationData2(&data, &count) != 0 || data == nullptr)
        return {};
    return std::vector<float>(data, data + count);
}

// One kind of motion block through the flat API: its loader, its size query
// and its getter (y stays null for the rotation).
struct BlockKind {
    const char* name;
    std::function<int(const float* x, const float* y, int count)> load;
    std::function<int(int* count)> size;
    std::function<int(const float** x, const float** y, int* count)> read;
};

std::vector<BlockKind> BlockKinds()
{
    // A stereo primary's second channel is room channel 2.
    static SNV_AudioFileChannels song = [] {
        SNV_AudioFileChannels record{};
        record.count = 2;
        record.channels[0] = 1;
        record.channels[1] = 2;
        return record;
    }();
    return {
        {"rotation", [](const float* x, const float*, int count) { return SNV_LoadListenerRotationData(x, count); },
         [](int* count) { return SNV_GetListenerRotationDataSize(count); },
         [](const float** x, const float**, int* count) { return SNV_GetListenerRotationData2(x, count); }},
        {"listener translation", SNV_LoadListenerTranslationData, SNV_GetListenerTranslationDataSize,
         SNV_GetListenerTranslationData2},
        {"source translation",
         [](const float* x, const float* y, int count) { return SNV_LoadSourceTranslationData(&song, 1, x, y, count); },
         [](int* count) { return SNV_GetSourceTranslationDataSize(&song, 1, count); },
         [](const float** x, const float** y, int* count) {
             return SNV_GetSourceTranslationData2(&song, 1, x, y, count);
         }},
    };
}

bool SameBits(const float* a, const std::vector<float>& b)
{
    return a != nullptr && std::memcmp(a, b.data(), b.size() * sizeof(float)) == 0;
}

// Blocks in and out of the real tracker and room, without playing.
class MotionBlocks : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_MODULES("libOrvane.so", "libTrundel.so");
        api = std::make_unique<ApiEngine>();
        ASSERT_EQ(0, api->connectResult);
    }
    void TearDown() override { api.reset(); }

    CallbackLog heard;  // outlives the engine, like the fixture's own
    std::unique_ptr<ApiEngine> api;
};

// Recording and playing back on the whole real graph.
class MotionData : public PlayableGraph {
protected:
    void SetUp() override
    {
        REQUIRE_REAL_GRAPH();
        PlayableGraph::SetUp();
    }
};

TEST_F(MotionBlocks, BeforeAnyRecordingTheBlockIsTheCurrentAzimuth)
{
    SNV_RotateListener(30.0f, true);
    ASSERT_TRUE(WaitFor([&] { return api->Value(kAzimuth) == 30.0f; }));
    int count = -1;
    ASSERT_EQ(0, SNV_GetListenerRotationDataSize(&count));
    EXPECT_LE(count, 1);
    EXPECT_EQ(std::vector<float>{30.0f}, RotationBlock());
}

// Whole in the engine the moment the loader returns, for every size a block
// may have up to far beyond what a recording of hours holds.
TEST_F(MotionBlocks, LoadedBlocksOfEveryKindComeBackWholeAtOnce)
{
    for (const BlockKind& kind : BlockKinds()) {
        for (const int count : {1, 100, 262144, 1000000}) {
            SCOPED_TRACE(std::string(kind.name) + " of " + std::to_string(count));
            std::vector<float> xs(static_cast<size_t>(count));
            std::vector<float> ys(xs.size());
            for (size_t i = 0; i < xs.size(); ++i) {
                xs[i] = 100.0f + static_cast<float>(i);
                ys[i] = -0.5f * static_cast<float>(i);
            }
            ASSERT_EQ(0, kind.load(xs.data(), ys.data(), count));
            int size = -1;
            ASSERT_EQ(0, kind.size(&size));
            EXPECT_EQ(count, size);
            const float* x = nullptr;
            const float* y = nullptr;
            int read = -1;
            ASSERT_EQ(0, kind.read(&x, &y, &read));
            ASSERT_EQ(count, read);
            EXPECT_TRUE(SameBits(x, xs));
            if (std::string(kind.name) != "rotation") {
                EXPECT_TRUE(SameBits(y, ys));
            }
        }
    }
    EXPECT_EQ(0, SNV_GetListenerRotationData(nullptr)) << "the older form reads and passes nothing out";
}

TEST_F(MotionBlocks, BlocksLongerThanTheEngineHoldsAreRefusedAndChangeNothing)
{
    const std::vector<float> held = {0.25f, 0.5f, 0.75f};
    std::vector<float> tooLong(static_cast<size_t>(SNV_MAX_MOTION_SAMPLES) + 1);
    for (const BlockKind& kind : BlockKinds()) {
        SCOPED_TRACE(kind.name);
        ASSERT_EQ(0, kind.load(held.data(), held.data(), 3));
        EXPECT_EQ(1, kind.load(tooLong.data(), tooLong.data(), SNV_MAX_MOTION_SAMPLES + 1));
        EXPECT_STREQ(L"A motion block of 16777217 samples was refused: the engine holds 16777216 at most.",
                     SNV_GetLastError());
        int size = -1;
        ASSERT_EQ(0, kind.size(&size));
        EXPECT_EQ(3, size) << "the block held before stays";
    }
}

TEST_F(MotionData, RecordedRotationIsSavedResetAndPlayedBack)
{
    SNV_RotateListener(45.0f, true);
    ASSERT_TRUE(WaitFor([&] { return api->Value(kAzimuth) == 45.0f; }));
    ASSERT_EQ(0, SNV_SetRecordMotion(0, true));
    api->RenderToFile();
    ASSERT_EQ(0, SNV_Play());
    // A block's value each: the switch may reach the module a few blocks
    // after the start, so the recording itself is watched, not the clock.
    int count = 0;
    ASSERT_TRUE(WaitFor([&] { return SNV_GetListenerRotationDataSize(&count) == 0 && count >= 100; })) << count;
    ASSERT_EQ(0, SNV_SetRecordMotion(0, false));
    ASSERT_TRUE(WaitFor([&] { return api->Value(303) == 0.0f; }));
    ASSERT_EQ(0, SNV_Stop());

    ASSERT_EQ(0, SNV_GetListenerRotationDataSize(&count));
    EXPECT_GE(count, 100);
    const std::vector<float> recorded = RotationBlock();
    EXPECT_EQ(static_cast<size_t>(count), recorded.size());
    EXPECT_EQ(std::vector<float>(recorded.size(), 45.0f), recorded);

    ASSERT_EQ(0, SNV_ResetMotionData(0, 1));
    ASSERT_EQ(0, SNV_GetListenerRotationDataSize(&count));
    EXPECT_LE(count, 1) << "cleared";

    // Back in, with values that change every block so each one is heard.
    std::vector<float> block(recorded.size());
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = 100.0f + static_cast<float>(i);
    ASSERT_EQ(0, SNV_LoadListenerRotationData(block.data(), static_cast<int>(block.size())));
    ASSERT_EQ(0, SNV_GetListenerRotationDataSize(&count));
    ASSERT_EQ(static_cast<int>(block.size()), count);
    CallbackLog& rotations = heard;
    ASSERT_EQ(0, SNV_SetListenerRotationCallback(CallbackLog::Record, &rotations));
    ASSERT_EQ(0, SNV_SetPlayMotion(0, true));
    api->Editor().SetParameterValueAndWait(600, 0.0f, 0, false);  // paced by the Null device again
    // A stopped decoder has closed its file.
    ASSERT_EQ(0, SNV_LoadPrimaryAudioFile(Wide(songPath).c_str(), &song));
    ASSERT_EQ(0, SNV_Play());
    ASSERT_TRUE(rotations.WaitForCalls(30));
    SNV_Stop();
    SNV_RemoveListenerRotationCallback(CallbackLog::Record);

    // A callback reads the value when it runs, which may already be a later
    // block's: the i-th call is for the i-th value played or one after it.
    const std::vector<CallbackCall> calls = rotations.Calls();
    for (size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(kAzimuth, calls[i].id);
        EXPECT_NE(std::this_thread::get_id(), calls[i].thread);
        EXPECT_GE(calls[i].value, 100.0f + static_cast<float>(i)) << "one recorded value per block";
        EXPECT_LT(calls[i].value, 100.0f + static_cast<float>(block.size()));
        if (i > 0) {
            EXPECT_LE(calls[i - 1].value, calls[i].value) << "in order";
        }
    }
}

TEST_F(MotionBlocks, TranslationBlocksGoInAndComeBack)
{
    const std::vector<float> xs = {0.2f, 0.3f, 0.4f};
    const std::vector<float> ys = {0.8f, 0.7f, 0.6f};
    CallbackLog& moves = heard;
    ASSERT_EQ(0, SNV_SetTranslationCallback(CallbackLog::Record, &moves));
    ASSERT_EQ(0, SNV_LoadListenerTranslationData(xs.data(), ys.data(), 3));
    int count = 0;
    ASSERT_EQ(0, SNV_GetListenerTranslationDataSize(&count));
    ASSERT_EQ(3, count);
    const float* x = nullptr;
    const float* y = nullptr;
    ASSERT_EQ(0, SNV_GetListenerTranslationData2(&x, &y, &count));
    ASSERT_EQ(3, count);
    EXPECT_EQ(xs, std::vector<float>(x, x + 3));
    EXPECT_EQ(ys, std::vector<float>(y, y + 3));
    EXPECT_TRUE(moves.WaitForCalls(1)) << "a load while stopped publishes the position";
    EXPECT_EQ(205, moves.Calls().front().id);
    EXPECT_EQ(0, moves.Calls().front().index) << "the listener's recorder";
    float px = 0.0f;
    float py = 0.0f;
    ASSERT_EQ(0, SNV_GetListenerTranslation(&px, &py));
    EXPECT_EQ(0.2f, px);
    EXPECT_EQ(0.8f, py);
    SNV_RemoveTranslationCallback(CallbackLog::Record);

    // A stereo primary's second channel is room channel 2.
    SNV_AudioFileChannels song{};
    song.count = 2;
    song.channels[0] = 1;
    song.channels[1] = 2;
    const std::vector<float> sx = {0.1f, 0.15f, 0.2f, 0.25f, 0.3f};
    const std::vector<float> sy = {0.9f, 0.85f, 0.8f, 0.75f, 0.7f};
    ASSERT_EQ(0, SNV_LoadSourceTranslationData(&song, 1, sx.data(), sy.data(), 5));
    ASSERT_EQ(0, SNV_GetSourceTranslationDataSize(&song, 1, &count));
    ASSERT_EQ(5, count);
    ASSERT_EQ(0, SNV_GetSourceTranslationData2(&song, 1, &x, &y, &count));
    ASSERT_EQ(5, count);
    EXPECT_EQ(sx, std::vector<float>(x, x + 5));
    EXPECT_EQ(sy, std::vector<float>(y, y + 5));
    ASSERT_EQ(0, SNV_GetSourceTranslationDataSize(&song, 0, &count));
    EXPECT_LE(count, 1) << "room channel 1 holds nothing";
    EXPECT_EQ(0, SNV_GetListenerTranslationData(nullptr, nullptr));
    EXPECT_EQ(1, SNV_GetSourceTranslationData(&song, 1, nullptr, nullptr));
}

TEST_F(MotionData, PlayedTranslationMovesTheListenerBlockByBlock)
{
    std::vector<float> xs(60);
    std::vector<float> ys(60, 0.5f);
    for (size_t i = 0; i < xs.size(); ++i)
        xs[i] = 0.2f + 0.01f * static_cast<float>(i);
    ASSERT_EQ(0, SNV_LoadListenerTranslationData(xs.data(), ys.data(), static_cast<int>(xs.size())));
    int count = 0;
    ASSERT_EQ(0, SNV_GetListenerTranslationDataSize(&count));
    ASSERT_EQ(60, count);
    CallbackLog& moves = heard;
    ASSERT_EQ(0, SNV_SetTranslationCallback(CallbackLog::Record, &moves));
    ASSERT_EQ(0, SNV_SetPlayMotion(1, true)) << "room item 1 is the listener's recorder";
    ASSERT_EQ(0, SNV_Play());
    ASSERT_TRUE(moves.WaitForCalls(10));
    EXPECT_TRUE(WaitFor([&] { return api->Value(kPosX, 1) > 0.3f; }));
    SNV_Stop();
    SNV_RemoveTranslationCallback(CallbackLog::Record);
    for (const CallbackCall& call : moves.Calls())
        EXPECT_EQ(205, call.id);
}

}  // namespace
