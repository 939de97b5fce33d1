#include "ResampleWholeSteps.h"

#include <cmath>

namespace sonvia::motion {

void ResampleWholeSteps(const std::vector<float>& in, float factor, std::vector<float>& out)
{
    // Factors no recording basis produces: copied rather than blown up.
    if (!(factor > 1.0e-9f) || !std::isfinite(factor)) {
        out.insert(out.end(), in.begin(), in.end());
        return;
    }
    if (factor > 1.0f) {
        const double wholeSteps = std::trunc(static_cast<double>(factor));
        const std::size_t step = wholeSteps >= static_cast<double>(in.size()) ? in.size() + 1
                                                                              : static_cast<std::size_t>(wholeSteps);
        for (std::size_t i = 0; i < in.size(); i += step)
            out.push_back(in[i]);
        return;
    }
    if (in.size() == 1) {
        out.push_back(in[0]);
        return;
    }
    const std::size_t repeats = static_cast<std::size_t>(1.0 / factor);
    out.reserve(out.size() + in.size() * repeats);
    for (float sample : in)
        out.insert(out.end(), repeats, sample);
}

}  // namespace sonvia::motion
