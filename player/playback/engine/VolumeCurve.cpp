#include "engine/VolumeCurve.h"

#include <algorithm>
#include <cmath>

namespace Sonvia::Services {
namespace {

constexpr double kSteepness = 4.0431;
constexpr float kScale = 57.0f;

}  // namespace

// The single and double precision steps are kept as they are: stored options
// and Echoverses hold slider values that must come back as the same dB.
float VolumeCurve::ToDecibels(int slider)
{
    slider = std::clamp(slider, kMinimum, kMaximum);
    if (slider == 0)
        return kSilence;
    const float fraction = static_cast<float>(slider) / static_cast<float>(kMaximum);
    const double grown = std::exp(kSteepness * static_cast<double>(fraction));
    const float ratio = static_cast<float>(grown * static_cast<double>(1.0f / kScale));
    const float decibels = 20.0f * std::log10(ratio);
    return std::min(decibels, 0.0f);
}

int VolumeCurve::ToSlider(float decibels)
{
    const float ratio = std::pow(10.0f, decibels / 20.0f) * kScale;
    const float slider =
        std::log(ratio) / static_cast<float>(kSteepness) * static_cast<float>(kMaximum) + 0.5f;
    if (!(slider > static_cast<float>(kMinimum)))
        return kMinimum;
    if (slider >= static_cast<float>(kMaximum))
        return kMaximum;
    return static_cast<int>(slider);
}

}  // namespace Sonvia::Services
