/*
 * Runs the room model without the module around it. The constructor sets up the model and two ear
 * buffers of one block; RenderBlock overwrites those buffers each time, and RenderChannels cuts
 * long channels into blocks and times them.
 */
#include "RoomCoreRenderer.h"

#include "CpuTime.h"

#include <algorithm>

namespace {
constexpr int kRoomModuleId = 2;
constexpr int kEarCount = 2;
constexpr float kEarOffset = 90.0f;
}  // namespace

RoomCoreRenderer::RoomCoreRenderer(int sources, int blockFrames, int sampleRate)
    : mModel(kRoomModuleId), mSources(sources), mBlockFrames(blockFrames),
      mLeft(static_cast<std::size_t>(blockFrames)), mRight(static_cast<std::size_t>(blockFrames))
{
    for (int s = 0; s < sources; ++s)
        mModel.AddSource();
    mModel.Initialize(sources, kEarCount, blockFrames, sampleRate);
}

void RoomCoreRenderer::RenderBlock(const std::vector<const float*>& inputs)
{
    // Sources are added into the buffers, so without this the last block would be heard again.
    std::fill(mLeft.begin(), mLeft.end(), 0.0f);
    std::fill(mRight.begin(), mRight.end(), 0.0f);
    mModel.SetListenerRotation(0.0f, kEarOffset);
    for (int s = 0; s < mSources; ++s)
        mModel.ProcessSource(s, inputs[static_cast<std::size_t>(s)], mLeft.data(), mRight.data());
}

double RoomCoreRenderer::RenderChannels(const std::vector<std::vector<float>>& channels)
{
    const std::size_t frames = channels.empty() ? 0 : channels[0].size();
    std::vector<const float*> inputs(static_cast<std::size_t>(mSources));
    const double start = ThisThreadCpuSeconds();
    // Only whole blocks pass: 5,000 frames in blocks of 2,048 give two, and 904 frames are left
    // out.
    for (std::size_t at = 0; at + static_cast<std::size_t>(mBlockFrames) <= frames; at += static_cast<std::size_t>(mBlockFrames)) {
        // Fewer channels than sources are shared in turn. With no channels frames is 0, so this
        // modulo is not reached.
        for (int s = 0; s < mSources; ++s)
            inputs[static_cast<std::size_t>(s)] = channels[static_cast<std::size_t>(s) % channels.size()].data() + at;
        RenderBlock(inputs);
    }
    return ThisThreadCpuSeconds() - start;
}
