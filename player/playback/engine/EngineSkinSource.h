#pragma once

#include "api/IEvent.h"

namespace Sonvia::Services {

// What the engine service asks of the Echoverse manager, which lives in a
// library above this one: the event fired before an Echoverse loads, and
// loading the current Echoverse again. The program's host finds it on the
// core's Echoverse service.
class EngineSkinSource {
public:
    virtual ~EngineSkinSource();

    virtual API::IEvent* GetPreLoadEvent() = 0;
    // Loads the current Echoverse again (changes checked, no live stream);
    // nothing when none is current. A SkinException tells it failed.
    virtual void ReloadCurrentSkin() = 0;
};

}  // namespace Sonvia::Services
