#include "CSource.h"

#include <algorithm>
#include <cstdlib>

namespace sonvia::room {

namespace {

// Source lines are logged under the room module's id, whatever model owns them.
constexpr int kRoomModuleId = 2;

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
        const float a = ch.scale;
        const float b = ch.scale_1;
        for (int n = 0; n < frames; ++n) {
            ring[w] = b * filtered[n] + a * in[n];
            out[n] += ring[r];
            w = (w + 1) & mask;
            r = (r + 1) & mask;
        }
    } else {
        const bool gainsChanged = ch.scale != ch.prevScale || ch.scale_1 != ch.prevScale_1;
        const int step = frames / std::abs(d);
        int counter = 0;
        int remaining = d;
        // A one-sample block has no ramp; it takes the new gains.
        const float rampLength = frames > 1 ? static_cast<float>(frames - 1) : 0.0f;
        for (int n = 0; n < frames; ++n) {
            float a = ch.scale;
            float b = ch.scale_1;
            if (gainsChanged && rampLength > 0.0f) {
                const float t = static_cast<float>(n) / rampLength;
                a = ch.scale * t + ch.prevScale * (1.0f - t);
                b = ch.scale_1 * t + ch.prevScale_1 * (1.0f - t);
            }
            ring[w] = b * filtered[n] + a * in[n];
            if (++counter == step && remaining != 0) {
                if (d > 0) {
                    out[n] += ring[r];  // heard once more: the delay grows by one
                    --remaining;
                } else {
                    out[n] += ring[(r + 1) & mask];  // one skipped: the delay shrinks by one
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

    ch.delayLine.writeIndex = w;
    ch.delayLine.readIndex = r;
}

}  // namespace sonvia::room
