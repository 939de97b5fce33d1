// libFuzzer entry: any bytes through the open and decode path.
#include <cstdio>
#include <cstdlib>

#include "FuzzOneInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    sonvia::bass::fuzz::prepare(BASS_FUZZ_FLAC_ADDON, BASS_FUZZ_AAC_ADDON);
    const std::string broken = sonvia::bass::fuzz::runOneInput(data, size);
    if (!broken.empty()) {
        std::fprintf(stderr, "broken: %s\n", broken.c_str());
        std::abort();
    }
    return 0;
}
