#pragma once

#include "ReverbIntensity.h"
#include "SchroederReverberator.h"

#include <array>
#include <string>

namespace sonvia::dsp {

enum class ReverbBlockCheck {
    Accepted,
    NotDivisorOfMaxDelay,
    ShorterThanMinimum,
};

// The stereo room reverb: per side a Schroeder reverberator whose wet signal
// is pre-delayed and added to the dry signal. Parameter setters take the
// parameter items as they arrive and recompute the coefficients at once.
class Reverb {
public:
    enum Side { kLeft = 0, kRight = 1 };

    static constexpr int kMaxDelaySamples = 16384;
    static constexpr int kMinBlockLength = 256;
    static constexpr int kDefaultSampleRate = 44100;
    static constexpr int kAllPassCount = SchroederReverberator::kAllPassCount;
    static constexpr int kCombCount = SchroederReverberator::kCombCount;

    // printf formats, both taking the block length and the limit named in them.
    static constexpr const char* kNotDivisorMessage =
        "Input NumSamples(%d) is not a multiple of the maximum delay size(%d).";
    static constexpr const char* kTooShortMessage =
        "Input NumSamples(%d) is shorter than the minimum block size(%d).";

    static ReverbBlockCheck CheckBlockLength(int blockLength);
    // The refusal text for a block length, empty when it is accepted.
    static std::string BlockLengthMessage(int blockLength);

    Reverb();

    // Initialise for a run: computes every coefficient for the sample rate and
    // allocates and silences the lines. Nothing is allocated when refused.
    ReverbBlockCheck Prepare(int sampleRate, int blockLength);
    void Release();
    bool IsPrepared() const { return prepared_; }
    // Restarts the tail from silence and recomputes every coefficient.
    void Reset();

    void SetEnable(float item);
    void SetDelay(float delayMs);
    void SetGain(float levelDb);
    void SetCombT60(float t60Ms);
    void SetIntensity(float intensity);

    // One block of BlockLength() samples per buffer; out may be its in.
    // Disabled (or not prepared) copies the inputs.
    void Process(const float* inLeft, const float* inRight, float* outLeft, float* outRight);

    bool IsEnabled() const { return enabled_; }
    int SampleRate() const { return sampleRate_; }
    int BlockLength() const { return blockLength_; }
    // The room gain adjustment: 1.0 up to a level of 0 dB, falling above it.
    float GainAdjust() const { return gainAdjust_; }
    // Pre-delay in samples, 0..kMaxDelaySamples; Process cuts it to one block.
    int PreDelaySamples() const { return preDelaySamples_; }
    float CombT60() const { return combT60Ms_; }
    int AllPassDelay(int k) const { return sides_[kLeft].AllPass(k).Delay(); }
    double AllPassGain(int k) const { return sides_[kLeft].AllPass(k).Gain(); }
    int CombDelay(int i) const { return sides_[kLeft].Comb(i).Delay(); }
    double CombGain(int i) const { return sides_[kLeft].Comb(i).Gain(); }
    float CombOutputGain(Side side, int i) const { return sides_[side].OutputGain(i); }
    // The last intensity adjustments of the level (dB) and of the pre-delay (ms).
    const IntensityShift& LevelShift() const { return levelShift_; }
    const IntensityShift& DelayShift() const { return delayShift_; }

private:
    void UpdateGainAdjust();
    void UpdateCombOutputGains();
    void UpdatePreDelay();
    void UpdateFilterDelays();
    void UpdateCombGains();
    void UpdateAll();

    std::array<SchroederReverberator, 2> sides_;
    bool enabled_ = true;
    bool prepared_ = false;
    int sampleRate_ = kDefaultSampleRate;
    int blockLength_ = 0;

    float delayMs_ = 0.0f;
    float levelDb_ = 0.0f;
    float combT60Ms_ = 400.0f;
    float intensity_ = 0.0f;

    float gainAdjust_ = 1.0f;
    int preDelaySamples_ = 0;
    IntensityShift levelShift_;
    IntensityShift delayShift_;
};

}  // namespace sonvia::dsp
