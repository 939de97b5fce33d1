#include "AllPassFilter.h"

#include "FlushDenormal.h"

#include <algorithm>

namespace sonvia::dsp {

namespace {
// A power of two, so every index wraps with a mask.
constexpr int kLineLength = AllPassFilter::kMaxDelay;
constexpr int kLineMask = kLineLength - 1;
static_assert((kLineLength & kLineMask) == 0, "line length must be a power of two");
}  // namespace

void AllPassFilter::Allocate()
{
    line_.assign(kLineLength, 0.0f);
    writePos_ = 0;
}

void AllPassFilter::Release()
{
    std::vector<float>().swap(line_);
    writePos_ = 0;
}

void AllPassFilter::Clear()
{
    std::fill(line_.begin(), line_.end(), 0.0f);
    writePos_ = 0;
}

void AllPassFilter::Configure(int delay, double gain)
{
    delay_ = std::clamp(delay, 0, kMaxDelay);
    gain_ = gain;
}

void AllPassFilter::Process(const float* in, float* out, int frames)
{
    if (delay_ == 0 || line_.empty()) {
        if (in != out)
            std::copy(in, in + frames, out);
        return;
    }
    float* line = line_.data();
    int write = writePos_;
    for (int n = 0; n < frames; ++n) {
        const double x = in[n];
        // With delay == line length the read slot is the write slot; it is read first.
        const double old = line[(write - delay_) & kLineMask];
        const double feed = gain_ * (old - x);
        line[write] = FlushDenormal(static_cast<float>(x + feed));
        out[n] = static_cast<float>(old + feed);
        write = (write + 1) & kLineMask;
    }
    writePos_ = write;
}

}  // namespace sonvia::dsp
