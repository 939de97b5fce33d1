// libFuzzer entry: motion blocks of any count and content through the flat
// API into the real head tracker and room, loaded, read back and played.
#include "FuzzOneMotionBlock.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!sonvia::api::fuzz::PrepareEngine()) {
        std::fprintf(stderr, "the engine did not start with its graph\n");
        std::abort();
    }
    const std::string broken = sonvia::api::fuzz::RunOneMotionBlock(data, size);
    if (!broken.empty()) {
        std::fprintf(stderr, "broken: %s\n", broken.c_str());
        std::abort();
    }
    return 0;
}
