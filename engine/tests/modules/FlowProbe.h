#pragma once

#include <cstddef>
#include <map>
#include <vector>

// What the render test modules record.
struct FlowCall {
    int mid;
    int phase;  // 0 run, 1 initialise, 3 exit
};

struct FlowRecord {
    std::vector<float> left;
    std::vector<float> right;
    long blocks = 0;
    std::map<int, long> threads;  // mid -> render thread of its last run
    std::vector<FlowCall> calls;
};

typedef void (*FlowResetFunction)(size_t capacity);
typedef void (*FlowFailFunction)(int mid, int phase);
typedef FlowRecord (*FlowTakeFunction)();
// The blocks recorded so far, without copying the record.
typedef long (*FlowBlocksFunction)();
// How long each Run of the sink takes from now on (0 after a reset).
typedef void (*FlowSinkRunTimeFunction)(long microseconds);
