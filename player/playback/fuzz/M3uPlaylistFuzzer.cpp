// libFuzzer entry: any bytes as an M3U file. Reading must end, and every entry
// must be a location of at most one line's length without its line end.
#include "formats/M3uSerializer.h"

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    Sonvia::Services::M3uSerializer serializer;
    serializer.Deserialize(in);
    for (Sonvia::API::MetaMap& entry : serializer.GetEntries()) {
        const std::wstring& location = entry[Sonvia::API::LOCATION];
        if (location.empty() || location.size() > 999 || location.find(L'\n') != std::wstring::npos)
            std::abort();
    }
    return 0;
}
