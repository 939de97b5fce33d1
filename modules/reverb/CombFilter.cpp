#include "CombFilter.h"

#include "FlushDenormal.h"

#include <algorithm>

namespace sonvia::dsp {

namespace {
constexpr int kRingMask = CombFilter::kRingLength - 1;
static_assert((CombFilter::kRingLength & kRingMask) == 0, "ring length must be a power of two");
static_assert(CombFilter::kMaxDelay < CombFilter::kRingLength, "ring must hold the longest delay");
}  // namespace

void CombFilter::Allocate()
{
    ring_.assign(kRingLength, 0.0f);
    writePos_ = 0;
}

void CombFilter::Release()
{
    std::vector<float>().swap(ring_);
    writePos_ = 0;
}

void CombFilter::Clear()
{
    std::fill(ring_.begin(), ring_.end(), 0.0f);
    writePos_ = 0;
}

void CombFilter::Configure(int delay, double gain)
{
    delay_ = std::clamp(delay, 0, kMaxDelay);
    gain_ = gain;
}

void CombFilter::Process(const float* in, float* out, int frames)
{
    if (delay_ == 0 || ring_.empty()) {
        if (in != out)
            std::copy(in, in + frames, out);
        return;
    }
    float* ring = ring_.data();
    int write = writePos_;
    for (int n = 0; n < frames; ++n) {
        const double x = in[n];
        const float old = ring[(write - delay_) & kRingMask];
        ring[write] = FlushDenormal(static_cast<float>(x + gain_ * (old - x)));
        out[n] = old;
        write = (write + 1) & kRingMask;
    }
    writePos_ = write;
}

}  // namespace sonvia::dsp
