#include "CSource.h"

#include <algorithm>
#include <cstdlib>

namespace sonvia::room {

namespace {

// Source lines are logged under the room module's id, whatever model owns them.
constexpr int kRoomModuleId = 2;

void MixInto(float* __restrict ring, const float* __restrict in, const float* __restrict filtered, float a, float b,
             int frames)
{
    for (int n = 0; n < frames; ++n)
        ring[n] = b * filtered[n] + a * in[n];
}

void AddInto(float* __restrict out, const float* __restrict ring, int frames)
{
    for (int n = 0; n < frames; ++n)
        out[n] += ring[n];
}

void MixRampInto(float* __restrict ring, const float* __restrict in, const float* __restrict filtered, float a,
                 float b, float previousA, float previousB, float rampLength, int first, int frames)
{
    for (int n = 0; n < frames; ++n) {
        const float t = static_cast<float>(first + n) / rampLength;
        ring[n] = (b * t + previousB * (1.0f - t)) * filtered[n] + (a * t + previousA * (1.0f - t)) * in[n];
    }
}

// Adds ring samples from position r on to out[first..last), wrapping round
// the ring; r ends past the last one read.
void AddRun(float* out, const float* ring, unsigned& r, int first, int last)
{
    while (first < last) {
        const int run = std::min(last - first, static_cast<int>(CDelayLine::kLength - r));
        AddInto(out + first, ring + r, run);
        r = (r + static_cast<unsigned>(run)) & CDelayLine::kMask;
        first += run;
    }
}

// The fixed-delay block, sample for sample as writing one slot and then
// reading one would give, in runs where neither position wraps so that both
// loops vectorize. A read position behind the write position may meet slots
// written earlier in the run, so those are written first; one ahead of it only
// meets slots written later in the run, so it reads first.
void RenderFixedDelay(float* ring, unsigned& w, unsigned& r, float a, float b, const float* in,
                      const float* filtered, float* out, int frames)
{
    constexpr unsigned length = CDelayLine::kLength;
    int done = 0;
    while (done < frames) {
        const int run = static_cast<int>(
            std::min({static_cast<unsigned>(frames - done), length - w, length - r}));
        if (r <= w) {
            MixInto(ring + w, in + done, filtered + done, a, b, run);
            AddInto(out + done, ring + r, run);
        } else {
            AddInto(out + done, ring + r, run);
            MixInto(ring + w, in + done, filtered + done, a, b, run);
        }
        w = (w + static_cast<unsigned>(run)) & CDelayLine::kMask;
        r = (r + static_cast<unsigned>(run)) & CDelayLine::kMask;
        done += run;
    }
}

// The moving-delay block one sample at a time, for the rare lines whose read
// position comes within the block's change of the write position.
void RenderMovingDelayBySample(const SOutputChannel& ch, float* ring, unsigned& w, unsigned& r, int d, int step,
                               bool ramp, float rampLength, const float* in, const float* filtered, float* out,
                               int frames)
{
    constexpr unsigned mask = CDelayLine::kMask;
    int counter = 0;
    int remaining = d;
    for (int n = 0; n < frames; ++n) {
        float a = ch.scale;
        float b = ch.scale_1;
        if (ramp) {
            const float t = static_cast<float>(n) / rampLength;
            a = ch.scale * t + ch.prevScale * (1.0f - t);
            b = ch.scale_1 * t + ch.prevScale_1 * (1.0f - t);
        }
        ring[w] = b * filtered[n] + a * in[n];
        if (++counter == step && remaining != 0) {
            if (d > 0) {
                out[n] += ring[r];
                --remaining;
            } else {
                out[n] += ring[(r + 1) & mask];
                r = (r + 2) & mask;
                ++remaining;
            }
            counter = 0;
        } else {
            out[n] += ring[r];
            r = (r + 1) & mask;
        }
        w = (w + 1) & mask;
    }
}

}  // namespace

CSource::CSource(int id, const SPosition& position, const RoomLog* log) : id(id), position(position), log(log)
{
    CreateOutputs(kEarCount);
}

CSource::CSource(int id, const RoomLog* log) : CSource(id, SPosition(), log) {}

void CSource::CreateOutputs(int n)
{
    for (int i = 0; i < n; ++i)
        CreateOutput();
}

void CSource::CreateOutput()
{
    outputs.emplace_back();
}

void CSource::SetPosition(float x, float y, float z)
{
    position.x = x;
    position.y = y;
    position.z = z;
    position.updated = true;
}

void CSource::Initialize(int newBlockSize)
{
    blockSize = newBlockSize;
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        SOutputChannel& channel = outputs[i];
        channel.delayLine.SetDelay(static_cast<unsigned>(std::max(channel.delay, 0)));
        channel.prevDelay = channel.delay;
        // The line now sits at the target; a change left over from an earlier
        // run would push it past.
        channel.pendingDelay = 0;
        if (log)
            log->Write(kRoomModuleId, kLogTrace, "Intializing source %d, output %d with delay %d",
                       {id, static_cast<int>(i), channel.delay});
    }
}

