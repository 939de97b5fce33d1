#pragma once

#include "WebLocation.h"
#include "services/PathManager.h"

#include <string>

namespace Sonvia::Services {

// The path service's remote test (http or ftp, any letter case) for a whole
// location; whether to fetch, stream or look at the file system is decided
// by IsWebLocation.
inline bool IsRemote(const std::wstring& location)
{
    std::wstring scheme;
    return PathManager::IsRemote(location, scheme);
}

// A web location (the scheme http, https or ftp in any letter case): what the
// web client fetches and the engine streams. Nothing of this machine is looked
// at for one, also when it has no host ("http:/etc/x").
inline bool IsWebLocation(const std::wstring& location)
{
    return sonvia::IsWebLocation(location);
}

}  // namespace Sonvia::Services
