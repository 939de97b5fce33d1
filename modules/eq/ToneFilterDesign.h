#pragma once

#include "FirstOrderFilter.h"

namespace sonvia::dsp {

// Coefficients of the two tone stages. Levels in dB, sample rates in Hz.
class ToneFilterDesign {
public:
    static constexpr double kBassCornerHz = 300.0;
    static constexpr double kTrebleCornerHz = 2000.0;

    // First-order low shelf around 300 Hz with inverted polarity: gain about
    // -10^(level / 20) at 0 Hz and about -1 at high frequencies.
    static FirstOrderCoefficients Bass(float levelDb, int sampleRate);

    // First-order treble stage around 2000 Hz: gain poly(level) at 0 Hz and
    // poly(level) (1 - z)(1 + p) / ((1 - p)(1 + z)) at half the sample rate.
    static FirstOrderCoefficients Treble(float levelDb, int sampleRate);

    // The treble stage's correction polynomial in the level.
    static float TreblePolynomial(float levelDb);
};

}  // namespace sonvia::dsp
