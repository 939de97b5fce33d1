/*
 * Runs one side of the reverb block by block: the input is diffused, the combs' weighted outputs
 * are summed into a wet block, and that block is added late to the dry signal. Samples delayed
 * past the end of a block come from the previous call's wet block. Allocate must come first, since
 * it fixes the number of samples Process handles.
 */
#include "SchroederReverberator.h"

#include <algorithm>

namespace sonvia::dsp {

void SchroederReverberator::Allocate(int blockLength)
{
    blockLength_ = std::max(blockLength, 0);
    const auto size = static_cast<std::size_t>(blockLength_);
    for (auto& allPass : allPasses_)
        allPass.Allocate();
    for (auto& comb : combs_)
        comb.Allocate();
    diffused_.assign(size, 0.0f);
    combOut_.assign(size, 0.0f);
    wet_.assign(size, 0.0f);
    previousWet_.assign(size, 0.0f);
}

void SchroederReverberator::Release()
{
    blockLength_ = 0;
    for (auto& allPass : allPasses_)
        allPass.Release();
    for (auto& comb : combs_)
        comb.Release();
    // clear() would keep the capacity; swapping with an empty vector gives the memory back.
    std::vector<float>().swap(diffused_);
    std::vector<float>().swap(combOut_);
    std::vector<float>().swap(wet_);
    std::vector<float>().swap(previousWet_);
}

void SchroederReverberator::Clear()
{
    for (auto& allPass : allPasses_)
        allPass.Clear();
    for (auto& comb : combs_)
        comb.Clear();
    std::fill(previousWet_.begin(), previousWet_.end(), 0.0f);
}

void SchroederReverberator::Process(const float* in, float* out, int preDelay)
{
    const int frames = blockLength_;
    if (frames == 0)
        return;
    float* diffused = diffused_.data();
    float* combOut = combOut_.data();
    float* wet = wet_.data();

    // The input is read here before out is written, which lets both be the same block.
    allPasses_[0].Process(in, diffused, frames);
    allPasses_[1].Process(diffused, diffused, frames);

    std::fill(wet, wet + frames, 0.0f);
    for (int i = 0; i < kCombCount; ++i) {
        combs_[i].Process(diffused, combOut, frames);
        const float gain = outputGains_[i];
        for (int n = 0; n < frames; ++n)
            wet[n] += gain * combOut[n];
    }

    const int delay = std::clamp(preDelay, 0, frames);
    // With 8 frames and a delay of 3, out[0..2] take previousWet_[5..7] and out[3] takes wet[0]; a
    // delay of 8 uses the previous block alone.
    const float* previous = previousWet_.data() + (frames - delay);
    for (int n = 0; n < delay; ++n)
        out[n] = in[n] + previous[n];
    for (int n = delay; n < frames; ++n)
        out[n] = in[n] + wet[n - delay];

    // Swapping keeps both buffers; nothing is allocated.
    wet_.swap(previousWet_);
}

}  // namespace sonvia::dsp
