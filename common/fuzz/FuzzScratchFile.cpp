#include "FuzzScratchFile.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits.h>
#include <unistd.h>

namespace sonvia::fuzz {
namespace {

// A plain array: it is still there when the exit handler runs, after the
// program's static objects have gone.
char gScratch[PATH_MAX];

}  // namespace

const char* ScratchFile(const char* kind)
{
    static const bool made = [kind] {
        const std::string folder = std::filesystem::temp_directory_path().string();
        std::snprintf(gScratch, sizeof gScratch, "%s/sonvia-%s-fuzz-XXXXXX", folder.c_str(), kind);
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
