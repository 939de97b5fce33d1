#pragma once

#include <string>
#include <thread>

namespace Sonvia::Net {

// The window never waits on the network. The shell names its GUI thread (and
// window tests theirs); a network wait started there (a transfer, a
// reachability check) is a fault of its caller: logged as an error, or, once
// made fatal (tests), told on standard error and the process aborted. No GUI
// thread named (the default): no check.
class GuiThreadGuard {
public:
    static void SetGuiThread(std::thread::id id);
    static void SetFatal(bool fatal);
    static bool IsGuiThread();
    // what: the kind of wait ("a transfer"); description: what it waits for.
    static void Check(const std::wstring& what, const std::wstring& description);
};

}  // namespace Sonvia::Net
