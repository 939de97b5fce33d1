#pragma once

// Records the calls of a flat API callback: pass CallbackLog::Record as the
// callback and the log as its user value.
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

struct CallbackCall {
    int id;
    int index;
    float value;  // the parameter item's value when the callback ran
    std::thread::id thread;
};

class CallbackLog {
public:
    static void Record(int id, int index, void* user);

    std::vector<CallbackCall> Calls();
    // Waits (up to 20 s) until at least `count` calls have arrived.
    bool WaitForCalls(size_t count);

private:
    std::mutex mMutex;
    std::condition_variable mArrived;
    std::vector<CallbackCall> mCalls;
};
