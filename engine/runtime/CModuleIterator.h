/*
 * Keeps a position number instead of a map iterator and recounts the table on each call, so
 * erasing entries between calls leaves nothing dangling. The cost is a linear scan per step, and
 * erasing an entry already passed makes the walk skip one.
 */
#pragma once

#include "IInfoIterator.h"

#include <map>

// Walks one of the module manager's tables in ascending key order; filter 0
// visits every entry, another value only the entries with that id.
template <typename T, typename P>
class CModuleIterator : public IInfoIterator<T> {
public:
    CModuleIterator(std::map<int, P>* table, int (*idOf)(P)) : mTable(table), mIdOf(idOf) {}

    // Leaves the position alone, so First should follow.
    void SetFilter(int filter) { mFilter = filter; }
    void First() override { mPosition = 0; }
    void Next() override { ++mPosition; }
    bool IsDone() override { return mPosition >= GetCount(); }
    int GetCount() override
    {
        if (mFilter == 0)
            return static_cast<int>(mTable->size());
        int count = 0;
        for (const auto& entry : *mTable)
            count += mIdOf(entry.second) == mFilter;
        return count;
    }
    T GetCurrent() override
    {
        if (IsDone())
            return nullptr;
        int seen = 0;
        for (const auto& entry : *mTable) {
            if (mFilter != 0 && mIdOf(entry.second) != mFilter)
                continue;
            // Counts only entries that pass the filter, as GetCount does. With keys 1, 2 and 5 and
            // no filter, position 2 gives the entry under 5.
            if (seen++ == mPosition)
                return entry.second;
        }
        return nullptr;
    }

private:
    std::map<int, P>* mTable;
    int (*mIdOf)(P);
    int mPosition = 0;
    int mFilter = 0;
};
