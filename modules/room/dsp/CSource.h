#pragma once

#include <vector>

#include "CSourceLines.h"
#include "RoomLog.h"
#include "SOutputChannel.h"
#include "SPosition.h"

namespace sonvia::room {

// One origin of sound in the room, a direct source or one of its image
// sources, rendered once per ear through its own delay line.
class CSource {
public:
    static constexpr int kEarCount = 2;
    static constexpr int kMaxDelayChangePerBlock = 15;

    CSource(int id, const SPosition& position, const RoomLog* log = nullptr);
    explicit CSource(int id, const RoomLog* log = nullptr);

    void CreateOutputs(int n);
    void CreateOutput();

    void SetPosition(float x, float y, float z);

    // Puts every channel's cursor at its target delay behind the write position.
    void Initialize(int blockSize);
    // Zero delay and no gain history on every channel.
    void Uninitialize();

    // Adds one block of this path for one ear into out: the dry and low-passed
    // inputs mixed with the channel's gains, delayed, while the delay moves
    // toward its target by repeating or skipping single samples. in and
    // filtered are the block about to be written to the source's lines, which
    // hold the earlier blocks.
    void GenerateOutput(const CSourceLines& lines, const float* in, const float* filtered, int channel, float* out);

    // GenerateOutput in steps, for rendering several paths together: the
    // delay change this block applies (the rest is held back), and the gains
    // and spacing of the block's repeats or skips.
    int TakeDelayChange(int channel);
    CReadCursor::Gains BlockGains(int channel, int change) const;
    int ChangeStep(int change) const { return change != 0 ? blockSize / (change > 0 ? change : -change) : 0; }

    int id;
    SPosition position;
    std::vector<SOutputChannel> outputs;  // 0 the left ear, 1 the right ear
    int blockSize = 0;
    bool limitMaxResample = true;
    float sourceGain = 1.0f;

private:
    const RoomLog* log;
};

}  // namespace sonvia::room
