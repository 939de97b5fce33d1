#pragma once

#include <chrono>
#include <string>

namespace Sonvia::Testing {

// Whether the X server of a display (":N") serves a new client within the
// time: it answers the connection set-up and one request. While a client
// holds a server grab (the toolkit takes one while it looks for the window
// under the pointer) it serves nobody else, so a program stopped inside a
// grab keeps every other program of the display from starting. Without
// Xlib, whose waits have no end.
bool DisplayAnswers(const std::string& display, std::chrono::milliseconds limit);

}  // namespace Sonvia::Testing
