#pragma once

#include <vector>

#include "RoomLog.h"

namespace sonvia::room {

// Bank of first-order low-pass filters, one state per source, giving the
// shadowed part of the head-shadow crossfade.
//
// H(z) = (b0 + b1 z^-1) / (1 + a1 z^-1): the bilinear transform of the analog
// one-pole with its corner at c / (2 a) rad/s (head radius a in m, speed of
// sound c in m/s); gain 1 at DC, 0 at half the sample rate (Hz).
class CHeadShadow {
public:
    explicit CHeadShadow(int moduleId, const RoomLog* log = nullptr);

    // Sizes the per-source blocks and histories; existing history is kept.
    void Initialize(int numSources, int blockSize);
    void Uninitialize();

    void CalculateFilterCoeffs(float headRadius, float speedOfSound, float sampleRate);

    // Filters one block of the source into its output block. A source index
    // the bank was not initialized for is ignored.
    void Filter(int source, const float* in);
    // The same into out (a block long) instead; the output block is left
    // alone. With copy, the input block is copied there on the way.
    void Filter(int source, const float* in, float* out, float* copy = nullptr);

    // The source's low-passed block, or null for an index out of range.
    const float* Output(int source) const;
    int SourceCount() const { return static_cast<int>(output.size()); }

    const std::vector<double>& Feedback() const { return feedback; }
    const std::vector<double>& Feedforward() const { return feedforward; }

private:
    // The recursion of one block, sample after sample.
    void FilterInOrder(int source, const float* in, float* out);

    int moduleId;
    const RoomLog* log;
    int order = 2;
    std::vector<double> feedback;     // a0, a1
    std::vector<double> feedforward;  // b0, b1
    std::vector<std::vector<float>> output;
    std::vector<std::vector<double>> inputHistory;
    std::vector<std::vector<double>> outputHistory;
};

}  // namespace sonvia::room
