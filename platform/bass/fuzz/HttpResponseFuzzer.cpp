// libFuzzer entry: any bytes as a server's answer through the header parser
// and the ICY metadata splitter.
#include <cstdio>
#include <cstdlib>

#include "FuzzOneResponse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string broken = sonvia::bass::fuzz::runOneResponse(data, size);
    if (!broken.empty()) {
        std::fprintf(stderr, "broken: %s\n", broken.c_str());
        std::abort();
    }
    return 0;
}
