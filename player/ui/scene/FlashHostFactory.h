#pragma once

#include "IFlashHost.h"

#include <functional>
#include <memory>

namespace Sonvia::UI::Controls {

// Where the scene panel gets the web view for its visualizer. The web views
// install theirs at start-up; until one is installed the scene runs on a
// FlashHostStandIn (a movie player that shows nothing).
class FlashHostFactory {
public:
    using Maker = std::function<std::unique_ptr<IFlashHost>()>;

    // Null puts the stand-in back.
    static void Set(Maker maker);
    static std::unique_ptr<IFlashHost> Create();
};

}  // namespace Sonvia::UI::Controls
