/*
 * Answers the start-up's yes-or-no questions from text alone, with no state kept between calls.
 */
#include "StartupSwitches.h"

#include <fstream>
#include <sstream>

namespace Sonvia::UI {

bool StartupSwitches::IsPackageMode(const std::vector<std::wstring>& arguments)
{
    if (arguments.size() < 2)
        return false;
    std::wstring first = arguments[1];
    // Folds only A to Z, whatever the locale: "-PACKAGE" becomes "-package", and other characters
    // stay as they are.
    for (wchar_t& c : first) {
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
    }
    return first == L"-package" || first == L"/package";
}

bool StartupSwitches::IsDumpReportsEnabled(const char* value)
{
    return value != nullptr && (value[0] == 'T' || value[0] == 't');
}

bool StartupSwitches::HasTracer(const std::string& statusText)
{
    std::istringstream lines(statusText);
    std::string line;
    const std::string key = "TracerPid:";
    while (std::getline(lines, line)) {
        if (line.compare(0, key.size(), key) != 0)
            continue;
        std::istringstream value(line.substr(key.size()));
        long pid = 0;
        // Skips the blank after the key, so "TracerPid:\t0" gives 0 and false; text that is no
        // number also leaves 0.
        value >> pid;
        return pid != 0;
    }
    return false;
}

bool StartupSwitches::IsDebuggerAttached()
{
    std::ifstream status("/proc/self/status");
    // A file that cannot be opened leaves the text empty, which HasTracer answers with false.
    std::ostringstream text;
    text << status.rdbuf();
    return HasTracer(text.str());
}

}  // namespace Sonvia::UI
