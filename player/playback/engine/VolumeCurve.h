#pragma once

namespace Sonvia::Services {

// The volume slider (0 to 50) against the engine's master volume in dB: linear
// in dB, about 0.702 dB a step from -34.4 dB at 1 to 0 dB at 50; 0 is -80 dB.
class VolumeCurve {
public:
    static constexpr int kMinimum = 0;
    static constexpr int kMaximum = 50;
    static constexpr float kSilence = -80.0f;

    // The slider value is clamped to 0..50 first.
    static float ToDecibels(int slider);
    // Clamped to 0..50.
    static int ToSlider(float decibels);
};

}  // namespace Sonvia::Services
