#include "FirstOrderFilter.h"

#include <cmath>

namespace sonvia::dsp {

void FirstOrderFilter::Process(const FirstOrderCoefficients& c, const float* in, float* out, int frames)
{
    float x1 = x1_;
    float y1 = y1_;
    for (int n = 0; n < frames; ++n) {
        const float x = in[n];
        // Each term is rounded to float on its own before the sum.
        float y = static_cast<float>(c.b0 * x);
        y += static_cast<float>(c.b1 * x1 - c.a1 * y1);
        out[n] = y;
        x1 = x;
        y1 = y;
    }
    x1_ = x1;
    y1_ = std::fabs(y1) < kHistoryThreshold ? 0.0f : y1;
}

void FirstOrderFilter::Clear()
{
    x1_ = 0.0f;
    y1_ = 0.0f;
}

}  // namespace sonvia::dsp
