#pragma once

#include <vector>

// The engine's own observer mechanism (module and port notifications).
class IEventArgs {
public:
    virtual ~IEventArgs() = default;
};

class IEventHandler {
public:
    virtual ~IEventHandler() = default;
    virtual int OnEvent(IEventArgs* args) = 0;
};

class IEvent {
public:
    virtual ~IEvent() = default;
    virtual void AddHandler(IEventHandler* handler) = 0;
    virtual void RemoveHandler(IEventHandler* handler) = 0;
};

// Takes no lock: subscribers change only while the graph is idle.
class Event : public IEvent {
public:
    void AddHandler(IEventHandler* handler) override;
    void RemoveHandler(IEventHandler* handler) override;
    // Handlers added during the walk are called in the same walk.
    virtual void Fire(IEventArgs* args);
    virtual int GetHandlerCount();

private:
    std::vector<IEventHandler*> mHandlers;
};
