#pragma once

#include <vector>

namespace sonvia::motion {

// Appends in to out at factor times fewer samples, by whole steps only:
// above 1 every trunc(factor)-th sample is kept; at or below 1 every sample
// is repeated trunc(1 / factor) times (a single sample stays single). A
// factor that is not a positive finite number (or is below 1e-9) copies the
// samples unchanged.
void ResampleWholeSteps(const std::vector<float>& in, float factor, std::vector<float>& out);

}  // namespace sonvia::motion
