#pragma once

#include <netinet/in.h>
#include <string>

namespace Sonvia::UI::Controls {

// Who is at the other end of a TCP connection on the loopback interface.
// Sockets carry no credentials over TCP, so the owner comes from the kernel's
// socket tables (/proc/net/tcp and, for a dual-stack peer, /proc/net/tcp6):
// the peer's socket is the one whose local end is our remote end and whose
// remote end is our local end.
class LoopbackPeer {
public:
    // True when the peer of the connected socket runs as this process's
    // effective user. False when it cannot be told.
    static bool IsSameUser(int connection);

    // The uid column of the row of `table` (the text of a /proc/net/tcp or
    // tcp6 file) for the socket from `local` to `remote` (IPv4; an IPv6 row
    // matches when it holds the IPv4-mapped addresses); -1 when no row does.
    static long FindOwner(const std::string& table, const sockaddr_in& local, const sockaddr_in& remote);
};

}  // namespace Sonvia::UI::Controls
