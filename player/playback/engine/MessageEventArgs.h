#pragma once

#include "events/EventArgs.h"

#include <string>

namespace Sonvia::Services {

// A text; as a load result, empty means success.
class MessageEventArgs : public EventArgs {
public:
    explicit MessageEventArgs(const std::wstring& message) : Message(message) {}

    std::wstring Message;
};

}  // namespace Sonvia::Services
