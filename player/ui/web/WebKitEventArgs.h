#pragma once

#include "events/EventArgs.h"

#include <string>

namespace Sonvia::UI::Controls {

// One notification of a web view: a navigation about to start (its type as
// code; a handler may cancel it), a load state change (8 transferring, 16
// finished, 32 failed) or a window request of the page (1 close, 2 open
// elsewhere, 4 new window, 8 resize to width x height).
class WebKitEventArgs : public EventArgs {
public:
    enum class Kind { Navigation, State, Window };

    WebKitEventArgs(Kind kind, int code, std::wstring url) : kind(kind), code(code), url(std::move(url)) {}

    Kind kind;
    int code;
    std::wstring url;
    int width = 0;
    int height = 0;
    bool cancel = false;
};

}  // namespace Sonvia::UI::Controls
