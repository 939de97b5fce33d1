#pragma once

#include "IThread.h"
#include "KovaThread.h"

#include <pthread.h>
#include <sys/types.h>

// A joinable POSIX thread. Priorities are the design's time-sharing numbers
// (31 normal); here a priority p is the nice value clamp(n + 31 - p, -20, 19)
// of the thread's kernel task, n being the nice value the process started
// with (0 as a rule).
class PThread : public IThread {
public:
    PThread(kova::thread::ThreadFunction function, void* argument);
    ~PThread() override;

    void Start() override {}
    void Resume() override {}
    void Pause() override {}
    int GetPriority() override;
    int SetPriority(int priority) override;
    int GetId() override;
    int Wait() override;

    bool Created() const { return mCreated; }

private:
    static void* Trampoline(void* self);

    pthread_t mThread{};
    bool mCreated = false;
    bool mJoined = false;
    pid_t mTid = 0;
    kova::thread::ThreadFunction mFunction;
    void* mArgument;
    pthread_mutex_t mStartMutex = PTHREAD_MUTEX_INITIALIZER;
    pthread_cond_t mStartCondition = PTHREAD_COND_INITIALIZER;
    bool mStarted = false;
};
