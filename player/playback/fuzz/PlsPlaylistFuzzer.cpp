// libFuzzer entry: any bytes as a PLS file. Reading must end without the entry
// numbers making the list grow past its bound.
#include "formats/PlsSerializer.h"

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    Sonvia::Services::PlsSerializer serializer;
    serializer.Deserialize(in);
    // Entries 0 to MaxEntryNumber at the most.
    if (serializer.GetEntries().size() > static_cast<size_t>(Sonvia::Services::PlsSerializer::MaxEntryNumber) + 1)
        std::abort();
    return 0;
}
