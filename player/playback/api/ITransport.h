#pragma once

#include "api/IBase.h"

namespace Sonvia::API {

// Playing the active playlist, as the play bar and plug-ins see it.
class ITransport : public IBase {
public:
    SONVIA_INTERFACE(IID_ITransport, IBase)
    // The current entry, or the first playable one when none is current.
    virtual void Play() = 0;
    // Toggles between playing and paused.
    virtual void Pause() = 0;
    virtual void Stop() = 0;
    virtual bool IsPlaying() = 0;
    virtual bool IsPaused() = 0;
    virtual void Next() = 0;
    virtual void Previous() = 0;
    // The volume slider: 0 to 50.
    virtual void SetVolume(int value) = 0;
    virtual int GetVolume() = 0;
};

}  // namespace Sonvia::API
