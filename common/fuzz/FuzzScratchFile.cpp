#include "FuzzScratchFile.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace sonvia::fuzz {
namespace {

// A plain array: it is still there when the exit handler runs, after the
// program's static objects have gone.
char gScratch[96];

}  // namespace

const char* ScratchFile(const char* kind)
{
    static const bool made = [kind] {
        std::snprintf(gScratch, sizeof gScratch, "/tmp/sonvia-%s-fuzz-XXXXXX", kind);
        const int descriptor = mkstemp(gScratch);
        if (descriptor < 0)
            std::abort();
        close(descriptor);
        std::atexit([] { unlink(gScratch); });
        return true;
    }();
    (void)made;
    return gScratch;
}

}  // namespace sonvia::fuzz
