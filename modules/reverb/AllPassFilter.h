#pragma once

#include <vector>

namespace sonvia::dsp {

// Schroeder all-pass H(z) = (z^-M - g) / (1 - g z^-M); M in samples, g linear.
class AllPassFilter {
public:
    static constexpr int kMaxDelay = 256;

    // Allocates the line (zeroed).
    void Allocate();
    void Release();
    void Clear();

    // delay is limited to 0..kMaxDelay; a delay of 0 passes the signal unchanged.
    void Configure(int delay, double gain);

    // in and out may be the same block.
    void Process(const float* in, float* out, int frames);

    int Delay() const { return delay_; }
    double Gain() const { return gain_; }

private:
    std::vector<float> line_;
    int writePos_ = 0;
    int delay_ = 0;
    double gain_ = 0.0;
};

}  // namespace sonvia::dsp
