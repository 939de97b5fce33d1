/*
 * Holds the reverb's settings and turns them into filter values for two sides with identical
 * delays and loop gains. Each setter stores its raw value and recomputes just what depends on it,
 * while the constructor, Prepare and Reset recompute everything through UpdateAll. Prepare must
 * accept a block length before Process applies the effect; until then, and while disabled, the
 * input is copied through.
 */
#include "Reverb.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace sonvia::dsp {

namespace {

constexpr std::array<float, Reverb::kAllPassCount> kAllPassDelayMs = {5.0f, 1.7f};
constexpr float kAllPassT60Ms = 50.0f;
constexpr float kCombBaseDelayMs = 45.0f;
// Multiplied by the 45 ms base these give loops of 45, about 38.6, 33.75 and 30 ms.
constexpr std::array<float, Reverb::kCombCount> kCombRatios = {1.0f, 6.0f / 7.0f, 0.75f,
                                                                 2.0f / 3.0f};
// Rows are left and right. The last two combs have opposite signs on the two sides, which is what
// makes the outputs differ for equal inputs.
constexpr std::array<std::array<float, Reverb::kCombCount>, 2> kCombSigns = {{
    {1.0f, -1.0f, 1.0f, -1.0f},
    {1.0f, -1.0f, -1.0f, 1.0f},
}};
constexpr float kPositiveLevelScale = 0.667f;
constexpr float kGainAdjustDivisor = -40.0f;

// ms to whole samples, truncated and limited to 0..limit (NaN gives 0).
int MsToSamples(double ms, int sampleRate, int limit)
{
    const double samples = ms * sampleRate / 1000.0;
    if (!(samples > 0.0))
        return 0;
    // Compared as double before the cast, since converting a value too large for int is undefined.
    // 45 ms at 44100 Hz is 1984.5 and becomes 1984; at 48000 Hz it is 2160 and a limit of 2048
    // applies.
    if (samples >= limit)
        return limit;
    return static_cast<int>(samples);
}

// Loop gain for a decay of 60 dB in t60Ms with a loop of delayMs. A decay no
// longer than one loop (or not a number) gives 0: above that the loop would
// grow instead of decay.
double DecayGain(double t60Ms, double delayMs)
{
    if (!(t60Ms > delayMs))
        return 0.0;
    // For 50 ms over a 5 ms loop this is 10^(-3/9), about 0.464. A longer decay moves the gain
    // towards 1.
    return std::pow(10.0, -3.0 / (t60Ms / delayMs - 1.0));
}

double CombDelayMs(int i)
{
    return static_cast<double>(kCombBaseDelayMs * kCombRatios[i]);
}

}  // namespace

ReverbBlockCheck Reverb::CheckBlockLength(int blockLength)
{
    // Tested first, so a length below the minimum does not reach the modulo.
    if (blockLength < kMinBlockLength)
        return ReverbBlockCheck::ShorterThanMinimum;
    if (kMaxDelaySamples % blockLength != 0)
        return ReverbBlockCheck::NotDivisorOfMaxDelay;
    return ReverbBlockCheck::Accepted;
}

std::string Reverb::BlockLengthMessage(int blockLength)
{
    const char* format = nullptr;
    int limit = 0;
    switch (CheckBlockLength(blockLength)) {
    case ReverbBlockCheck::Accepted:
        return {};
    case ReverbBlockCheck::NotDivisorOfMaxDelay:
        format = kNotDivisorMessage;
        limit = kMaxDelaySamples;
        break;
    case ReverbBlockCheck::ShorterThanMinimum:
        format = kTooShortMessage;
        limit = kMinBlockLength;
        break;
    }
    char text[128];
    // Both formats receive the block length first and the limit second; a text longer than the
    // buffer is cut, not overrun.
    std::snprintf(text, sizeof text, format, blockLength, limit);
    return text;
}

Reverb::Reverb()
{
    // Gives the getters values that match the default settings even before Prepare; no delay line
    // is allocated here.
    UpdateAll();
}

ReverbBlockCheck Reverb::Prepare(int sampleRate, int blockLength)
{
    const ReverbBlockCheck check = CheckBlockLength(blockLength);
    // A refused length returns before anything is changed, so an earlier preparation stays usable.
    if (check != ReverbBlockCheck::Accepted)
        return check;
    sampleRate_ = sampleRate;
    blockLength_ = blockLength;
    for (auto& side : sides_)
        side.Allocate(blockLength);
    prepared_ = true;
    // Delays in samples depend on the rate, so they are recomputed once the new one is stored.
    UpdateAll();
    return check;
}

