// libFuzzer entry: any bytes as an M3U file. Reading must end, every entry
// must be a location of at most one line's length without its line end, and
// a limited or stopped read keeps to its limits (LimitedReadCheck).
#include "LimitedReadCheck.h"
#include "formats/M3uSerializer.h"

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::istringstream in(bytes);
    Sonvia::Services::M3uSerializer serializer;
    serializer.Deserialize(in);
    for (Sonvia::API::MetaMap& entry : serializer.GetEntries()) {
        const std::wstring& location = entry[Sonvia::API::LOCATION];
        if (location.empty() || location.size() > 999 || location.find(L'\n') != std::wstring::npos)
            std::abort();
    }
    Sonvia::Fuzzing::CheckLimitedRead<Sonvia::Services::M3uSerializer>(bytes, serializer.GetEntries(), true);
    return 0;
}
