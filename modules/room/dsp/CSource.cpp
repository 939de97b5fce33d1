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
        channel.cursor.Initialize(static_cast<unsigned>(std::max(channel.delay, 0)), blockSize);
        channel.prevDelay = channel.delay;
        // The cursor now sits at the target; a change left over from an
        // earlier run would push it past.
        channel.pendingDelay = 0;
        if (log)
            log->Write(kRoomModuleId, kLogTrace, "Intializing source %d, output %d with delay %d",
                       {id, static_cast<int>(i), channel.delay});
    }
}

void CSource::Uninitialize()
{
    for (SOutputChannel& channel : outputs)
        channel.cursor.Reset();
}

void CSource::GenerateOutput(const CSourceLines& lines, const float* in, const float* filtered, int channel,
                             float* out)
{
    if (channel < 0 || channel >= static_cast<int>(outputs.size()) || blockSize <= 0)
        return;
    const int d = TakeDelayChange(channel);
    outputs[static_cast<std::size_t>(channel)].cursor.Read(lines, in, filtered, blockSize, BlockGains(channel, d), d,
                                                           ChangeStep(d), out);
}

int CSource::TakeDelayChange(int channel)
{
    SOutputChannel& ch = outputs[static_cast<std::size_t>(channel)];
    // A change larger than the block cannot be spread over it; like a limited
    // change, the rest waits for the following blocks.
    int d = ch.delay - ch.prevDelay + ch.pendingDelay;
    ch.pendingDelay = 0;
    const int limit = limitMaxResample ? std::min(kMaxDelayChangePerBlock, blockSize) : blockSize;
    if (std::abs(d) > limit) {
        const int sign = d > 0 ? 1 : -1;
        ch.pendingDelay = sign * (std::abs(d) - limit);
        d = sign * limit;
    }
    return d;
}

CReadCursor::Gains CSource::BlockGains(int channel, int change) const
{
    const SOutputChannel& ch = outputs[static_cast<std::size_t>(channel)];
    CReadCursor::Gains gains;
    gains.scale = ch.scale;
    gains.scale_1 = ch.scale_1;
    gains.prevScale = ch.prevScale;
    gains.prevScale_1 = ch.prevScale_1;
    // With a steady delay the new gains apply from the first sample; while the
    // delay moves they ramp over the block. A one-sample block has no ramp.
    gains.ramp = change != 0 && blockSize > 1 && (ch.scale != ch.prevScale || ch.scale_1 != ch.prevScale_1);
    return gains;
}

}  // namespace sonvia::room
