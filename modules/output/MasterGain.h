#pragma once

// The linear gain of the master volume (decibels of attenuation). The
// transport reports 1.0 until a volume is first set and never stores more
// than 0 dB, so anything not below 0 dB, or not a number, is full level.
float MasterGain(float decibels, bool muted);
