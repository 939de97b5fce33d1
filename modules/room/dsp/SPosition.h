#pragma once

namespace sonvia::room {

// Where a source or image source sits, in normalized room coordinates, with
// what the model derived from it.
struct SPosition {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float azimuth = 0.0f;  // degrees from the listener, for the trace log only
    float range = 0.0f;    // metres from the listener
    float gain = 0.0f;     // distance gain times the path's reflection coefficient
    bool updated = false;  // moved since range was last derived
};

}  // namespace sonvia::room
