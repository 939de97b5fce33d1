#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <tuple>
#include <utility>
#include <vector>

#include "CHeadShadow.h"
#include "CShoeBoxModel.h"
#include "ReferencePathRing.h"

using namespace sonvia::room;

namespace {

constexpr int kSources = 3;
constexpr int kPaths = 7;  // the direct path and six images

CSource& PathOf(CShoeBoxModel& model, int id, int path)
{
    const CSource* found = path == 0 ? model.FindSource(id) : model.FindImageSource(id, path - 1);
    return const_cast<CSource&>(*found);
}

struct SceneReach {
    unsigned longest = 0;  // delay of any path, samples
    unsigned shortest = CDelayLine::kLength;
    // Blocks of a source whose paths all read closer than a ring less two
    // blocks (the model may write such a block into the lines before its
    // paths read it), and the others.
    int near = 0;
    int far = 0;
};

// The model rendered next to every one of its paths as a ring of its own,
// while the scene moves: both ears must match sample for sample.
SceneReach RenderMovingScene(int blockSize, int sampleRate, unsigned seed, float roomScale)
{
    SCOPED_TRACE("block " + std::to_string(blockSize) + ", room x" + std::to_string(roomScale));
    std::mt19937 random(seed);
    auto uniform = [&](float low, float high) { return std::uniform_real_distribution<float>(low, high)(random); };

    CShoeBoxModel model(2);
    for (int id = 0; id < kSources; ++id)
        model.AddSource();
    model.SetRoomSize(5.64f * roomScale, 8.84f * roomScale, 4.0f);
    model.Initialize(kSources, 2, blockSize, sampleRate);

    CHeadShadow shadow(2);
    shadow.Initialize(kSources, blockSize);
    shadow.CalculateFilterCoeffs(0.0875f, 343.0f, static_cast<float>(sampleRate));
    std::array<std::array<std::array<ReferencePathRing, 2>, kPaths>, kSources> rings;
    for (int id = 0; id < kSources; ++id)
        for (int path = 0; path < kPaths; ++path)
            for (int ear = 0; ear < 2; ++ear)
                rings[id][path][ear].Start(PathOf(model, id, path).outputs[ear].delay);

    std::vector<std::vector<float>> inputs(kSources, std::vector<float>(static_cast<std::size_t>(blockSize)));
    std::vector<float> left(inputs[0].size()), right(left.size()), expectedLeft(left.size()), expectedRight(left.size());
    double phase = 0.0;
    SceneReach reach;
    const int blocks = 60;
    for (int block = 0; block < blocks; ++block) {
        // The listener turns and walks, sources wander, one sits on the
        // listener now and then (delays near zero), the room changes its
        // walls, the limit goes off for a while and rendering pauses once.
        // The last blocks keep still, so the paths settle at steady gains.
        const int moving = std::min(block, 44);
        model.SetListenerRotation(7.0f * moving, 72.0f);
        model.SetListenerPosition(0.5f, 0.5f + 0.002f * moving, 0.67f);
        for (int id = 0; id < kSources && block == moving; ++id) {
            if (block % 11 == 5 && id == 1)
                model.SetSourcePosition(id, 0.5f, 0.5f + 0.002f * block, 0.67f);
            else if (block % 3 != 0)
                model.SetSourcePosition(id, uniform(0.05f, 0.95f), uniform(0.05f, 0.95f), uniform(0.2f, 0.9f));
        }
        if (block == 20)
            model.SetReflectionCoeff(3, -12.0f);
        if (block == 30 || block == 40)
            model.LimitMaxResample(block == 40);
        model.enabled = block != 25;

        for (auto& input : inputs)
            for (float& sample : input) {
                sample = static_cast<float>(std::sin(phase)) * uniform(0.5f, 1.0f);
                phase += 0.05;
            }
        std::fill(left.begin(), left.end(), 0.0f);
        std::fill(right.begin(), right.end(), 0.0f);
        expectedLeft = left;
        expectedRight = right;
        for (int id = 0; id < kSources; ++id) {
            unsigned farthest = 0;
            for (int path = 0; path < kPaths; ++path)
                for (int ear = 0; ear < 2; ++ear)
                    farthest = std::max(farthest, PathOf(model, id, path).outputs[ear].cursor.GetDelay());
            const bool near = farthest + static_cast<unsigned>(blockSize) <= CDelayLine::kLength - static_cast<unsigned>(blockSize);
            (near ? reach.near : reach.far) += model.enabled ? 1 : 0;
            const float* in = inputs[id].data();
            EXPECT_EQ(model.ProcessSource(id, in, left.data(), right.data()), 0);
            if (!model.enabled) {
                std::vector<float>& side = id % 2 == 0 ? expectedLeft : expectedRight;
                for (int n = 0; n < blockSize; ++n)
                    side[n] += in[n];
                continue;
            }
            shadow.Filter(id, in);
            for (int ear = 0; ear < 2; ++ear)
                for (int path = 0; path < kPaths; ++path) {
                    const CSource& source = PathOf(model, id, path);
                    rings[id][path][ear].Block(source.outputs[ear], source.limitMaxResample, in, shadow.Output(id),
                                               blockSize, ear == 0 ? expectedLeft.data() : expectedRight.data());
                }
        }
        EXPECT_EQ(expectedLeft, left) << "block " << block;
        EXPECT_EQ(expectedRight, right) << "block " << block;
        for (int id = 0; id < kSources; ++id)
            for (int path = 0; path < kPaths; ++path)
                for (int ear = 0; ear < 2; ++ear) {
                    const unsigned delay = PathOf(model, id, path).outputs[ear].cursor.GetDelay();
                    EXPECT_EQ(delay, rings[id][path][ear].Delay());
                    reach.longest = std::max(reach.longest, delay);
                    reach.shortest = std::min(reach.shortest, delay);
                }
        if (::testing::Test::HasFailure())
            break;
    }
    return reach;
}

}  // namespace

