#include "AllPassFilter.h"

#include "FlushDenormal.h"
#include "WideVectors.h"

#include <algorithm>

namespace sonvia::dsp {

namespace {
// A power of two, so every index wraps with a mask.
constexpr int kLineLength = AllPassFilter::kMaxDelay;
constexpr int kLineMask = kLineLength - 1;
static_assert((kLineLength & kLineMask) == 0, "line length must be a power of two");

// One run: no sample it reads was written earlier in it. With the delay at
// the line's length the run reads and writes the same slots, each read
// before it is written; the input and the output may be the same block.
SONVIA_WIDE_VECTORS void AllPassRun(const float* source, float* target, const float* x, float* y, double gain, int run)
{
    for (int n = 0; n < run; ++n) {
        const double sample = x[n];
        const double old = source[n];
        const double feed = gain * (old - sample);
        target[n] = FlushDenormal(static_cast<float>(sample + feed));
        y[n] = static_cast<float>(old + feed);
    }
}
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
    int done = 0;
    // In runs no longer than the delay (and short of either position's wrap)
    // no sample read was written earlier in the same run; with the delay at
    // the line's length each slot is read before it is written, as before.
    while (done < frames) {
        const int read = (write - delay_) & kLineMask;
        const int run = std::min({frames - done, delay_, kLineLength - write, kLineLength - read});
        AllPassRun(line + read, line + write, in + done, out + done, gain_, run);
        write = (write + run) & kLineMask;
        done += run;
    }
    writePos_ = write;
}

}  // namespace sonvia::dsp
