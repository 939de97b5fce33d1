// libFuzzer entry: any bytes as a search provider list ("search.xml").
#include "logic/SearchProviderReader.h"

#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    const auto providers = Sonvia::UI::Panels::ReadSearchProviders(in);
    // Every provider has its three texts, possibly empty.
    size_t total = 0;
    for (const auto& provider : providers)
        total += provider.shortName.size() + provider.description.size() + provider.urlTemplate.size();
    return total == static_cast<size_t>(-1) ? 1 : 0;
}
