#pragma once

#include "IThread.h"

#include <pthread.h>

// A condition bound for life to one mutex (not owned). Timed waits run
// against an absolute deadline on the monotonic clock.
class PThreadCondition : public ICondition {
public:
    explicit PThreadCondition(IMutex* mutex);
    ~PThreadCondition() override;
    PThreadCondition(const PThreadCondition&) = delete;
    PThreadCondition& operator=(const PThreadCondition&) = delete;

    int Wait() override;
    int WaitTimeout(unsigned long milliseconds) override;
    int Signal() override;
    int Broadcast() override;

private:
    pthread_mutex_t* Handle();

    pthread_cond_t mCondition;
    IMutex* mMutex;
};
