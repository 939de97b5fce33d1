#pragma once

#include <string>
#include <thread>

namespace Sonvia::Helpers {

// The window never waits on the network, nor on a worker still at its work.
// The shell names its GUI thread (and window tests theirs); a wait started
// there that need not end soon (a transfer, a reachability check, a join of
// a worker whose work has not returned) is a fault of its caller: logged as
// an error, or, once made fatal (tests), told on standard error and the
// process aborted. No GUI thread named (the default): no check.
class GuiThreadGuard {
public:
    static void SetGuiThread(std::thread::id id);
    static void SetFatal(bool fatal);
    static bool IsGuiThread();
    // A network wait: what: its kind ("a transfer"); description: what it waits for.
    static void Check(const std::wstring& what, const std::wstring& description);
    // Tells the fault when this is the GUI thread.
    static void Report(const std::wstring& message);
};

}  // namespace Sonvia::Helpers
