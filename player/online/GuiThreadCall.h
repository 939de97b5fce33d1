#pragma once

#include <functional>

namespace Sonvia::Net {

// Runs work on the GUI thread through the program's event marshaller and
// waits for it; runs it here when there is no marshaller (or this is the GUI
// thread). Nothing runs once the program is exiting: the answer is then false.
// An exception of the work is logged on the GUI thread, not passed back.
bool RunOnGuiThread(const std::function<void()>& work);

}  // namespace Sonvia::Net
