/*
 * Stands in front of the C library's getaddrinfo and decides by host name whether a lookup goes
 * through or waits for ever. The constructor finds the real function, IsBlocked judges the name,
 * and a held lookup is counted and then noted as a file before its thread goes to sleep for good.
 * The feature macro must come before the headers, since RTLD_NEXT depends on it.
 */
#define _GNU_SOURCE
#include "BlockedLookups.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <netdb.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <unistd.h>

typedef int (*LookupFunction)(const char*, const char*, const struct addrinfo*, struct addrinfo**);

// Never goes down, because a held lookup never returns.
static atomic_int gHeld;
static LookupFunction gSystem;

__attribute__((constructor)) static void FindSystemLookup(void)
{
    gSystem = (LookupFunction)dlsym(RTLD_NEXT, "getaddrinfo");
}

static int IsBlocked(const char* node)
{
    if (node == NULL)
        return 0;
    const size_t length = strlen(node);
    const size_t domain = strlen(SONVIA_TEST_NEVER_ANSWERS_DOMAIN);
    // For "x.never-answers.test" length is 20 and domain 18, so node[1] must be the dot. The bare
    // domain does not match, and testing the length first keeps the unsigned index from wrapping.
    if (length > domain && node[length - domain - 1] == '.' &&
        strcasecmp(node + length - domain, SONVIA_TEST_NEVER_ANSWERS_DOMAIN) == 0)
        return 1;
    const char* list = getenv("SONVIA_TEST_BLOCKED_LOOKUPS");
    if (list == NULL)
        return 0;
    while (*list != '\0') {
        const char* end = strchr(list, ',');
        const size_t size = end != NULL ? (size_t)(end - list) : strlen(list);
        // Comparing sizes first makes "a.test" in the list miss "a.test.org". Spaces around commas
        // count as part of a name.
        if (size == length && strncasecmp(list, node, size) == 0)
            return 1;
        if (end == NULL)
            break;
        list = end + 1;
    }
    return 0;
}

static void Note(const char* node)
{
    const char* folder = getenv("SONVIA_TEST_BLOCKED_LOOKUPS_NOTES");
    if (folder == NULL || *folder == '\0')
        return;
    char path[4096];
    if (snprintf(path, sizeof path, "%s/%s", folder, node) >= (int)sizeof path)
        return;
    // Without O_EXCL, a repeated lookup of the same host simply opens the file already there.
    const int file = open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (file >= 0)
        close(file);
}

int getaddrinfo(const char* node, const char* service, const struct addrinfo* hints, struct addrinfo** result)
{
    if (IsBlocked(node)) {
        // Counted before the note is written, so whoever sees the file can rely on the count
        // including this lookup.
        atomic_fetch_add(&gHeld, 1);
        Note(node);
        // No answer ever comes; a signal handler run on this thread only
        // brings it back here.
        for (;;)
            sleep(3600);
    }
    if (gSystem == NULL)
        return EAI_SYSTEM;
    return gSystem(node, service, hints, result);
}

int sonvia_test_blocked_lookups_held(void)
{
    return atomic_load(&gHeld);
}
