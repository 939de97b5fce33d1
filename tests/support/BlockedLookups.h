#pragma once

// A name server that never answers, for the names a test lists: a program
// linked with (or preloaded with) libsonvia_test_blocked_lookups.so waits in
// getaddrinfo for ever for each name listed, comma-separated, in
// SONVIA_TEST_BLOCKED_LOOKUPS (exact names, any letter case); every other
// lookup is the system's. When SONVIA_TEST_BLOCKED_LOOKUPS_NOTES names a
// folder, each held lookup also leaves a file there named after its host, so
// that a test outside the process can wait for it.

#ifdef __cplusplus
extern "C" {
#endif

// How many lookups of this process are held now.
int sonvia_test_blocked_lookups_held(void);

#ifdef __cplusplus
}
#endif
