// Motion recording, playback, looping and clearing switches, and motion warp.
// Channel -1 is everything, 0 the listener's rotation in the head tracker,
// n > 0 item n of the room's switches.
#include "EngineAccess.h"

#include "ParameterIds.h"

using namespace sonvia::api;

namespace {

constexpr int kEverything = -1;
constexpr int kRotation = 0;

// Queues forced switches on the tracker and the room, in the order given.
int SwitchBoth(int firstId, int firstItem, int secondId, int secondItem, float value)
{
    // A refusal of the first change ends the pair: the second is not queued and the first status
    // is returned.
    const int status = Queue(firstId, value, firstItem, true);
    return status != 0 ? status : Queue(secondId, value, secondItem, true);
}

// Reads a switch through ReadInt, so a fraction counts as off: 0.5 truncates to 0 and gives false,
// while -1.0 gives true. On a failed read the caller's flag keeps its old value.
int ReadWholeFlag(int id, int item, bool& flag)
{
    int value = 0;
    const int status = ReadInt(id, item, value);
    if (status == 0)
        flag = value != 0;
    return status;
}

// Shared by the play and record getters. A null pointer is refused before the connection is looked
// at; without an engine the answer is 0 and the output is left untouched.
int GetSwitch(const char* function, int channel, int rotationId, int roomId, bool* on)
{
    if (on == nullptr)
        return kRefused;
    if (!Connected())
        return 0;
    return Guarded(function, [&] {
        if (channel == kRotation)
            return ReadWholeFlag(rotationId, 0, *on);
        // For -1 the setters write the tracker and the room's item 0; the answer here comes from
        // the room's item 0 alone.
        return ReadWholeFlag(roomId, channel == kEverything ? 0 : channel, *on);
    });
}

// Two unforced changes that stop at the first refusal.
int FixedSwitch(const char* function, int rotationId, int roomId, float value)
{
    if (!Connected())
        return 0;
    return Guarded(function, [&] {
        // Both changes go to item 0, and unlike those of SwitchBoth they are not forced.
        const int status = Queue(rotationId, value, 0);
        return status != 0 ? status : Queue(roomId, value, 0);
    });
}

}  // namespace

extern "C" {

int SNV_SetPlayMotion(int channel, bool on)
{
    if (!Connected())
        return 0;
    return Guarded(__func__, [&] {
        // The room is switched before the tracker here, whereas recording goes tracker first. The
        // Queue statuses are dropped, so a refused change still answers 0; an exception becomes 27
        // or 31 in Guarded.
        if (channel == kEverything)
            SwitchBoth(ids::kRoomMotionPlay, 0, ids::kRotationMotionPlay, 0, Flag(on));
        else if (channel == kRotation)
            Queue(ids::kRotationMotionPlay, Flag(on), 0, true);
        else
            Queue(ids::kRoomMotionPlay, Flag(on), channel, true);
        return 0;
    });
}

int SNV_GetPlayMotion(int channel, bool* on)
{
    return GetSwitch(__func__, channel, ids::kRotationMotionPlay, ids::kRoomMotionPlay, on);
}

int SNV_SetRecordMotion(int channel, bool on)
{
    if (!Connected())
        return 0;
    return Guarded(__func__, [&] {
        if (channel == kEverything)
            SwitchBoth(ids::kRotationMotionRecord, 0, ids::kRoomMotionRecord, 0, Flag(on));
        else if (channel == kRotation)
            Queue(ids::kRotationMotionRecord, Flag(on), 0, true);
        else
            Queue(ids::kRoomMotionRecord, Flag(on), channel, true);
        return 0;
    });
}

int SNV_GetRecordMotion(int channel, bool* on)
{
    return GetSwitch(__func__, channel, ids::kRotationMotionRecord, ids::kRoomMotionRecord, on);
}

int SNV_SetMotionLoop(int channel, int loop)
{
    if (!Connected())
        return 0;
    return Guarded(__func__, [&] {
        const float value = static_cast<float>(loop);
        // The number is passed on as given; SNV_GetMotionLoop later reports only whether it is
        // non-zero.
        if (channel != kEverything && channel != kRotation)
            return Queue(ids::kRoomMotionLoop, value, channel);
        int status = Queue(ids::kRotationMotionLoop, value, 0);
        // Channel 0 sets the tracker and the room's item 0; -1 sets the tracker and the room's
        // items 0, 1 and 2. The loop ends at the first status that is not 0, and later items are
        // not queued.
        const int roomItems = channel == kEverything ? 3 : 1;
        for (int item = 0; item < roomItems && status == 0; ++item)
            status = Queue(ids::kRoomMotionLoop, value, item);
        return status;
    });
}

int SNV_GetMotionLoop(int channel, bool* loop)
{
    if (loop == nullptr)
        return kRefused;
    if (!Connected())
        return 0;
    // Channel -1 names item -1, which the engine refuses: one channel at a time.
    return Guarded(__func__, [&] {
        if (channel == kRotation)
            return ReadWholeFlag(ids::kRotationMotionLoop, 0, *loop);
        return ReadWholeFlag(ids::kRoomMotionLoop, channel, *loop);
    });
}

int SNV_ResetMotionData(int channel, int item)
{
    // The channel travels as a value here, not as an item the engine checks.
    if (channel < kEverything)
        return kRefused;
    if (!Connected())
        return 0;
    // Applied at once: the recordings are cleared when the call returns.
    return Guarded(__func__, [&] {
        if (channel == kRotation)
            return Apply(ids::kRotationMotionClear, 1.0f, item, true);
        if (channel == kEverything) {
            // The tracker goes first; if it refuses, the room is not asked to clear. In the room's
            // request the value -1 stands for everything.
            const int status = Apply(ids::kRotationMotionClear, 1.0f, item, true);
            return status != 0 ? status : Apply(ids::kRoomMotionClear, -1.0f, item, true);
        }
        // The value counts channels from 0: channel 1 sends 0 and channel 3 sends 2, while the
        // item is passed through unchanged.
        return Apply(ids::kRoomMotionClear, static_cast<float>(channel - 1), item, true);
    });
}

int SNV_EnableRecordMotion()
{
    return FixedSwitch(__func__, ids::kRotationMotionRecord, ids::kRoomMotionRecord, 1.0f);
}

int SNV_DisableRecordMotion()
{
    return FixedSwitch(__func__, ids::kRotationMotionRecord, ids::kRoomMotionRecord, 0.0f);
}

int SNV_EnablePlayMotion()
{
    return FixedSwitch(__func__, ids::kRotationMotionPlay, ids::kRoomMotionPlay, 1.0f);
}

int SNV_DisablePlayMotion()
{
    return FixedSwitch(__func__, ids::kRotationMotionPlay, ids::kRoomMotionPlay, 0.0f);
}

int SNV_SetMotionWarp(bool on)
{
    if (!Connected())
        return 0;
    // Warp means no limit on resampling.
    return Guarded(__func__, [&] { return Queue(ids::kEnableMaxResample, on ? 0.0f : 1.0f, 0); });
}

int SNV_GetMotionWarp(bool* on)
{
    if (on == nullptr)
        return kRefused;
    if (!Connected())
        return 0;
    return Guarded(__func__, [&] {
        float limit = 0.0f;
        const int status = ReadValue(ids::kEnableMaxResample, 0, limit);
        // Inverse of the setter: warp on was written as 0, so 0 or less reads as on and 1 as off.
        if (status == 0)
            *on = limit <= 0.0f;
        return status;
    });
}

}  // extern "C"
