#pragma once

#include <string>

namespace sonvia::test {

// Puts this test binary's temporary files under one folder of its own (as
// TMPDIR, so every folder the tests make there and the processes they start
// inherit it), made by a watcher that removes it once the binary has ended,
// however it ended: a crash or a kill, at any moment of this call too,
// leaves nothing behind.
// Call first thing in main(), before any thread starts and before the
// binary becomes a child subreaper (the watcher is no child of it). False,
// with the reason, when it cannot; nothing is changed then.
bool WatchTemporaryFolder(std::string& error);

}  // namespace sonvia::test
