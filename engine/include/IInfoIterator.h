#pragma once

// Iterator over one of the engine's tables; the engine owns it.
template <typename T>
class IInfoIterator {
public:
    virtual ~IInfoIterator() = default;
    virtual void First() = 0;
    virtual void Next() = 0;
    virtual T GetCurrent() = 0;  // null when IsDone
    virtual bool IsDone() = 0;
    virtual int GetCount() = 0;
};
