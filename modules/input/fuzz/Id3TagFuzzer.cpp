// libFuzzer entry: any bytes as a tagged file through the ID3 tag reader.
#include "FuzzOneTag.h"

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

const std::string& ScratchFile()
{
    static const std::string path = [] {
        std::string pattern = "/tmp/sonvia-id3-fuzz-XXXXXX";
        const int descriptor = mkstemp(pattern.data());
        if (descriptor < 0)
            std::abort();
        close(descriptor);
        std::atexit([] { unlink(ScratchFile().c_str()); });
        return pattern;
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    sonvia::input::fuzz::RunOneTagInput(data, size, ScratchFile());
    return 0;
}
