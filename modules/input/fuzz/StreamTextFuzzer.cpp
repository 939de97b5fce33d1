// libFuzzer entry: any bytes as a station's titles, header lines and address.
#include "FuzzOneStreamText.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string broken = sonvia::input::fuzz::RunOneStreamText(data, size);
    if (!broken.empty()) {
        std::fprintf(stderr, "broken: %s\n", broken.c_str());
        std::abort();
    }
    return 0;
}
