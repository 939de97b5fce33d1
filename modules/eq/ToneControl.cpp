/*
 * Runs each side of a stereo block through a bass stage, a treble stage and a balance gain. The
 * setters recompute coefficients or gains at once, while Prepare recomputes the coefficients for a
 * new rate and creates silent histories. Coefficients are shared by all channels; histories are
 * not.
 */
#include "ToneControl.h"

#include "ToneFilterDesign.h"

#include <algorithm>
#include <cmath>

namespace sonvia::dsp {

ToneControl::ToneControl()
    : bass_(ToneFilterDesign::Bass(0.0f, kDefaultSampleRate)),
      treble_(ToneFilterDesign::Treble(0.0f, kDefaultSampleRate))
{
}

void ToneControl::Prepare(int sampleRate, int channelCount)
{
    sampleRate_ = sampleRate;
    bass_ = ToneFilterDesign::Bass(bassLevel_, sampleRate_);
    treble_ = ToneFilterDesign::Treble(trebleLevel_, sampleRate_);
    // A negative count becomes zero channels, and Process then only copies.
    channels_.assign(static_cast<std::size_t>(std::max(channelCount, 0)), ChannelHistory{});
}

void ToneControl::Release()
{
    // Swapping with an empty vector lets go of the memory, which clear() would keep as capacity.
    std::vector<ChannelHistory>().swap(channels_);
}

void ToneControl::SetEnable(float item)
{
    enabled_ = item > 0.0f;
}

void ToneControl::SetBassLevel(float levelDb)
{
    bassLevel_ = levelDb;
    bass_ = ToneFilterDesign::Bass(bassLevel_, sampleRate_);
}

void ToneControl::SetTrebleLevel(float levelDb)
{
    trebleLevel_ = levelDb;
    treble_ = ToneFilterDesign::Treble(trebleLevel_, sampleRate_);
}

void ToneControl::SetBalanceLevel(float levelDb)
{
    // Both gains start again at 1, so moving the balance across the centre leaves no old reduction
    // behind. Values from -3 to 3 and NaN pass neither test: 3 dB changes nothing, while 6 dB
    // gives the right side 10^(-6/20), about 0.501.
    leftGain_ = 1.0f;
    rightGain_ = 1.0f;
    if (levelDb > kBalanceDeadZoneDb)
        rightGain_ = static_cast<float>(std::pow(10.0, static_cast<double>(levelDb / -20.0f)));
    else if (levelDb < -kBalanceDeadZoneDb)
        leftGain_ = static_cast<float>(std::pow(10.0, static_cast<double>(levelDb / 20.0f)));
}

void ToneControl::Process(int channel, const float* inLeft, const float* inRight, float* outLeft,
                          float* outRight, int frames)
{
    if (!enabled_ || channel < 0 || channel >= ChannelCount()) {
        if (inLeft != outLeft)
            std::copy(inLeft, inLeft + frames, outLeft);
        if (inRight != outRight)
            std::copy(inRight, inRight + frames, outRight);
        return;
    }
    ChannelHistory& history = channels_[static_cast<std::size_t>(channel)];
    ProcessSide(history.left, leftGain_, inLeft, outLeft, frames);
    ProcessSide(history.right, rightGain_, inRight, outRight, frames);
}

void ToneControl::ProcessSide(SideHistory& history, float gain, const float* in, float* out,
                              int frames) const
{
    history.bass.Process(bass_, in, out, frames);
    // Works in place on the bass stage's output.
    history.treble.Process(treble_, out, out, frames);
    // The balance is a plain gain after the filters, so it never moves their poles.
    if (gain != 1.0f)
        for (int n = 0; n < frames; ++n)
            out[n] *= gain;
}

}  // namespace sonvia::dsp
