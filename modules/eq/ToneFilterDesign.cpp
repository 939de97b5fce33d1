/*
 * Turns a level and a sample rate into coefficients by placing one zero and one pole, each at
 * exp(-2 pi f / rate). The zero stays at the fixed corner while the level moves the pole. The rate
 * must be above 0, because both exponents divide by it.
 */
#include "ToneFilterDesign.h"

#include <cmath>

namespace sonvia::dsp {

namespace {
constexpr double kMinusTwoPi = -6.28318530718;
constexpr double kMinusTwoPiBassCorner = -1884.955592154;
constexpr double kMinusTwoPiTrebleCorner = -12566.37061436;

// A level that is not finite would put the pole on or past the unit circle
// (or make every coefficient NaN); it counts as flat.
float UsableLevel(float levelDb)
{
    return std::isfinite(levelDb) ? levelDb : 0.0f;
}
}  // namespace

FirstOrderCoefficients ToneFilterDesign::Bass(float levelDb, int sampleRate)
{
    const float level = UsableLevel(levelDb);
    // At +6 dB k is about 0.501, so the pole moves from 300 to about 150 Hz and the gain at 0 Hz
    // is about -2. At 0 dB pole and zero cancel, leaving -1.
    const float k = static_cast<float>(std::pow(10.0, static_cast<double>(level / -20.0f)));
    const float corner = k * static_cast<float>(kBassCornerHz);
    const double p = std::exp(kMinusTwoPiBassCorner / sampleRate);
    const double z = std::exp(kMinusTwoPi * corner / sampleRate);
    FirstOrderCoefficients c;
    c.b0 = -1.0;
    c.b1 = p;
    c.a1 = -z;
    return c;
}

FirstOrderCoefficients ToneFilterDesign::Treble(float levelDb, int sampleRate)
{
    const float level = UsableLevel(levelDb);
    const float k = static_cast<float>(std::pow(10.0, static_cast<double>(level / 20.0f)));
    const float corner = k * static_cast<float>(kTrebleCornerHz);
    const double p = std::exp(kMinusTwoPiTrebleCorner / sampleRate);
    const double z = std::exp(kMinusTwoPi * corner / sampleRate);
    // Cancels the gain that pole and zero have at 0 Hz, so only poly remains there.
    const float norm = static_cast<float>((1.0 - z) / (p - 1.0));
    const float poly = TreblePolynomial(level);
    FirstOrderCoefficients c;
    c.b0 = -1.0 * norm * poly;
    c.b1 = static_cast<double>(poly) * norm * p;
    c.a1 = -z;
    return c;
}

float ToneFilterDesign::TreblePolynomial(float levelDb)
{
    const float square = levelDb * levelDb;
    const float cube = square * levelDb;
    // At 6 dB: -0.0045 + 0.0522 - 0.3066 + 0.9924, about 0.7335.
    const double sum = -2.074625e-05 * cube + 0.00145 * square - 0.0511 * levelDb + 0.9924;
    return static_cast<float>(sum);
}

}  // namespace sonvia::dsp
