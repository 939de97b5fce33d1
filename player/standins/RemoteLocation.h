#pragma once

#include <string>

// Stand-in for the path service's remote test until the core's path manager
// exists; callers switch to it then and this file goes.
namespace Sonvia::Standins {

// True when the location's URI scheme is "http" or "ftp", letter case ignored.
bool IsRemoteLocation(const std::wstring& location);

}  // namespace Sonvia::Standins
