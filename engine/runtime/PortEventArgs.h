#pragma once

#include "Event.h"
#include "IPortBase.h"

// Arguments of a port's state event (the new state) and of its initialised
// event (state 0).
class PortEventArgs : public IEventArgs {
public:
    PortEventArgs(int pid, PORT_STATE state) : mPID(pid), mState(state) {}

    int mPID;
    PORT_STATE mState;
};