void Reverb::Release()
{
    for (auto& side : sides_)
        side.Release();
    prepared_ = false;
}

void Reverb::Reset()
{
    for (auto& side : sides_)
        side.Clear();
    UpdateAll();
}

void Reverb::SetEnable(float item)
{
    // Exactly 1.0 enables; other values, NaN included, disable.
    enabled_ = item == 1.0f;
}

void Reverb::SetDelay(float delayMs)
{
    delayMs_ = delayMs;
    UpdatePreDelay();
}

void Reverb::SetGain(float levelDb)
{
    levelDb_ = levelDb;
    UpdateGainAdjust();
    UpdateCombOutputGains();
}

void Reverb::SetCombT60(float t60Ms)
{
    combT60Ms_ = t60Ms;
    UpdateCombGains();
}

void Reverb::SetIntensity(float intensity)
{
    intensity_ = intensity;
    UpdatePreDelay();
    UpdateCombOutputGains();
}

void Reverb::Process(const float* inLeft, const float* inRight, float* outLeft, float* outRight)
{
    // The sides are not run on this path, so their delay lines keep their contents until
    // processing resumes or they are cleared.
    if (!prepared_ || !enabled_) {
        if (inLeft != outLeft)
            std::copy(inLeft, inLeft + blockLength_, outLeft);
        if (inRight != outRight)
            std::copy(inRight, inRight + blockLength_, outRight);
        return;
    }
    sides_[kLeft].Process(inLeft, outLeft, preDelaySamples_);
    sides_[kRight].Process(inRight, outRight, preDelaySamples_);
}

void Reverb::UpdateGainAdjust()
{
    if (levelDb_ > 0.0f) {
        // A level of +10 dB gives 10 * 0.667 / -40 = -0.16675, and ten to that power is about
        // 0.681. Levels of 0 dB or less, and NaN, give 1.
        const float exponent = levelDb_ * kPositiveLevelScale / kGainAdjustDivisor;
        gainAdjust_ = static_cast<float>(std::pow(10.0, static_cast<double>(exponent)));
    } else {
        gainAdjust_ = 1.0f;
    }
}

void Reverb::UpdateCombOutputGains()
{
    float level = levelDb_;
    // Positive levels are scaled before the intensity shift, so +10 dB enters it as 6.67 dB while
    // -10 dB enters unchanged.
    if (level > 0.0f)
        level *= kPositiveLevelScale;
    levelShift_ = ReverbIntensity::AdjustLevel(level, intensity_);
    double gain = std::pow(10.0, levelShift_.after / 20.0);
    // A level that is not a number (or overflows) mutes the wet signal
    // instead of turning the output into NaN or infinity.
    if (!std::isfinite(gain))
        gain = 0.0;
    for (int side = kLeft; side <= kRight; ++side)
        for (int i = 0; i < kCombCount; ++i)
            sides_[side].SetOutputGain(i, static_cast<float>(kCombSigns[side][i] * gain));
}

void Reverb::UpdatePreDelay()
{
    delayShift_ = ReverbIntensity::AdjustDelay(delayMs_, intensity_);
    preDelaySamples_ = MsToSamples(delayShift_.after, sampleRate_, kMaxDelaySamples);
}

void Reverb::UpdateFilterDelays()
{
    for (auto& side : sides_) {
        for (int k = 0; k < kAllPassCount; ++k) {
            const double delayMs = kAllPassDelayMs[k];
            side.AllPass(k).Configure(MsToSamples(delayMs, sampleRate_, AllPassFilter::kMaxDelay),
                                      DecayGain(kAllPassT60Ms, delayMs));
        }
        // Configure sets delay and gain together, so the current gain is handed back; loop gains
        // belong to UpdateCombGains.
        for (int i = 0; i < kCombCount; ++i)
            side.Comb(i).Configure(MsToSamples(CombDelayMs(i), sampleRate_, CombFilter::kMaxDelay),
                                   side.Comb(i).Gain());
    }
}

void Reverb::UpdateCombGains()
{
    for (int i = 0; i < kCombCount; ++i) {
        // Computed from the delay in milliseconds, so the loop gain does not change with the
        // sample rate.
        const double gain = DecayGain(combT60Ms_, CombDelayMs(i));
        for (auto& side : sides_)
            side.Comb(i).SetGain(gain);
    }
}

void Reverb::UpdateAll()
{
    UpdateGainAdjust();
    UpdateCombOutputGains();
    UpdatePreDelay();
    UpdateFilterDelays();
    UpdateCombGains();
}

}  // namespace sonvia::dsp
