/*
 * Turns decibels into an amplitude factor: -20 dB gives 0.1.
 */
#include "MasterGain.h"

#include <cmath>

float MasterGain(float decibels, bool muted)
{
    if (muted)
        return 0.0f;
    if (!(decibels < 0.0f))
        return 1.0f;
    return std::pow(10.0f, decibels / 20.0f);
}
