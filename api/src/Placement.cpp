// Room presets, room model, reverb intensity, tone controls, and the listener's
// and the sources' rotation and position.
#include "EngineAccess.h"

#include "ParameterIds.h"
#include "SourceChannel.h"

using namespace sonvia::api;

namespace {

// Item 0 of the position parameters holds the room's size in ApplyPreset, item 1 the listener, and
// a source's item is its room channel plus one (PositionItem).
constexpr int kListenerItem = 1;

// One room as ApplyPreset queues it: the three sizes go to item 0 of kPosX, kPosY and kPosZ,
// walls[i] to item i + 1 of kReflecCoeff, and the last three to the reverb.
struct RoomPreset {
    float sizeX;
    float sizeY;
    float sizeZ;
    float walls[6];  // walls 1 to 6, dB
    float reverbDelay;
    float reverbGain;
    float reverbCombT60;
};

// Row 0 is environment 1. SNV_SetRoomEnvironment accepts 1 to 3, so a new row also needs that
// bound raised.
constexpr RoomPreset kPresets[] = {
    {5.64f, 8.84f, 4.0f, {-15.0f, -6.0f, -5.0f, -4.0f, -9.0f, -8.0f}, 0.0f, -15.0f, 200.0f},
    {13.64f, 13.84f, 4.0f, {-3.0f, -2.0f, 0.0f, 0.0f, 1.0f, 2.0f}, 20.0f, -11.0f, 200.0f},
    {22.64f, 22.84f, 6.0f, {-3.0f, -1.0f, 3.0f, 3.0f, 4.0f, 5.0f}, 40.0f, -8.0f, 300.0f},
};

int ApplyPreset(const RoomPreset& preset)
{
    struct Change {
        int id;
        int item;
        float value;
    };
    // The room module and the reverb hear the changes in exactly this order.
    const Change changes[] = {
        {ids::kPosX, 0, preset.sizeX},
        {ids::kPosY, 0, preset.sizeY},
        {ids::kPosZ, 0, preset.sizeZ},
        {ids::kReflecCoeff, 4, preset.walls[3]},
        {ids::kReflecCoeff, 3, preset.walls[2]},
        {ids::kReflecCoeff, 5, preset.walls[4]},
        {ids::kReflecCoeff, 6, preset.walls[5]},
        {ids::kReflecCoeff, 2, preset.walls[1]},
        {ids::kReflecCoeff, 1, preset.walls[0]},
        {ids::kReverbDelay, 0, preset.reverbDelay},
        {ids::kReverbGain, 0, preset.reverbGain},
        {ids::kReverbCombT60, 0, preset.reverbCombT60},
    };
    // Stops at the first refusal and returns it. Changes already queued are not taken back, so a
    // refused wall leaves the new sizes queued without the reverb values.
    int status = 0;
    for (const Change& change : changes) {
        status = Queue(change.id, change.value, change.item);
        if (status != 0)
            break;
    }
    return status;
}

// Setting a level also switches the tone controls on, whatever the level is, even 0. The switch is
// queued first, and if it is refused the level is not queued.
int SwitchToneAndSet(const char* function, int id, float level)
{
    if (!Connected())
        return 0;
    return Guarded(function, [&] {
        const int status = Queue(ids::kToneEnable, 1.0f, 0);
        return status != 0 ? status : Queue(id, level, 0);
    });
}

// Moves a position item and asks the room module to apply it once for both
// coordinates.
int MovePosition(int item, float x, float y, bool absolute)
{
    int status = 0;
    if (absolute) {
        status = Queue(ids::kPosX, x, item);
        if (status == 0)
            status = Queue(ids::kPosY, y, item);
    } else {
        float current = 0.0f;
        // A relative move adds to the value read from the engine: 2.0 with an offset of 0.5 queues
        // 2.5. Y is read only after X is queued, and a failure at any step skips the rest.
        status = ReadValue(ids::kPosX, item, current);
        if (status == 0)
            status = Queue(ids::kPosX, current + x, item);
        if (status == 0)
            status = ReadValue(ids::kPosY, item, current);
        if (status == 0)
            status = Queue(ids::kPosY, current + y, item);
    }
    // Must come after both coordinates, since it makes the room take them up. It is forced,
    // carries the same 1.0 on each call, and is left out when either coordinate failed.
    if (status == 0)
        status = Queue(ids::kSourceUpdate, 1.0f, item, true);
    return status;
}

int ReadPosition(int item, float& x, float& y)
{
    // X reaches the caller before Y is read, so a failed read of Y leaves a new x beside the old
    // y.
    int status = ReadValue(ids::kPosX, item, x);
    if (status == 0)
        status = ReadValue(ids::kPosY, item, y);
    return status;
}

}  // namespace

