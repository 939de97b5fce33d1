#pragma once

// Walks one of the engine's tables. The engine owns the iterator and hands
// the same object to every caller, so callers start with First().
template <typename T>
class IInfoIterator {
public:
    virtual ~IInfoIterator() = default;
    virtual void First() = 0;
    virtual void Next() = 0;
    // Null when IsDone().
    virtual T GetCurrent() = 0;
    virtual bool IsDone() = 0;
    virtual int GetCount() = 0;
};
