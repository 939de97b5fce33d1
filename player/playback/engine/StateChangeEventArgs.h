#pragma once

#include "engine/IStateChangeEventArgs.h"

namespace Sonvia::Services {

// The engine's play state: 0 stopped, 1 playing, 2 paused.
class StateChangeEventArgs : public API::IStateChangeEventArgs {
public:
    explicit StateChangeEventArgs(int state) : mState(state) {}

    int GetState() override { return mState; }

    SONVIA_RESERVED_SLOTS

private:
    int mState;
};

}  // namespace Sonvia::Services
