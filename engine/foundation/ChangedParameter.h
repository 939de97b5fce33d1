#pragma once

#include <string>
#include <vector>

// One queued change of a parameter item.
struct ChangedParameter {
    int id = 0;
    int index = 0;
    bool apply = false;            // the record carries data to write first
    bool notifyObservers = false;  // module observers hear it as well as callbacks
    // Callbacks only, of a value published every block: the update thread
    // may collect a few before it wakes, and delivers each of them in order.
    bool batched = false;
    std::vector<float> values;
    std::vector<std::wstring> strings;
};
