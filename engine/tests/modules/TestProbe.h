#pragma once

#include <vector>

// What the engine test module records of each parameter delivery.
struct ProbeDelivery {
    int mid;
    int parameterId;
    int index;
    long thread;
    float value;
};

typedef std::vector<ProbeDelivery> (*TakeDeliveriesFunction)();
typedef void (*SetResultFunction)(int mid, int result);
typedef void (*SetOwnGainFunction)(int mid, float value, bool notify);
typedef int (*LiveModulesFunction)();
