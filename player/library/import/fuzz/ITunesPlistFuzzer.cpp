// libFuzzer: bytes as an iTunes library file.
#include "FuzzOnePlist.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Sonvia::Testing::FuzzOnePlist(data, size);
    return 0;
}
