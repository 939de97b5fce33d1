#pragma once

#include "CShoeBoxModel.h"

#include <vector>

// The room DSP core with N sources at its default places, driven block by
// block as the room module drives it: both ears cleared, the head turned,
// every source added in.
class RoomCoreRenderer {
public:
    RoomCoreRenderer(int sources, int blockFrames, int sampleRate);

    // inputs: one block per source.
    void RenderBlock(const std::vector<const float*>& inputs);
    // Renders whole channels (one per source, equal lengths) in blocks and
    // returns the calling thread's CPU seconds; a last part block is left out.
    double RenderChannels(const std::vector<std::vector<float>>& channels);

    int Sources() const { return mSources; }
    const std::vector<float>& Left() const { return mLeft; }

private:
    sonvia::room::CShoeBoxModel mModel;
    int mSources;
    int mBlockFrames;
    std::vector<float> mLeft;
    std::vector<float> mRight;
};
