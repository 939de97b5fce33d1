#pragma once

#include <chrono>
#include <cstddef>
#include <poll.h>
#include <string>
#include <sys/un.h>

namespace Sonvia::UI::LocalSocket {

// What both sides of the instance channel do on a Unix socket that may not
// block: every wait has a deadline, and a descriptor given as `wake` (-1:
// none) ends it early when it becomes readable.
using Clock = std::chrono::steady_clock;

std::string ErrorText(const char* what, int error);
// False when the path does not fit.
bool MakeAddress(const std::string& path, sockaddr_un& address);
bool PeerIsThisUser(int connection);

// Which of `count` descriptors has one of its events, the first in order;
// -1 once the deadline has passed with none. A descriptor that is ready at
// the deadline still counts; poll() passes over a descriptor of -1.
int WaitForAny(pollfd* waits, size_t count, Clock::time_point deadline);
// All of `bytes`, waiting for room until the deadline.
bool WriteAll(int connection, const std::string& bytes, int wake, Clock::time_point deadline);

enum class Received { Some, End, Failed };
// Appends what the connection holds now (Some also when that is nothing).
Received ReceiveSome(int connection, std::string& bytes);

// Closes the descriptor when it goes.
class Descriptor {
public:
    explicit Descriptor(int descriptor) : mDescriptor(descriptor) {}
    ~Descriptor();
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return mDescriptor; }

private:
    int mDescriptor;
};

}  // namespace Sonvia::UI::LocalSocket