void CSource::Uninitialize()
{
    for (SOutputChannel& channel : outputs)
        channel.delayLine.Reset();
}

void CSource::GenerateOutput(const float* in, const float* filtered, int channel, float* out)
{
    if (channel < 0 || channel >= static_cast<int>(outputs.size()) || blockSize <= 0)
        return;
    SOutputChannel& ch = outputs[static_cast<std::size_t>(channel)];
    const int frames = blockSize;

    // A change larger than the block cannot be spread over it; like a limited
    // change, the rest waits for the following blocks.
    int d = ch.delay - ch.prevDelay + ch.pendingDelay;
    ch.pendingDelay = 0;
    const int limit = limitMaxResample ? std::min(kMaxDelayChangePerBlock, frames) : frames;
    if (std::abs(d) > limit) {
        const int sign = d > 0 ? 1 : -1;
        ch.pendingDelay = sign * (std::abs(d) - limit);
        d = sign * limit;
    }

    float* ring = ch.delayLine.buffer.data();
    constexpr unsigned mask = CDelayLine::kMask;
    unsigned w = ch.delayLine.writeIndex;
    unsigned r = ch.delayLine.readIndex;

    if (d == 0) {
        RenderFixedDelay(ring, w, r, ch.scale, ch.scale_1, in, filtered, out, frames);
    } else {
        const bool gainsChanged = ch.scale != ch.prevScale || ch.scale_1 != ch.prevScale_1;
        const int step = frames / std::abs(d);
        // A one-sample block has no ramp; it takes the new gains.
        const float rampLength = frames > 1 ? static_cast<float>(frames - 1) : 0.0f;
        const bool ramp = gainsChanged && rampLength > 0.0f;
        // Whole-block writes first give the same reads as long as every read
        // trails the write position (a skip reads one ahead) and never laps it.
        const int lag = static_cast<int>((w - r) & mask);
        const int change = std::abs(d);
        if (lag - change - 1 < 0 || lag + change > static_cast<int>(CDelayLine::kLength) - frames) {
            RenderMovingDelayBySample(ch, ring, w, r, d, step, ramp, rampLength, in, filtered, out, frames);
        } else {
            for (int done = 0; done < frames;) {
                const int run = std::min(frames - done, static_cast<int>(CDelayLine::kLength - w));
                if (ramp)
                    MixRampInto(ring + w, in + done, filtered + done, ch.scale, ch.scale_1, ch.prevScale,
                                ch.prevScale_1, rampLength, done, run);
                else
                    MixInto(ring + w, in + done, filtered + done, ch.scale, ch.scale_1, run);
                w = (w + static_cast<unsigned>(run)) & mask;
                done += run;
            }
            // Every step-th sample, |d| times, repeats (d > 0) or skips one.
            int n = 0;
            for (int event = 1; event <= change; ++event) {
                const int at = event * step - 1;
                AddRun(out, ring, r, n, at);
                if (d > 0) {
                    out[at] += ring[r];  // heard once more: the delay grows by one
                } else {
                    out[at] += ring[(r + 1) & mask];  // one skipped: the delay shrinks by one
                    r = (r + 2) & mask;
                }
                n = at + 1;
            }
            AddRun(out, ring, r, n, frames);
        }
    }

    ch.delayLine.writeIndex = w;
    ch.delayLine.readIndex = r;
}

}  // namespace sonvia::room
