#pragma once

// A name server that never answers, for the names a test lists: a program
// linked with (or preloaded with) libsonvia_test_blocked_lookups.so waits in
// getaddrinfo for ever for each name listed, comma-separated, in
// SONVIA_TEST_BLOCKED_LOOKUPS (exact names, any letter case), and for every
// name under SONVIA_TEST_NEVER_ANSWERS_DOMAIN ("x.never-answers.test");
// every other lookup is the system's. When SONVIA_TEST_BLOCKED_LOOKUPS_NOTES
// names a folder, each held lookup also leaves a file there named after its
// host, so that a test outside the process can wait for it. A program linked
// with it must keep it before the C library (use a function of it, or link
// with --no-as-needed).

#define SONVIA_TEST_NEVER_ANSWERS_DOMAIN "never-answers.test"

#ifdef __cplusplus
extern "C" {
#endif

// How many lookups of this process are held now.
int sonvia_test_blocked_lookups_held(void);

#ifdef __cplusplus
}
#endif
