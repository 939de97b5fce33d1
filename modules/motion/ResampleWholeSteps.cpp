#include "ResampleWholeSteps.h"

#include <algorithm>
#include <cmath>

namespace sonvia::motion {

namespace {

// Any step beyond every length a recording can have keeps sample 0 alone;
// the cap keeps the count and the index sums far from overflowing.
constexpr double kLongestStep = 1.0e15;

}  // namespace

std::size_t WholeStep::Length(std::size_t n) const
{
    if (!repeats)
        return n / count + (n % count != 0 ? 1 : 0);
    return n == 1 ? 1 : n * count;
}

std::size_t WholeStep::Source(std::size_t i, std::size_t n) const
{
    if (!repeats)
        return i * count;
    return n == 1 ? 0 : i / count;
}

WholeStep WholeStepOf(float factor)
{
    // Factors no recording basis produces: kept as they are rather than blown up.
    if (!(factor > 1.0e-9f) || !std::isfinite(factor))
        return {};
    if (factor > 1.0f)
        return {false, static_cast<std::size_t>(std::min(std::trunc(static_cast<double>(factor)), kLongestStep))};
    return {true, static_cast<std::size_t>(1.0 / factor)};
}

void ResampleWholeSteps(const std::vector<float>& in, float factor, std::vector<float>& out)
{
    ResampleWholeSteps(in.data(), in.size(), WholeStepOf(factor), out);
}

void ResampleWholeSteps(const float* in, std::size_t count, const WholeStep& step, std::vector<float>& out)
{
    if (!step.repeats) {
        out.reserve(out.size() + step.Length(count));
        for (std::size_t i = 0; i < count; i += step.count)
            out.push_back(in[i]);
        return;
    }
    if (count == 1) {
        out.push_back(in[0]);
        return;
    }
    out.reserve(out.size() + count * step.count);
    for (std::size_t i = 0; i < count; ++i)
        out.insert(out.end(), step.count, in[i]);
}

}  // namespace sonvia::motion
