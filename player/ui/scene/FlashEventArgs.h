#pragma once

#include "events/EventArgs.h"

#include <string>

namespace Sonvia::UI::Controls {

// One message of the scene movie that the engine's command group did not
// take: the text before its first comma and, unsplit, everything after it.
class FlashEventArgs : public EventArgs {
public:
    FlashEventArgs(std::wstring name, std::wstring arguments)
        : Arguments(std::move(arguments)), Name(std::move(name))
    {
    }

    std::wstring Arguments;
    std::wstring Name;
};

}  // namespace Sonvia::UI::Controls
