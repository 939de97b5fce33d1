// libFuzzer entry: any bytes as the scene movie's messages and replies.
#include "FuzzOneMovieMessage.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string broken = Sonvia::UI::Controls::Fuzz::RunOneMovieMessage(data, size);
    if (!broken.empty()) {
        std::fprintf(stderr, "broken: %s\n", broken.c_str());
        std::abort();
    }
    return 0;
}