TEST(RoomModelPaths, SharedLinesSoundAsEveryPathsOwnRingWhileTheSceneMoves)
{
    // A source on the listener brings delays down to a few samples.
    EXPECT_LT(RenderMovingScene(2048, 44100, 1, 1.0f).shortest, 20u);
    RenderMovingScene(256, 48000, 2, 1.0f);
    // Blocks that do not divide the ring: a block put into the lines first
    // may wrap round its end.
    RenderMovingScene(1000, 44100, 3, 1.0f);
    // Paths of 14000 samples and more: reads reach back close to a whole
    // ring, and sources come and go between blocks the lines can take first
    // and blocks they cannot.
    const SceneReach wide = RenderMovingScene(2048, 44100, 4, 9.5f);
    EXPECT_GT(wide.longest, 14000u);
    EXPECT_GT(wide.near, 0);
    EXPECT_GT(wide.far, 0);
    EXPECT_GT(RenderMovingScene(8192, 44100, 5, 14.0f).longest, 14000u);
}

TEST(RoomModelPaths, ABlockWithNothingChangedSoundsAsIfEverythingWereDerivedAgain)
{
    // With the trace log on the model derives every path in every block.
    constexpr int kBlockSize = 512;
    CShoeBoxModel quiet(2);
    CShoeBoxModel tracing(2, RoomLog([](int, int, const std::wstring&) {}, kLogTrace));
    CShoeBoxModel* models[] = {&quiet, &tracing};
    for (CShoeBoxModel* model : models) {
        for (int id = 0; id < kSources; ++id)
            model->AddSource();
        model->Initialize(kSources, 2, kBlockSize, 44100);
    }
    std::mt19937 random(9);
    auto uniform = [&](float low, float high) { return std::uniform_real_distribution<float>(low, high)(random); };
    std::vector<float> in(kBlockSize);
    for (int block = 0; block < 80; ++block) {
        // Now and then one thing changes; mostly nothing does.
        const int what = block % 9;
        const float x = uniform(0.1f, 0.9f), y = uniform(0.1f, 0.9f), value = uniform(-12.0f, 0.0f);
        for (CShoeBoxModel* model : models) {
            if (what == 1)
                model->SetSourcePosition(block % kSources, x, y, 0.5f);
            else if (what == 3)
                model->SetListenerRotation(10.0f * block, 72.0f);
            else if (what == 5)
                model->SetReflectionCoeff(static_cast<unsigned>(block % 7), value);
            else if (what == 7)
                model->SetSourceGain(block % kSources, 0.5f);
            else if (what == 8)
                model->SetListenerPosition(0.5f, y, 0.67f);
        }
        for (float& sample : in)
            sample = uniform(-1.0f, 1.0f);
        std::vector<float> left[2], right[2];
        for (int m = 0; m < 2; ++m) {
            left[m].assign(kBlockSize, 0.0f);
            right[m].assign(kBlockSize, 0.0f);
            for (int id = 0; id < kSources; ++id)
                models[m]->ProcessSource(id, in.data(), left[m].data(), right[m].data());
        }
        ASSERT_EQ(left[1], left[0]) << "block " << block;
        ASSERT_EQ(right[1], right[0]) << "block " << block;
        for (int id = 0; id < kSources; ++id)
            for (int path = 0; path < kPaths; ++path)
                for (int ear = 0; ear < 2; ++ear) {
                    const SOutputChannel& a = PathOf(quiet, id, path).outputs[ear];
                    const SOutputChannel& b = PathOf(tracing, id, path).outputs[ear];
                    ASSERT_EQ(std::make_tuple(a.angle, a.scale, a.scale_1, a.prevScale, a.prevScale_1, a.delay, a.prevDelay),
                              std::make_tuple(b.angle, b.scale, b.scale_1, b.prevScale, b.prevScale_1, b.delay, b.prevDelay))
                        << "block " << block << ", source " << id << ", path " << path << ", ear " << ear;
                }
    }
}
