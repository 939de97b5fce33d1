#pragma once

#include "events/EventArgs.h"
#include "metadata/MetaMap.h"

#include <string>

namespace Sonvia::Services {

// Tags of a location; the location is empty for a stream's running titles.
class MetaEventArgs : public EventArgs {
public:
    MetaEventArgs(const std::wstring& location, const API::MetaMap& metadata)
        : Location(location), Metadata(metadata)
    {
    }

    std::wstring Location;
    API::MetaMap Metadata;
};

}  // namespace Sonvia::Services
