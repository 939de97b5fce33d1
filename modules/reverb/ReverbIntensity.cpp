/*
 * Turns the room intensity into a three-way code and shifts the reverb level or the pre-delay by
 * it. Both adjusters ask ShiftCode first and return the old value, the new value and the code
 * together; no state is kept.
 */
#include "ReverbIntensity.h"

#include <cmath>

namespace sonvia::dsp {

namespace {
const float kStrongerDelayFactor = static_cast<float>(std::pow(10.0, 0.15));
const float kWeakerDelayFactor = static_cast<float>(std::pow(10.0, -0.15));
}  // namespace

double ReverbIntensity::ShiftCode(float intensity)
{
    // Both sides widened to double: an item of exactly 0.2 stays neutral.
    const double value = intensity;
    if (value > static_cast<double>(kStrongerThreshold))
        return kStrongerCode;
    if (value < static_cast<double>(kWeakerThreshold))
        return kWeakerCode;
    return 0.0;
}

IntensityShift ReverbIntensity::AdjustLevel(double levelDb, float intensity)
{
    IntensityShift shift;
    shift.before = levelDb;
    shift.code = ShiftCode(intensity);
    shift.after = levelDb;
    // Comparing doubles exactly works here because ShiftCode returns these very constants.
    if (shift.code == kStrongerCode)
        shift.after = levelDb + kLevelShiftDb;
    else if (shift.code == kWeakerCode)
        shift.after = levelDb - kLevelShiftDb;
    return shift;
}

IntensityShift ReverbIntensity::AdjustDelay(double delayMs, float intensity)
{
    IntensityShift shift;
    shift.before = delayMs;
    shift.code = ShiftCode(intensity);
    shift.after = delayMs;
    // At 20 ms, stronger gives 20 * 1.4125 + 6 = 34.25 ms and weaker 20 * 0.7079 - 6 = 8.16 ms.
    if (shift.code == kStrongerCode)
        shift.after = delayMs * kStrongerDelayFactor + kDelayShiftMs;
    else if (shift.code == kWeakerCode)
        shift.after = delayMs * kWeakerDelayFactor - kDelayShiftMs;
    // Weaker takes delays under about 8.48 ms below zero: 5 ms gives 3.54 - 6 = -2.46, cut to 0.
    if (shift.after < 0.0)
        shift.after = 0.0;
    return shift;
}

}  // namespace sonvia::dsp
