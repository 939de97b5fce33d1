#pragma once

#include "IThread.h"

#include <memory>

// A module's mutex, shared by its proxy and the parameter manager. `alive`
// is cleared under the mutex before the module object goes away, so a
// delivery that was already under way finds it gone instead of calling it.
struct ModuleGate {
    std::unique_ptr<IMutex> mutex;
    bool alive = true;
};
