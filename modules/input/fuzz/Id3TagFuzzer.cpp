// libFuzzer entry: any bytes as a tagged file through the ID3 tag reader.
#include "FuzzOneTag.h"
#include "FuzzScratchFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    sonvia::input::fuzz::RunOneTagInput(data, size, sonvia::fuzz::ScratchFile("id3"));
    return 0;
}
