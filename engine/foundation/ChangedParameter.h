#pragma once

#include <string>
#include <vector>

// One queued change of a parameter item.
struct ChangedParameter {
    int id = 0;
    int index = 0;
    bool apply = false;            // the record carries data to write first
    bool notifyObservers = false;  // module observers hear it as well as callbacks
    std::vector<float> values;
    std::vector<std::wstring> strings;
};
