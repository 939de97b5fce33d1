#pragma once

#include <vector>

namespace sonvia::dsp {

// Feedback comb H(z) = (1 - g) z^-M / (1 - g z^-M); M in samples, g linear.
class CombFilter {
public:
    static constexpr int kRingLength = 4096;
    static constexpr int kMaxDelay = 2048;

    // Allocates the ring (zeroed).
    void Allocate();
    void Release();
    void Clear();

    // delay is limited to 0..kMaxDelay; a delay of 0 passes the signal unchanged.
    void Configure(int delay, double gain);
    void SetGain(double gain) { gain_ = gain; }

    // in and out may be the same block.
    void Process(const float* in, float* out, int frames);

    int Delay() const { return delay_; }
    double Gain() const { return gain_; }

private:
    std::vector<float> ring_;
    int writePos_ = 0;
    int delay_ = 0;
    double gain_ = 0.0;
};

}  // namespace sonvia::dsp
