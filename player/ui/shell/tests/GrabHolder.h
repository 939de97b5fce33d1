#pragma once

#include <string>
#include <sys/types.h>

namespace Sonvia::Testing {

// A forked client of the display that takes a server grab, writes one byte
// to `told` once the server has granted it, and keeps it until it is killed,
// as a program stopped inside a grab would. Its process id.
pid_t HoldAGrab(const std::string& display, int told);

}  // namespace Sonvia::Testing
