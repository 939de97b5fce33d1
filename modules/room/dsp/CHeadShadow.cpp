#include "CHeadShadow.h"

#include <algorithm>
#include <cmath>

namespace sonvia::room {

namespace {

// Below this a decaying history is flushed, so an idle filter rests at zero
// instead of running on denormals.
constexpr double kFlushLevel = 1e-10;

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

void CHeadShadow::Filter(int source, const float* in)
{
    if (source < 0 || source >= SourceCount())
        return;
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
