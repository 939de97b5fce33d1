#pragma once

namespace sonvia::dsp {

// H(z) = (b0 + b1 z^-1) / (1 + a1 z^-1); coefficients dimensionless.
struct FirstOrderCoefficients {
    double b0 = 1.0;
    double b1 = 0.0;
    double a1 = 0.0;
};

// One first-order recursive stage: the input and output history of one
// signal. Coefficients are passed in so that many histories share them.
class FirstOrderFilter {
public:
    // Output history below this magnitude is flushed after each block.
    static constexpr float kHistoryThreshold = 1e-10f;

    // in and out may be the same block.
    void Process(const FirstOrderCoefficients& c, const float* in, float* out, int frames);
    void Clear();

    float InputHistory() const { return x1_; }
    float OutputHistory() const { return y1_; }

private:
    float x1_ = 0.0f;
    float y1_ = 0.0f;
};

}  // namespace sonvia::dsp
