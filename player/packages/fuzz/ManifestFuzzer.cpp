// libFuzzer entry: any bytes as a package document or a motion entry.
#include "FuzzOneDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Sonvia::IO::Fuzz::RunOneDocumentInput(data, size);
    return 0;
}
