#pragma once

#include "Event.h"
#include "KovaErrors.h"
#include "PortEventArgs.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

// Records every port event it is given, in order, as (PID, state); one
// recorder can listen to several ports to check the order across them.
class PortEventRecorder : public IEventHandler {
public:
    int OnEvent(IEventArgs* args) override
    {
        auto* port = static_cast<PortEventArgs*>(args);
        events.emplace_back(port->mPID, port->mState);
        return 0;
    }
    std::vector<std::pair<int, int>> events;
};

// The message of the engine exception that `call` throws; "" when it
// throws none.
inline std::wstring EngineErrorOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (kova::error::IKovaException& e) {
        return e.GetMessage();
    }
    return L"";
}
