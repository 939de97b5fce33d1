#pragma once

// Threads, mutexes and conditions handed out by the engine; the caller owns
// each object and deletes it through the interface.
class IThread {
public:
    virtual ~IThread() = default;
    virtual void Start() = 0;   // no effect; the thread runs from its creation
    virtual void Resume() = 0;  // no effect
    virtual void Pause() = 0;   // no effect
    virtual int GetPriority() = 0;
    virtual int SetPriority(int priority) = 0;
    virtual int GetId() = 0;
    virtual int Wait() = 0;
};

class IMutex {
public:
    virtual ~IMutex() = default;
    virtual bool TryLock() = 0;
    virtual bool Lock() = 0;
    virtual bool Unlock() = 0;
    virtual void* GetHandle() = 0;
};

class ICondition {
public:
    virtual ~ICondition() = default;
    virtual int Wait() = 0;
    virtual int WaitTimeout(unsigned long milliseconds) = 0;
    virtual int Signal() = 0;
    virtual int Broadcast() = 0;
};
