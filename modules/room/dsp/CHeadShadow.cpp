#include "CHeadShadow.h"

#include "WideVectors.h"

#include <algorithm>
#include <cmath>

namespace sonvia::room {

namespace {

// Below this a decaying history is flushed, so an idle filter rests at zero
// instead of running on denormals.
constexpr double kFlushLevel = 1e-10;

// A block is filtered as this many stretches side by side, each from rest,
// and then joined: independent recursions keep the processor busy where one
// would wait on each multiply and add in turn.
constexpr int kStretches = 8;
// Shorter stretches are not worth joining.
constexpr int kShortestStretch = 32;

// The feedforward part of every sample: b1 x[n-1] + b0 x[n].
SONVIA_WIDE_VECTORS void Drive(const float* __restrict in, double previousIn, double b0, double b1,
                               double* __restrict z, int frames)
{
    z[0] = previousIn * b1 + static_cast<double>(in[0]) * b0;
    for (int n = 1; n < frames; ++n)
        z[n] = static_cast<double>(in[n - 1]) * b1 + static_cast<double>(in[n]) * b0;
}

// Runs the feedback over every stretch in place, the first from state and
// the others from rest; ends receives each stretch's last value.
void Recurse(double* z, int stretch, double a1, double state, double* ends)
{
    double s0 = state, s1 = 0.0, s2 = 0.0, s3 = 0.0, s4 = 0.0, s5 = 0.0, s6 = 0.0, s7 = 0.0;
    double* z0 = z;
    double* z1 = z0 + stretch;
    double* z2 = z1 + stretch;
    double* z3 = z2 + stretch;
    double* z4 = z3 + stretch;
    double* z5 = z4 + stretch;
    double* z6 = z5 + stretch;
    double* z7 = z6 + stretch;
    for (int k = 0; k < stretch; ++k) {
        z0[k] = s0 = z0[k] - s0 * a1;
        z1[k] = s1 = z1[k] - s1 * a1;
        z2[k] = s2 = z2[k] - s2 * a1;
        z3[k] = s3 = z3[k] - s3 * a1;
        z4[k] = s4 = z4[k] - s4 * a1;
        z5[k] = s5 = z5[k] - s5 * a1;
        z6[k] = s6 = z6[k] - s6 * a1;
        z7[k] = s7 = z7[k] - s7 * a1;
    }
    const double last[kStretches] = {s0, s1, s2, s3, s4, s5, s6, s7};
    for (int part = 0; part < kStretches; ++part)
        ends[part] = last[part];
}

// A stretch's samples with the state carried in from before it.
SONVIA_WIDE_VECTORS void Join(const double* __restrict from, const double* __restrict decay, double carried,
                              float* __restrict to, int frames)
{
    for (int k = 0; k < frames; ++k)
        to[k] = static_cast<float>(from[k] + decay[k + 1] * carried);
}

SONVIA_WIDE_VECTORS void Narrow(const double* __restrict from, float* __restrict to, int frames)
{
    for (int k = 0; k < frames; ++k)
        to[k] = static_cast<float>(from[k]);
}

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
    drive.assign(frames, 0.0);
    decay.assign(frames / kStretches + 1, 0.0);
    FillDecay();
    if (log)
        log->Write(moduleId, kLogTrace, "Initializing HeadShadow filter for %d sources and an output size of %d",
                   {numSources, blockSize});
}

void CHeadShadow::Uninitialize()
{
    output.clear();
    inputHistory.clear();
    outputHistory.clear();
    drive.clear();
    decay.clear();
}

void CHeadShadow::FillDecay()
{
    double power = 1.0;
    for (double& entry : decay) {
        entry = power;
        power *= -feedback[1];
    }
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
    FillDecay();
    if (log)
        log->Write(moduleId, kLogDebug, "Coefficents: %f %f / %f %f", {b0, b1, a0, a1});
}

// y[n] = b0 x[n] + b1 x[n-1] - a1 y[n-1], in double. The first stretch runs
// on from the last block's state exactly as the plain recursion does; every
// further stretch runs from rest and then gets the previous stretch's end
// carried in, (-a1)^(k+1) times it at its k-th sample. Real arithmetic gives
// the same block; double rounding may differ in the last bits, far below what
// a float output keeps.
void CHeadShadow::Filter(int source, const float* in)
{
    if (source < 0 || source >= SourceCount())
        return;
    const std::size_t s = static_cast<std::size_t>(source);
    std::vector<float>& y = output[s];
    const int frames = static_cast<int>(y.size());
    const int stretch = frames / kStretches;
    if (stretch < kShortestStretch || drive.size() != y.size() || decay.size() <= static_cast<std::size_t>(stretch)) {
        FilterInOrder(source, in);
        return;
    }

    const double a1 = feedback[1];
    double* z = drive.data();
    Drive(in, inputHistory[s][0], feedforward[0], feedforward[1], z, frames);
    double ends[kStretches];
    Recurse(z, stretch, a1, outputHistory[s][0], ends);
    Narrow(z, y.data(), stretch);
    double carried = ends[0];
    for (int part = 1; part < kStretches; ++part) {
        Join(z + part * stretch, decay.data(), carried, y.data() + part * stretch, stretch);
        carried = ends[part] + decay[static_cast<std::size_t>(stretch)] * carried;
    }
    // What is left over after the stretches, in order.
    double previousOut = carried;
    for (int n = kStretches * stretch; n < frames; ++n) {
        previousOut = z[n] - previousOut * a1;
        y[static_cast<std::size_t>(n)] = static_cast<float>(previousOut);
    }
    inputHistory[s][0] = in[frames - 1];
    outputHistory[s][0] = std::fabs(previousOut) < kFlushLevel ? 0.0 : previousOut;
}

void CHeadShadow::FilterInOrder(int source, const float* in)
{
    const std::size_t s = static_cast<std::size_t>(source);
    std::vector<float>& y = output[s];
    if (y.empty())
        return;

    const double b0 = feedforward[0];
    const double b1 = feedforward[1];
    const double a1 = feedback[1];
    double previousIn = inputHistory[s][0];
    double previousOut = outputHistory[s][0];
    for (std::size_t n = 0; n < y.size(); ++n) {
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
