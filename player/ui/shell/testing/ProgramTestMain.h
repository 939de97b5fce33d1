#pragma once

namespace Sonvia::Testing {

class XvfbServer;

// The private X server that main() of a program test binary starts before
// its tests and stops after them; the programs under test show on it.
XvfbServer& ProgramXvfb();

}  // namespace Sonvia::Testing
