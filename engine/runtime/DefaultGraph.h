#pragma once

class IAudioEngine;

// Builds the compiled-in processing graph on a connected engine: pins,
// modules, connections and render groups. 0 when the graph is complete.
int BuildDefaultGraph(IAudioEngine* engine);
