#pragma once

#include "api/IProgressCallback.h"
#include "events/EventArgs.h"

namespace Sonvia {

// Argument of the status manager's StatusModeChanged event: a job began
// (mode 0, the sink that began) or ended (mode 1, the sink now on top, or null).
class StatusModeEventArgs : public EventArgs {
public:
    StatusModeEventArgs(API::IProgressCallback* sink, int mode) : Sink(sink), Mode(mode) {}

    API::IProgressCallback* Sink;
    int Mode;
};

}  // namespace Sonvia
