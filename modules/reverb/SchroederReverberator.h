#pragma once

#include "AllPassFilter.h"
#include "CombFilter.h"

#include <array>
#include <vector>

namespace sonvia::dsp {

// One side of the reverb: two all-passes in series feeding four parallel
// combs, whose weighted sum is delayed and added to the dry block.
class SchroederReverberator {
public:
    static constexpr int kAllPassCount = 2;
    static constexpr int kCombCount = 4;

    // Allocates every line and scratch block for blocks of blockLength samples.
    void Allocate(int blockLength);
    void Release();
    // Silences every line; allocates nothing.
    void Clear();
    bool IsAllocated() const { return blockLength_ > 0; }
    int BlockLength() const { return blockLength_; }

    AllPassFilter& AllPass(int k) { return allPasses_[k]; }
    const AllPassFilter& AllPass(int k) const { return allPasses_[k]; }
    CombFilter& Comb(int i) { return combs_[i]; }
    const CombFilter& Comb(int i) const { return combs_[i]; }

    void SetOutputGain(int i, float gain) { outputGains_[i] = gain; }
    float OutputGain(int i) const { return outputGains_[i]; }

    // out := in + wet delayed by preDelay samples, cut to one block.
    // Both blocks hold BlockLength() samples and may be the same block.
    void Process(const float* in, float* out, int preDelay);

private:
    std::array<AllPassFilter, kAllPassCount> allPasses_;
    std::array<CombFilter, kCombCount> combs_;
    std::array<float, kCombCount> outputGains_{};
    int blockLength_ = 0;
    std::vector<float> diffused_;
    std::vector<float> combOut_;
    std::vector<float> wet_;
    // The wet block of the previous call, the source of the delayed samples.
    std::vector<float> previousWet_;
};

}  // namespace sonvia::dsp
