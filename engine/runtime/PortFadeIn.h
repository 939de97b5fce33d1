#pragma once

class IPortBase;

// Ramps in the first samples written after a buffer's storage is (re)made,
// so a new stream or a seek starts without a click: in every channel, sample
// i of the `count` just written gets the gain i / (count - 1), from exactly 0
// to the unchanged last sample. A single sample keeps gain 1.
void FadeInWrittenSamples(IPortBase& buffer, int channels, int count);
