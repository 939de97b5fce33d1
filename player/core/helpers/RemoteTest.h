#pragma once

#include "WebLocation.h"

#include <string>

namespace Sonvia::Services {

// A web location (the scheme http, https or ftp in any letter case): what the
// web client fetches and the engine streams. Nothing of this machine is looked
// at for one, also when it has no host ("http:/etc/x").
inline bool IsWebLocation(const std::wstring& location)
{
    return sonvia::IsWebLocation(location);
}

}  // namespace Sonvia::Services
