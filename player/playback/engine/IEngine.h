#pragma once

#include "api/IBase.h"
#include "api/IEvent.h"

namespace Sonvia::API {

// The engine service as plug-ins see it: the two events they may follow, the
// playing song's name and the placement of the listener and the song's
// channels. Every operation may throw Sonvia::Services::AudioException.
class IEngine : public IBase {
public:
    SONVIA_INTERFACE(IID_IEngine, IBase)
    // Fired with an ISourceEventArgs each time a source is loaded.
    virtual IEvent* GetSourceUpdatedEvent() = 0;
    // Fired with an IStateChangeEventArgs when playback starts, pauses or stops.
    virtual IEvent* GetStateChangeEvent() = 0;
    // The UTF-8 path of the song, cut to fit and always NUL-terminated inside
    // the buffer; nothing is written for a size below 1.
    virtual void GetPrimarySourceName(char* buffer, int size) = 0;
    // Position of one channel of the song in the room's unit square.
    virtual void GetPrimarySourceTranslation(int channel, float* x, float* y) = 0;
    // Moves one channel of the song, clamped to the unit square.
    virtual void MoveSource(int channel, float x, float y) = 0;
    virtual void GetListenerTranslation(float* x, float* y) = 0;
    // Clamped to the unit square.
    virtual void TranslateListener(float x, float y) = 0;
    virtual void RotateListener(float degrees) = 0;
    virtual void GetListenerRotation(float* degrees) = 0;
    // Clears every recorded motion.
    virtual void ResetMotion() = 0;
    virtual void Notify() = 0;
};

}  // namespace Sonvia::API
