#pragma once

#include <cstddef>
#include <vector>

namespace sonvia::motion {

// One whole-step resampling: either every count-th sample is kept, or every
// sample is repeated count times (a single sample stays single). A count of
// 1 leaves the samples as they are.
struct WholeStep {
    bool repeats = false;
    std::size_t count = 1;

    bool KeepsAsIs() const { return count == 1; }
    // How many samples n samples become.
    std::size_t Length(std::size_t n) const;
    // The index, among n samples, of the one that output sample i copies.
    std::size_t Source(std::size_t i, std::size_t n) const;
};

// The step a factor gives: above 1, factor times fewer samples, every
// trunc(factor)-th sample kept; at or below 1, every sample repeated
// trunc(1 / factor) times. A factor that is not a positive finite number (or
// is below 1e-9) keeps the samples as they are.
WholeStep WholeStepOf(float factor);

// Appends in to out resampled by the step of factor.
void ResampleWholeSteps(const std::vector<float>& in, float factor, std::vector<float>& out);
void ResampleWholeSteps(const float* in, std::size_t count, const WholeStep& step, std::vector<float>& out);

}  // namespace sonvia::motion
