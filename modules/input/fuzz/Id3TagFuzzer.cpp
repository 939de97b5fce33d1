// libFuzzer entry: any bytes as a tagged file through the ID3 tag reader.
#include "FuzzOneTag.h"

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// A plain array: it is still there when the exit handler runs, after the
// program's static objects have gone.
char gScratch[] = "/tmp/sonvia-id3-fuzz-XXXXXX";

const char* ScratchFile()
{
    static const bool made = [] {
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    sonvia::input::fuzz::RunOneTagInput(data, size, ScratchFile());
    return 0;
}
