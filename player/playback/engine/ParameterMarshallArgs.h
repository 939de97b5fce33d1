#pragma once

#include "events/EventArgs.h"

namespace Sonvia::Services {

// An engine parameter item changed; handled on the GUI thread.
class ParameterMarshallArgs : public EventArgs {
public:
    ParameterMarshallArgs(int id, int index) : Id(id), Index(index) {}

    int Id;
    int Index;
};

}  // namespace Sonvia::Services
