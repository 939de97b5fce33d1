#pragma once

#include <atomic>
#include <string>

namespace Sonvia::Net {

// Whether the online service can be reached: the service's domain name
// resolves, and a TCP connection to the host and port of "HomeUrl" opens
// (through any proxy libcurl is told to use). Each step waits at most a few
// seconds (less when "ConnectionTimeout" is shorter) and ends early once the
// abort flag is set. It waits on the network: never on the GUI thread
// (GuiThreadGuard), which reads ServiceReachability instead.
class Reachability {
public:
    static constexpr long LongestWaitMs = 3000;

    static bool IsServiceReachable(const std::atomic<bool>* abort);
    // Resolves the name within the time; false when it does not resolve.
    static bool Resolves(const std::string& name, long timeoutMs, const std::atomic<bool>* abort);
};

}  // namespace Sonvia::Net
