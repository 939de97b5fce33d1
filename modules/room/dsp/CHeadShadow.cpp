#include "CHeadShadow.h"

#include "WideVectors.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace sonvia::room {

namespace {

// Below this a decaying history is flushed, so an idle filter rests at zero
// instead of running on denormals.
constexpr double kFlushLevel = 1e-10;

// How far ahead of the samples it filters the filter asks for memory.
constexpr int kAhead = 512;

// Eight samples side by side, in double.
using Doubles = double __attribute__((vector_size(64)));
using Floats = float __attribute__((vector_size(32)));

// The last k of before followed by the first 8 - k of now: each lane sees
// the sample k before its own.
#if defined(__clang__)
#define SONVIA_SHIFT(k, before, now) \
    __builtin_shufflevector(before, now, 8 - (k), 9 - (k), 10 - (k), 11 - (k), 12 - (k), 13 - (k), 14 - (k), 15 - (k))
#else
using Lanes = long long __attribute__((vector_size(64)));
#define SONVIA_SHIFT(k, before, now) \
    __builtin_shuffle(before, now, Lanes{8 - (k), 9 - (k), 10 - (k), 11 - (k), 12 - (k), 13 - (k), 14 - (k), 15 - (k)})
#endif

// y[n] = b0 x[n] + b1 x[n-1] - a1 y[n-1] over `vectors` runs of eight
// samples. With c = -a1, y[n] = w[n] + c^8 y[n-8], where w[n] sums c^i times
// the feedforward part for i = 0..7 (built in three doublings): each lane
// waits only on the same lane eight samples before, so the recursion runs
// eight wide. The history y[-1] enters the first eight as c^(l+1) y[-1].
// Every instruction set does the same double operations in the same order.
// Returns y of the last sample.
template <bool kCopy>
SONVIA_WIDE_VECTORS double FilterByEights(const float* __restrict in, double previousIn, double previousOut,
                                          double b0, double b1, double a1, float* __restrict out,
                                          float* __restrict copy, int vectors)
{
    const double c = -a1;
    const double c2 = c * c;
    const double c4 = c2 * c2;
    const double c8 = c4 * c4;
    const Doubles powers = {c, c2, c2 * c, c4, c4 * c, c4 * c2, c4 * c2 * c, c8};
    Doubles xBefore = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, previousIn};
    Doubles zBefore = {};
    Doubles u1Before = {};
    Doubles u2Before = {};
    Doubles yBefore = powers * previousOut;
    for (int m = 0; m < vectors; ++m) {
        // The input often comes from memory, and the slots the output takes
        // were last used a ring's length ago: both are asked for well ahead.
        __builtin_prefetch(in + 8 * m + kAhead, 0, 3);
        __builtin_prefetch(out + 8 * m + kAhead, 1, 3);
        Floats samples;
        std::memcpy(&samples, in + 8 * m, sizeof samples);
        if (kCopy) {
            __builtin_prefetch(copy + 8 * m + kAhead, 1, 3);
            std::memcpy(copy + 8 * m, &samples, sizeof samples);
        }
        const Doubles x = __builtin_convertvector(samples, Doubles);
        const Doubles z = SONVIA_SHIFT(1, xBefore, x) * b1 + x * b0;
        const Doubles u1 = z + c * SONVIA_SHIFT(1, zBefore, z);
        const Doubles u2 = u1 + c2 * SONVIA_SHIFT(2, u1Before, u1);
        const Doubles w = u2 + c4 * SONVIA_SHIFT(4, u2Before, u2);
        const Doubles y = w + (m == 0 ? yBefore : c8 * yBefore);
        const Floats narrowed = __builtin_convertvector(y, Floats);
        std::memcpy(out + 8 * m, &narrowed, sizeof narrowed);
        xBefore = x;
        zBefore = z;
        u1Before = u1;
        u2Before = u2;
        yBefore = y;
    }
    return vectors > 0 ? yBefore[7] : previousOut;
}

#undef SONVIA_SHIFT

}  // namespace

CHeadShadow::CHeadShadow(int moduleId, const RoomLog* log)
    : moduleId(moduleId), log(log), feedback(2, 0.0), feedforward(2, 0.0)
{
}