extern "C" {

int SNV_SetRoomEnvironment(int environment)
{
    // An unknown environment answers 0 and changes nothing, just as a missing engine does; the
    // check also keeps the table index within 0 to 2.
    if (environment < 1 || environment > 3 || !Connected())
        return 0;
    return Guarded(__func__, [&] { return ApplyPreset(kPresets[environment - 1]); });
}

int SNV_SetRoomModel(bool on)
{
    if (!Connected())
        return 0;
    return Guarded(__func__, [&] { return Queue(ids::kSphericalHeadEnable, Flag(on), 0); });
}

int SNV_GetRoomModel(bool* on)
{
    if (on == nullptr)
        return kRefused;
    if (!Connected())
        return 0;
    return Guarded(__func__, [&] { return ReadFlag(ids::kSphericalHeadEnable, 0, *on); });
}

int SNV_SetRoomIntensity(int intensity)
{
    if (!Connected())
        return 0;
    return Guarded(__func__, [&] { return Queue(ids::kReverbIntensity, static_cast<float>(intensity), 0); });
}

int SNV_GetRoomIntensity(float* intensity)
{
    if (intensity == nullptr)
        return kRefused;
    if (!Connected())
        return 0;
    // Handed back as a float without truncation, although the setter takes whole numbers.
    return Guarded(__func__, [&] { return ReadValue(ids::kReverbIntensity, 0, *intensity); });
}

int SNV_SetBass(float level)
{
    return SwitchToneAndSet(__func__, ids::kBassLevel, level);
}

int SNV_SetTreble(float level)
{
    return SwitchToneAndSet(__func__, ids::kTrebleLevel, level);
}

int SNV_SetLRBalance(float balance)
{
    return SwitchToneAndSet(__func__, ids::kBalanceLevel, balance);
}

int SNV_RotateListener(float degrees, bool absolute)
{
    if (!Connected())
        return 0;
    return Guarded(__func__, [&] {
        float angle = degrees;
        if (!absolute) {
            float current = 0.0f;
            const int status = ReadValue(ids::kAzimuth, 0, current);
            if (status != 0)
                return status;
            angle += current;  // not wrapped: 390 stays 390
        }
        return Queue(ids::kAzimuth, angle, 0);
    });
}

int SNV_GetListenerRotation(float* degrees)
{
    if (degrees == nullptr)
        return kRefused;
    if (!Connected())
        return 0;
    return Guarded(__func__, [&] { return ReadValue(ids::kAzimuth, 0, *degrees); });
}

int SNV_TranslateListener(float x, float y, bool absolute)
{
    if (!Connected())
        return 0;
    return Guarded(__func__, [&] {
        // The move's status is dropped: a refusal still answers 0, whereas SNV_TranslateSource
        // passes it on. An exception still becomes a status in Guarded.
        MovePosition(kListenerItem, x, y, absolute);
        return 0;
    });
}

int SNV_GetListenerTranslation(float* x, float* y)
{
    if (x == nullptr || y == nullptr)
        return kRefused;
    if (!Connected())
        return 0;
    return Guarded(__func__, [&] { return ReadPosition(kListenerItem, *x, *y); });
}

int SNV_TranslateSource(SNV_AudioFileChannels* channels, int source, float x, float y, bool absolute)
{
    // Arguments are checked before the connection, so a bad source index gives 1 even without an
    // engine.
    if (channels == nullptr || !IsSourceIndex(source))
        return kRefused;
    if (!Connected())
        return 0;
    return Guarded(__func__, [&] { return MovePosition(PositionItem(*channels, source), x, y, absolute); });
}

int SNV_GetSourceTranslation(SNV_AudioFileChannels* channels, int source, float* x, float* y)
{
    if (channels == nullptr || !IsSourceIndex(source) || x == nullptr || y == nullptr)
        return kRefused;
    if (!Connected())
        return 0;
    return Guarded(__func__, [&] { return ReadPosition(PositionItem(*channels, source), *x, *y); });
}

}  // extern "C"
