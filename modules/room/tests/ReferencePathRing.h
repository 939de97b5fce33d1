#pragma once

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "CSource.h"

// One path as a ring of its own mixed signal, one slot written and one read
// per sample, the delay moving by single repeated or skipped samples spread
// over the block: what a path renders, spelled out sample by sample.
struct ReferencePathRing {
    static constexpr unsigned kLength = sonvia::room::CDelayLine::kLength;
    static constexpr unsigned kMask = sonvia::room::CDelayLine::kMask;

    std::vector<float> ring = std::vector<float>(kLength, 0.0f);
    unsigned w = 0;
    unsigned r = 0;
    int pending = 0;

    // The write position at 0 and the read position delay behind it.
    void Start(int delay)
    {
        w = 0;
        r = (kLength - std::min(static_cast<unsigned>(std::max(delay, 0)), kLength - 1)) & kMask;
        pending = 0;
    }

    unsigned Delay() const { return (w - r) & kMask; }

    void Block(const sonvia::room::SOutputChannel& ch, bool limited, const float* in, const float* filtered,
               int frames, float* out)
    {
        int d = ch.delay - ch.prevDelay + pending;
        pending = 0;
        const int limit = limited ? std::min(sonvia::room::CSource::kMaxDelayChangePerBlock, frames) : frames;
        if (std::abs(d) > limit) {
            const int sign = d > 0 ? 1 : -1;
            pending = sign * (std::abs(d) - limit);
            d = sign * limit;
        }
        const bool gainsChanged = ch.scale != ch.prevScale || ch.scale_1 != ch.prevScale_1;
        const int step = d != 0 ? frames / std::abs(d) : 0;
        int counter = 0;
        int remaining = d;
        const float rampLength = frames > 1 ? static_cast<float>(frames - 1) : 0.0f;
        for (int n = 0; n < frames; ++n) {
            float a = ch.scale;
            float b = ch.scale_1;
            if (d != 0 && gainsChanged && rampLength > 0.0f) {
                const float t = static_cast<float>(n) / rampLength;
                a = ch.scale * t + ch.prevScale * (1.0f - t);
                b = ch.scale_1 * t + ch.prevScale_1 * (1.0f - t);
            }
            ring[w] = b * filtered[n] + a * in[n];
            if (d != 0 && ++counter == step && remaining != 0) {
                if (d > 0) {
                    out[n] += ring[r];
                    --remaining;
                } else {
                    out[n] += ring[(r + 1) & kMask];
                    r = (r + 2) & kMask;
                    ++remaining;
                }
                counter = 0;
            } else {
                out[n] += ring[r];
                r = (r + 1) & kMask;
            }
            w = (w + 1) & kMask;
        }
    }
};
