#pragma once

#include "api/IService.h"

namespace Sonvia::StandIns {

// Holds the usage-event service's place ("Event Manager") until the real one
// exists: it reports nothing.
class EventManagerStandIn : public API::IService {
public:
    void Initialize() override {}
    void Close() override {}
    const char* GetName() override { return "Event Manager"; }
    SONVIA_RESERVED_SLOTS
};

}  // namespace Sonvia::StandIns
