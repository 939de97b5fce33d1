#pragma once

#include <string>
#include <vector>

namespace Sonvia::UI {

// What the start-up reads from its arguments and its surroundings.
class StartupSwitches {
public:
    // True when the first argument (after the program's name) is "-package"
    // or "/package" in any letter case.
    static bool IsPackageMode(const std::vector<std::wstring>& arguments);
    // True when the value of "SN_DUMP_REPORTS" begins with T or t (null: unset).
    static bool IsDumpReportsEnabled(const char* value);
    // True when /proc/self/status names a tracer ("TracerPid" not 0).
    static bool IsDebuggerAttached();
    // The same decision from the text of a status file.
    static bool HasTracer(const std::string& statusText);
};

}  // namespace Sonvia::UI