void CHeadShadow::Initialize(int numSources, int blockSize)
{
    const std::size_t sources = static_cast<std::size_t>(std::max(numSources, 0));
    const std::size_t frames = static_cast<std::size_t>(std::max(blockSize, 0));
    const std::size_t historyLength = static_cast<std::size_t>(order - 1);
    output.resize(sources);
    inputHistory.resize(sources);
    outputHistory.resize(sources);
    for (std::size_t s = 0; s < sources; ++s) {
        output[s].resize(frames, 0.0f);
        inputHistory[s].resize(historyLength, 0.0);
        outputHistory[s].resize(historyLength, 0.0);
    }
    if (log)
        log->Write(moduleId, kLogTrace, "Initializing HeadShadow filter for %d sources and an output size of %d",
                   {numSources, blockSize});
}

void CHeadShadow::Uninitialize()
{
    output.clear();
    inputHistory.clear();
    outputHistory.clear();
}

void CHeadShadow::CalculateFilterCoeffs(float headRadius, float speedOfSound, float sampleRate)
{
    const float cornerRadPerSecond = speedOfSound / (2.0f * headRadius);
    const double k = cornerRadPerSecond / (2.0 * static_cast<double>(sampleRate));
    const double a0 = 1.0;
    const double a1 = (k - 1.0) / (k + 1.0);
    const double b0 = (1.0 + a1) / 2.0;
    const double b1 = b0;
    feedback = {a0, a1};
    feedforward = {b0, b1};
    order = 2;
    if (log)
        log->Write(moduleId, kLogDebug, "Coefficents: %f %f / %f %f", {b0, b1, a0, a1});
}

// y[n] = b0 x[n] + b1 x[n-1] - a1 y[n-1], in double, eight samples at a time
// (FilterByEights). Real arithmetic gives the same block as the plain
// recursion; double rounding may differ in the last bits, far below what a
// float output keeps.
void CHeadShadow::Filter(int source, const float* in)
{
    if (source < 0 || source >= SourceCount())
        return;
    Filter(source, in, output[static_cast<std::size_t>(source)].data());
}

void CHeadShadow::Filter(int source, const float* in, float* y, float* copy)
{
    if (source < 0 || source >= SourceCount())
        return;
    const std::size_t s = static_cast<std::size_t>(source);
    const int frames = static_cast<int>(output[s].size());
    const int vectors = frames / 8;
    if (vectors == 0) {
        FilterInOrder(source, in, y);
        if (copy != nullptr)
            std::copy(in, in + frames, copy);
        return;
    }
    const double b0 = feedforward[0];
    const double b1 = feedforward[1];
    const double a1 = feedback[1];
    double previousOut =
        copy != nullptr
            ? FilterByEights<true>(in, inputHistory[s][0], outputHistory[s][0], b0, b1, a1, y, copy, vectors)
            : FilterByEights<false>(in, inputHistory[s][0], outputHistory[s][0], b0, b1, a1, y, nullptr, vectors);
    // What is left over after the runs of eight, in order.
    double previousIn = in[8 * vectors - 1];
    for (int n = 8 * vectors; n < frames; ++n) {
        const double x = in[n];
        previousOut = (previousIn * b1 + x * b0) - previousOut * a1;
        y[n] = static_cast<float>(previousOut);
        if (copy != nullptr)
            copy[n] = in[n];
        previousIn = x;
    }
    inputHistory[s][0] = in[frames - 1];
    outputHistory[s][0] = std::fabs(previousOut) < kFlushLevel ? 0.0 : previousOut;
}

void CHeadShadow::FilterInOrder(int source, const float* in, float* y)
{
    const std::size_t s = static_cast<std::size_t>(source);
    const std::size_t frames = output[s].size();
    if (frames == 0)
        return;

    const double b0 = feedforward[0];
    const double b1 = feedforward[1];
    const double a1 = feedback[1];
    double previousIn = inputHistory[s][0];
    double previousOut = outputHistory[s][0];
    for (std::size_t n = 0; n < frames; ++n) {
        const double x = in[n];
        // Only the feedback product waits on the previous output, and nothing
        // on that path is rounded to float: one multiply and one subtract per
        // sample instead of a chain of conversions.
        const double current = (previousIn * b1 + x * b0) - previousOut * a1;
        y[n] = static_cast<float>(current);
        previousIn = x;
        previousOut = current;
    }
    inputHistory[s][0] = previousIn;
    outputHistory[s][0] = std::fabs(previousOut) < kFlushLevel ? 0.0 : previousOut;
}

const float* CHeadShadow::Output(int source) const
{
    if (source < 0 || source >= SourceCount())
        return nullptr;
    return output[static_cast<std::size_t>(source)].data();
}

}  // namespace sonvia::room
