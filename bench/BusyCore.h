#pragma once

#include <atomic>
#include <thread>

// Keeps one core busy with arithmetic while it lives, as another program would.
class BusyCore {
public:
    BusyCore();
    ~BusyCore();
    BusyCore(const BusyCore&) = delete;
    BusyCore& operator=(const BusyCore&) = delete;

private:
    std::atomic<bool> mStop{false};
    std::thread mThread;
};
