// Registering plain callbacks on the parameters through which the engine and
// its modules publish their state. They run on the engine's parameter update
// thread.
#include "EngineAccess.h"

#include "ParameterIds.h"

using namespace sonvia::api;

namespace {

// The runtime-error, display-update and load-file pairs answer 0 whatever the
// engine says; the others hand its status back.
enum class Answer { Always0, EngineStatus };

// Without a connection this returns 0 and registers nothing, so callbacks have to be set after
// SNV_Connect, and set again after a reconnect. Always0 hides only the status that the engine
// returns: an exception leaves the lambda before that line, and its code still reaches the caller.
int Register(const char* function, int id, SNV_ParameterCallback callback, void* user, Answer answer)
{
    if (!Connected())
        return 0;
    return Guarded(function, [&] {
        const int status = Editor().RegisterParameterCallback(id, callback, user);
        return answer == Answer::EngineStatus ? status : 0;
    });
}

// The registration is named by parameter id and function alone; the user value plays no part. Each
// remover below must therefore pass the same id as its registering partner, or the callback stays
// in place.
int Remove(const char* function, int id, SNV_ParameterCallback callback, Answer answer)
{
    if (!Connected())
        return 0;
    return Guarded(function, [&] {
        const int status = Editor().UnregisterParameterCallback(id, callback);
        return answer == Answer::EngineStatus ? status : 0;
    });
}

}  // namespace

extern "C" {

// A refused registration looks like success here, since the engine's status is replaced by 0.
int SNV_SetRuntimeErrorCallback(SNV_ParameterCallback callback, void* user)
{
    return Register(__func__, ids::kRuntimeError, callback, user, Answer::Always0);
}

int SNV_RemoveRuntimeErrorCallback(SNV_ParameterCallback callback)
{
    return Remove(__func__, ids::kRuntimeError, callback, Answer::Always0);
}

int SNV_RegisterDisplayUpdateCallback(SNV_ParameterCallback callback, void* user)
{
    return Register(__func__, ids::kDisplayUpdate, callback, user, Answer::Always0);
}

int SNV_RemoveDisplayUpdateCallback(SNV_ParameterCallback callback)
{
    return Remove(__func__, ids::kDisplayUpdate, callback, Answer::Always0);
}

// The fuzz harness registers on this parameter to learn that its song has ended, so notices here
// are not limited to loads.
int SNV_RegisterLoadFileCallback(SNV_ParameterCallback callback, void* user)
{
    return Register(__func__, ids::kLoadFile, callback, user, Answer::Always0);
}

int SNV_RemoveLoadFileCallback(SNV_ParameterCallback callback)
{
    return Remove(__func__, ids::kLoadFile, callback, Answer::Always0);
}

// From here on the engine's own status is returned, so a caller can tell a refused registration
// from an accepted one.
int SNV_SetAudioStateCallback(SNV_ParameterCallback callback, void* user)
{
    return Register(__func__, ids::kAudioPlayState, callback, user, Answer::EngineStatus);
}

int SNV_RemoveAudioStateCallback(SNV_ParameterCallback callback)
{
    return Remove(__func__, ids::kAudioPlayState, callback, Answer::EngineStatus);
}

int SNV_SetAudioTimeCallback(SNV_ParameterCallback callback, void* user)
{
    return Register(__func__, ids::kAudioPlayTime, callback, user, Answer::EngineStatus);
}

int SNV_RemoveAudioTimeCallback(SNV_ParameterCallback callback)
{
    return Remove(__func__, ids::kAudioPlayTime, callback, Answer::EngineStatus);
}

// Listens to the azimuth parameter, the one that carries the listener's rotation to the callback.
int SNV_SetListenerRotationCallback(SNV_ParameterCallback callback, void* user)
{
    return Register(__func__, ids::kAzimuth, callback, user, Answer::EngineStatus);
}

int SNV_RemoveListenerRotationCallback(SNV_ParameterCallback callback)
{
    return Remove(__func__, ids::kAzimuth, callback, Answer::EngineStatus);
}

// Tied to the single-source update parameter; the index handed to the callback tells which item
// changed.
int SNV_SetTranslationCallback(SNV_ParameterCallback callback, void* user)
{
    return Register(__func__, ids::kSourceUpdateSingle, callback, user, Answer::EngineStatus);
}

// Needs the very function pointer that was registered, as that is all that identifies it besides
// the id.
int SNV_RemoveTranslationCallback(SNV_ParameterCallback callback)
{
    return Remove(__func__, ids::kSourceUpdateSingle, callback, Answer::EngineStatus);
}

}  // extern "C"
