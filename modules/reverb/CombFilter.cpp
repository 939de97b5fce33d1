#include "CombFilter.h"

#include "FlushDenormal.h"
#include "WideVectors.h"

#include <algorithm>

namespace sonvia::dsp {

namespace {
constexpr int kRingMask = CombFilter::kRingLength - 1;
static_assert((CombFilter::kRingLength & kRingMask) == 0, "ring length must be a power of two");
static_assert(CombFilter::kMaxDelay < CombFilter::kRingLength, "ring must hold the longest delay");

// One run: no sample it reads is written in it, so it has no recursion left.
// The input and the output may be the same block, never the ring.
SONVIA_WIDE_VECTORS void CombRun(const float* __restrict source, float* __restrict target, const float* x, float* y,
                                 double gain, int run)
{
    for (int n = 0; n < run; ++n) {
        const double sample = x[n];
        const float old = source[n];
        target[n] = FlushDenormal(static_cast<float>(sample + gain * (old - sample)));
        y[n] = old;
    }
}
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
    int done = 0;
    // In runs no longer than the delay (and short of either position's wrap)
    // no sample read was written in the same run, so the run has no
    // recursion left and vectorizes.
    while (done < frames) {
        const int read = (write - delay_) & kRingMask;
        const int run = std::min({frames - done, delay_, kRingLength - write, kRingLength - read});
        CombRun(ring + read, ring + write, in + done, out + done, gain_, run);
        write = (write + run) & kRingMask;
        done += run;
    }
    writePos_ = write;
}

}  // namespace sonvia::dsp
