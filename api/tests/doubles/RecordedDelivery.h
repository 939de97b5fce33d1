#pragma once

#include <vector>

// One parameter change as a module heard it: parameter id, item, and the
// item's value at that moment.
struct RecordedDelivery {
    int id;
    int index;
    float value;
};

typedef std::vector<RecordedDelivery> (*TakeDeliveriesFunction)();
