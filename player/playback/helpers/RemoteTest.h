#pragma once

#include "helpers/LowerText.h"
#include "services/PathManager.h"

#include <string>

namespace Sonvia::Services {

// The path service's remote test (http or ftp, any letter case) for a whole location.
inline bool IsRemote(const std::wstring& location)
{
    std::wstring scheme;
    return PathManager::IsRemote(location, scheme);
}

// A web location: what the web client fetches and the engine streams, the
// remote locations and https ones (any letter case).
inline bool IsWebLocation(const std::wstring& location)
{
    return IsRemote(location) || LowerText(location.substr(0, 8)) == L"https://";
}

}  // namespace Sonvia::Services
