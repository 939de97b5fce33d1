#pragma once

#include "IInfoIterator.h"

#include <map>
#include <memory>

// Visits one module's ports in one of the port manager's tables, in
// ascending PID order. Counts afresh on every call, so it stays right while
// the table changes.
template <typename T, typename Port>
class CPortIterator : public IInfoIterator<T> {
public:
    using Table = std::map<int, std::shared_ptr<Port>>;

    explicit CPortIterator(const Table* ports) : mpPorts(ports) {}

    void SetFilter(int mid) { mFilterId = mid; }

    void First() override { mPosition = 0; }
    void Next() override { ++mPosition; }
    T GetCurrent() override
    {
        int place = 0;
        for (const auto& entry : *mpPorts) {
            if (entry.second->GetMID() != mFilterId)
                continue;
            if (place++ == mPosition)
                return static_cast<T>(entry.second.get());
        }
        return nullptr;
    }
    bool IsDone() override { return mPosition >= GetCount(); }
    int GetCount() override
    {
        int count = 0;
        for (const auto& entry : *mpPorts)
            count += entry.second->GetMID() == mFilterId;
        return count;
    }

private:
    int mPosition = 0;
    int mFilterId = 0;
    const Table* mpPorts;
};
