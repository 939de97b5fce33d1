#pragma once

#include "FirstOrderFilter.h"

#include <vector>

namespace sonvia::dsp {

// Bass, treble and left/right balance for stereo blocks. Switched off it
// copies its input. Every channel of a port keeps its own filter histories.
class ToneControl {
public:
    static constexpr int kDefaultSampleRate = 44100;
    static constexpr float kBalanceDeadZoneDb = 3.0f;

    ToneControl();

    // Initialise for a run: coefficients for the sample rate (Hz, above 0),
    // histories for channelCount channels, all silent.
    void Prepare(int sampleRate, int channelCount);
    void Release();
    int ChannelCount() const { return static_cast<int>(channels_.size()); }

    // On when the item is greater than 0.
    void SetEnable(float item);
    void SetBassLevel(float levelDb);
    void SetTrebleLevel(float levelDb);
    // dB; above +3 lowers the right side, below -3 the left.
    void SetBalanceLevel(float levelDb);

    // One block of one channel; out may be its in. A channel without
    // histories (not prepared) is copied.
    void Process(int channel, const float* inLeft, const float* inRight, float* outLeft,
                 float* outRight, int frames);

    bool IsEnabled() const { return enabled_; }
    int SampleRate() const { return sampleRate_; }
    float LeftGain() const { return leftGain_; }
    float RightGain() const { return rightGain_; }
    const FirstOrderCoefficients& BassCoefficients() const { return bass_; }
    const FirstOrderCoefficients& TrebleCoefficients() const { return treble_; }

private:
    struct SideHistory {
        FirstOrderFilter bass;
        FirstOrderFilter treble;
    };
    struct ChannelHistory {
        SideHistory left;
        SideHistory right;
    };

    void ProcessSide(SideHistory& history, float gain, const float* in, float* out, int frames) const;

    bool enabled_ = false;
    int sampleRate_ = kDefaultSampleRate;
    float bassLevel_ = 0.0f;
    float trebleLevel_ = 0.0f;
    float leftGain_ = 1.0f;
    float rightGain_ = 1.0f;
    FirstOrderCoefficients bass_;
    FirstOrderCoefficients treble_;
    std::vector<ChannelHistory> channels_;
};

}  // namespace sonvia::dsp
