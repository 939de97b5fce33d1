#pragma once

namespace Sonvia::Testing {

// A test binary that dies of a fatal signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL,
// SIGABRT) writes the test that ran and the crashing thread's stack to
// standard error before the signal's default action: a crash that only a busy
// machine shows is then readable from the CTest log, without a core file.
// The handler runs on an alternate stack of the installing (main) thread, so
// a stack overflow there is told too. Install once, after InitGoogleTest.
void InstallCrashTrace();

}  // namespace Sonvia::Testing
