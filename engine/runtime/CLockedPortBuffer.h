#pragma once

#include "CAdaptiveMutex.h"
#include "IPortBase.h"

#include <memory>

// A port buffer with the lock that its writer, its reader and flushes share.
// The port manager holds the lock across a done call and the firing of both
// ports' state events, so the two threads' reports reach the render groups
// in the order the buffer made them: a stale "not ready" can never follow a
// "ready". Lock order: buffer, then render group.
//
// Output ports, connected input ports and input ports of a global type hold
// it together; the buffer goes with the last of them.
class CLockedPortBuffer {
public:
    explicit CLockedPortBuffer(std::unique_ptr<IPortBase> buffer) : mBuffer(std::move(buffer)) {}
    CLockedPortBuffer(const CLockedPortBuffer&) = delete;
    CLockedPortBuffer& operator=(const CLockedPortBuffer&) = delete;

    IPortBase& Buffer() { return *mBuffer; }
    CAdaptiveMutex& Lock() { return mLock; }

private:
    std::unique_ptr<IPortBase> mBuffer;
    CAdaptiveMutex mLock;
};
