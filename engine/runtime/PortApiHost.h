#pragma once

#include <functional>

class CPortManager;

// What the KDX_ port functions reach in the engine. The director installs
// it while it initialises and clears it when it closes; meanwhile no module
// runs. Without a port manager every function fails as on an unknown error.
struct PortApiHost {
    CPortManager* portManager = nullptr;
    // The transport plays (paused and stopped engines accept port changes).
    std::function<bool()> isPlaying;
    // A posted stop: the render thread that failed must not wait for it.
    std::function<void()> requestStop;
};

void SetPortApiHost(PortApiHost host);
void ClearPortApiHost();
const PortApiHost& GetPortApiHost();
