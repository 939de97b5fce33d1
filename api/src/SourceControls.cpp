// Volume, loop, lead time and mute of each source; the item is the source:
// 0 primary, 1 secondary, 2 commentary.
#include "EngineAccess.h"

#include "ParameterIds.h"

using namespace sonvia::api;

namespace {

// Sets and reads the volume, loop, lead time and mute of three sources as engine parameters. The
// exported functions only fix a parameter id and an item; SetValue queues the change, while
// GetValue and GetFlag read one back. All three helpers answer 0 without a connected engine and
// otherwise run the engine call inside Guarded, under the exported function's name. Since a set is
// queued, a get straight after it may still see the old value.
constexpr int kPrimary = 0;
constexpr int kSecondary = 1;
constexpr int kCommentary = 2;

// A 0 with an engine connected means the change was queued, not that it has arrived. `function`
// has to come from the exported function: __func__ written in here would give SetValue for each
// caller.
int SetValue(const char* function, int id, int source, float value)
{
    if (!Connected())
        return 0;
    return Guarded(function, [&] { return Queue(id, value, source); });
}

// The pointer is checked before the connection, so null is refused even without an engine. Without
// an engine the answer is 0 and *value keeps what the caller put there, so a 0 alone does not
// prove that a value was read.
int GetValue(const char* function, int id, int source, float* value)
{
    if (value == nullptr)
        return kRefused;
    if (!Connected())
        return 0;
    return Guarded(function, [&] { return ReadValue(id, source, *value); });
}

// Checks in the same order as GetValue, but reads into a bool. It is the counterpart of Flag,
// which turns a bool into the float that SetValue queues.
int GetFlag(const char* function, int id, int source, bool* flag)
{
    if (flag == nullptr)
        return kRefused;
    if (!Connected())
        return 0;
    return Guarded(function, [&] { return ReadFlag(id, source, *flag); });
}

}  // namespace

extern "C" {

int SNV_SetPrimaryVolume(float gain) { return SetValue(__func__, ids::kSourceGain, kPrimary, gain); }
int SNV_GetPrimaryVolume(float* gain) { return GetValue(__func__, ids::kSourceGain, kPrimary, gain); }
int SNV_SetSecondaryVolume(float gain) { return SetValue(__func__, ids::kSourceGain, kSecondary, gain); }
int SNV_GetSecondaryVolume(float* gain) { return GetValue(__func__, ids::kSourceGain, kSecondary, gain); }
int SNV_SetCommentaryVolume(float gain) { return SetValue(__func__, ids::kSourceGain, kCommentary, gain); }
int SNV_GetCommentaryVolume(float* gain) { return GetValue(__func__, ids::kSourceGain, kCommentary, gain); }

int SNV_SetPrimaryLoop(bool loop) { return SetValue(__func__, ids::kSourceLoop, kPrimary, Flag(loop)); }
int SNV_GetPrimaryLoop(bool* loop) { return GetFlag(__func__, ids::kSourceLoop, kPrimary, loop); }
int SNV_SetSecondaryLoop(bool loop) { return SetValue(__func__, ids::kSourceLoop, kSecondary, Flag(loop)); }
int SNV_GetSecondaryLoop(bool* loop) { return GetFlag(__func__, ids::kSourceLoop, kSecondary, loop); }
int SNV_SetCommentaryLoop(bool loop) { return SetValue(__func__, ids::kSourceLoop, kCommentary, Flag(loop)); }
int SNV_GetCommentaryLoop(bool* loop) { return GetFlag(__func__, ids::kSourceLoop, kCommentary, loop); }

// The lead time goes in as an int and is read back as a float, because SetValue carries each
// parameter as a float: 250 is queued as 250.0f.
int SNV_SetPrimaryLeadTime(int time) { return SetValue(__func__, ids::kSourceDelay, kPrimary, static_cast<float>(time)); }
int SNV_GetPrimaryLeadTime(float* time) { return GetValue(__func__, ids::kSourceDelay, kPrimary, time); }
int SNV_SetSecondaryLeadTime(int time) { return SetValue(__func__, ids::kSourceDelay, kSecondary, static_cast<float>(time)); }
int SNV_GetSecondaryLeadTime(float* time) { return GetValue(__func__, ids::kSourceDelay, kSecondary, time); }
int SNV_SetCommentaryLeadTime(int time) { return SetValue(__func__, ids::kSourceDelay, kCommentary, static_cast<float>(time)); }
int SNV_GetCommentaryLeadTime(float* time) { return GetValue(__func__, ids::kSourceDelay, kCommentary, time); }

int SNV_SetPrimaryMute(bool mute) { return SetValue(__func__, ids::kSourceMute, kPrimary, Flag(mute)); }
int SNV_GetPrimaryMute(bool* mute) { return GetFlag(__func__, ids::kSourceMute, kPrimary, mute); }
int SNV_SetSecondaryMute(bool mute) { return SetValue(__func__, ids::kSourceMute, kSecondary, Flag(mute)); }
int SNV_GetSecondaryMute(bool* mute) { return GetFlag(__func__, ids::kSourceMute, kSecondary, mute); }
int SNV_SetCommentaryMute(bool mute) { return SetValue(__func__, ids::kSourceMute, kCommentary, Flag(mute)); }
int SNV_GetCommentaryMute(bool* mute) { return GetFlag(__func__, ids::kSourceMute, kCommentary, mute); }

}  // extern "C"
