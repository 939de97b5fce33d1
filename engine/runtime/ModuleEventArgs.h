/*
 * Event arguments that carry just a module's ID to the handlers.
 */
#pragma once

#include "Event.h"

class ModuleEventArgs : public IEventArgs {
public:
    explicit ModuleEventArgs(int mid) : mMid(mid) {}
    int mMid;
};
