/*
 * Scales samples in place through each channel's write address, skipping channels that have none.
 */
#include "PortFadeIn.h"

#include "IPortBase.h"

void FadeInWrittenSamples(IPortBase& buffer, int channels, int count)
{
    // A count of one would divide by zero below. Five samples get the gains 0, 0.25, 0.5, 0.75 and
    // 1.
    if (count <= 1)
        return;
    const float last = static_cast<float>(count - 1);
    for (int channel = 0; channel < channels; ++channel) {
        float* samples = nullptr;
        buffer.GetWriteAddress(channel, samples);
        if (samples == nullptr)
            continue;
        for (int i = 0; i < count; ++i)
            samples[i] *= static_cast<float>(i) / last;
    }
}
