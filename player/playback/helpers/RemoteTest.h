#pragma once

#include "services/PathManager.h"

#include <string>

namespace Sonvia::Services {

// The path service's remote test (http or ftp, any letter case) for a whole location.
inline bool IsRemote(const std::wstring& location)
{
    std::wstring scheme;
    return PathManager::IsRemote(location, scheme);
}

}  // namespace Sonvia::Services
