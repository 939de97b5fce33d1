#pragma once

#include "EngineSession.h"

#include <string>
#include <vector>

// One render of a loaded file through the whole graph to the output file, as
// fast as the graph goes: wall and CPU seconds from Play to the song's end,
// and the CPU seconds of each render group's thread.
struct GraphRenderFigures {
    double audioSeconds = 0.0;
    double wallSeconds = 0.0;
    double cpuSeconds = 0.0;
    double systemSeconds = 0.0;  // the kernel's part of cpuSeconds
    std::vector<double> groupCpuSeconds;
    bool groupsIdentified = false;  // the threads' priorities matched groups 1, 2, 3
};

// Throws std::runtime_error when the render does not end in time.
GraphRenderFigures RenderOnce(EngineSession& engine, double audioSeconds);
