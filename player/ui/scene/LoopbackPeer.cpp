/*
 * Tells whether the peer of a connected loopback socket belongs to this process's user. The
 * connection's two addresses are looked up, swapped, in the text of the kernel's IPv4 table and,
 * failing that, its IPv6 table, and the uid of the matching row is compared with the effective
 * uid. Whatever cannot be read, parsed or matched becomes -1 on the way and so ends as false.
 */
#include "LoopbackPeer.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/socket.h>

namespace Sonvia::UI::Controls {
namespace {

// The 32-bit words of an address column as the kernel prints them: each word
// of the address in network order, shown as a number of this machine.
bool ParseWord(const std::string& hex, unsigned long& word)
{
    if (hex.size() != 8)
        return false;
    char* end = nullptr;
    word = std::strtoul(hex.c_str(), &end, 16);
    return end == hex.c_str() + hex.size();
}

// "0100007F:1F90" (IPv4) or "0000000000000000FFFF00000100007F:1F90" (IPv4-mapped IPv6).
bool Matches(const std::string& column, const sockaddr_in& address)
{
    const size_t colon = column.find(':');
    if (colon == std::string::npos)
        return false;
    const std::string host = column.substr(0, colon);
    const std::string port = column.substr(colon + 1);
    char* end = nullptr;
    const unsigned long portValue = std::strtoul(port.c_str(), &end, 16);
    // An empty port needs its own test: strtoul would stop at its start, which is also its end,
    // and give 0. The port is printed in host order, so "1F90" is 8080 and compares with ntohs of
    // the address.
    if (port.empty() || end != port.c_str() + port.size() || portValue != ntohs(address.sin_port))
        return false;
    std::string ipv4;
    if (host.size() == 8) {
        ipv4 = host;
    } else if (host.size() == 32) {
        // ::ffff:a.b.c.d: two zero words, then 0000FFFF in network order.
        unsigned long word = 0;
        for (int i = 0; i < 3; ++i) {
            if (!ParseWord(host.substr(i * 8, 8), word))
                return false;
            const unsigned long expected = i < 2 ? 0 : static_cast<unsigned long>(htonl(0x0000FFFFu));
            if (word != expected)
                return false;
        }
        ipv4 = host.substr(24);
    } else {
        return false;
    }
    unsigned long word = 0;
    return ParseWord(ipv4, word) && word == static_cast<unsigned long>(address.sin_addr.s_addr);
}

// A file that cannot be opened gives an empty text, in which FindOwner finds no row.
std::string ReadFile(const char* path)
{
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace

long LoopbackPeer::FindOwner(const std::string& table, const sockaddr_in& local, const sockaddr_in& remote)
{
    std::istringstream lines(table);
    std::string line;
    while (std::getline(lines, line)) {
        // sl local_address rem_address st tx_queue:rx_queue tr:tm->when retrnsmt uid ...
        std::istringstream fields(line);
        std::string slot;
        std::string localColumn;
        std::string remoteColumn;
        std::string state;
        std::string queues;
        std::string timer;
        std::string retransmits;
        std::string uid;
        if (!(fields >> slot >> localColumn >> remoteColumn >> state >> queues >> timer >> retransmits >> uid))
            continue;
        // The heading line has enough words to be read as a row; it drops out here because
        // "local_address" holds no colon.
        if (!Matches(localColumn, local) || !Matches(remoteColumn, remote))
            continue;
        char* end = nullptr;
        const long owner = std::strtol(uid.c_str(), &end, 10);
        if (end != uid.c_str() + uid.size() || owner < 0)
            return -1;
        return owner;
    }
    return -1;
}

bool LoopbackPeer::IsSameUser(int connection)
{
    sockaddr_in ours{};
    sockaddr_in theirs{};
    socklen_t oursSize = sizeof ours;
    socklen_t theirsSize = sizeof theirs;
    if (getsockname(connection, reinterpret_cast<sockaddr*>(&ours), &oursSize) != 0 ||
        getpeername(connection, reinterpret_cast<sockaddr*>(&theirs), &theirsSize) != 0 ||
        ours.sin_family != AF_INET || theirs.sin_family != AF_INET)
        return false;
    // The peer's socket: its local end is their address, its remote end ours.
    long owner = FindOwner(ReadFile("/proc/net/tcp"), theirs, ours);
    if (owner < 0)
        owner = FindOwner(ReadFile("/proc/net/tcp6"), theirs, ours);
    // The sign is tested first, since -1 cast to uid_t would turn into a large number that looks
    // like a uid.
    return owner >= 0 && static_cast<uid_t>(owner) == geteuid();
}

}  // namespace Sonvia::UI::Controls
