#include "CHeadShadow.h"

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

    const double b0 = feedforward[0];
    const double b1 = feedforward[1];
    const double a1 = feedback[1];
    double* z = drive.data();
    z[0] = inputHistory[s][0] * b1 + static_cast<double>(in[0]) * b0;
    for (int n = 1; n < frames; ++n)
        z[n] = static_cast<double>(in[n - 1]) * b1 + static_cast<double>(in[n]) * b0;

    double state[kStretches] = {outputHistory[s][0]};
    for (int k = 0; k < stretch; ++k) {
        for (int part = 0; part < kStretches; ++part) {
            double& value = z[part * stretch + k];
            state[part] = value - state[part] * a1;
            value = state[part];
        }
    }
    double carried = state[0];
    for (int n = 0; n < stretch; ++n)
        y[static_cast<std::size_t>(n)] = static_cast<float>(z[n]);
    for (int part = 1; part < kStretches; ++part) {
        const double* from = z + part * stretch;
        float* to = y.data() + part * stretch;
        for (int k = 0; k < stretch; ++k)
            to[k] = static_cast<float>(from[k] + decay[static_cast<std::size_t>(k) + 1] * carried);
        carried = from[stretch - 1] + decay[static_cast<std::size_t>(stretch)] * carried;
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
