#pragma once

// What the output tests' source module writes: exactly representable
// values, so the WAV file can be compared sample for sample.
inline float TestSignalLeft(long n)
{
    return static_cast<float>(n % 512 - 256) / 512.0f;
}

inline float TestSignalRight(long n)
{
    return static_cast<float>((n * 3) % 1024 - 512) / 1024.0f;
}
