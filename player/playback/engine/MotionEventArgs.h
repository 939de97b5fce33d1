#pragma once

#include "events/EventArgs.h"

namespace Sonvia::Services {

// A channel moved: its channel and the coordinates given, -1.0 for one that is not.
class MotionEventArgs : public EventArgs {
public:
    MotionEventArgs(int channel, float x, float y, float z) : Channel(channel), X(x), Y(y), Z(z) {}

    int Channel;
    float X;
    float Y;
    float Z;
};

}  // namespace Sonvia::Services
