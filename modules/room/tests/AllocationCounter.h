#pragma once

// Counts the heap allocations made while an instance lives (test binaries
// replace the global operator new for it).
class AllocationCounter {
public:
    AllocationCounter();
    ~AllocationCounter();
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    int Count() const;
};
