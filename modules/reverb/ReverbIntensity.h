#pragma once

namespace sonvia::dsp {

// One intensity adjustment: the value before and after, and the shift code
// (3 stronger, 0 unchanged, -3 weaker) that the module logs with it.
struct IntensityShift {
    double before = 0.0;
    double after = 0.0;
    double code = 0.0;
};

// The coarse room-intensity shift applied to the reverb level and pre-delay.
// Above 0.2 is stronger, below -0.2 weaker, anything else (NaN included) neutral.
class ReverbIntensity {
public:
    static constexpr float kStrongerThreshold = 0.2f;
    static constexpr float kWeakerThreshold = -0.2f;
    static constexpr float kLevelShiftDb = 6.0f;
    static constexpr float kDelayShiftMs = 6.0f;
    static constexpr double kStrongerCode = 3.0;
    static constexpr double kWeakerCode = -3.0;

    static double ShiftCode(float intensity);

    // level in dB, shifted by +-6 dB.
    static IntensityShift AdjustLevel(double levelDb, float intensity);

    // delay in ms, scaled by 10^(+-0.15) then shifted by +-6 ms; never negative.
    static IntensityShift AdjustDelay(double delayMs, float intensity);
};

}  // namespace sonvia::dsp
