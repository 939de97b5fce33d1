#pragma once

#include <string>
#include <system_error>

namespace Sonvia::Helpers {

// Moves what stands at `path` (a file, a link, a folder) aside under the first
// free name of "<path><suffix>", "<path><suffix>.1", "<path><suffix>.2", ...:
// a copy kept aside earlier is never replaced. The name it was kept under;
// empty, with `error` set, when it could not be moved (it then stays where
// it is).
std::string KeepAside(const std::string& path, const std::string& suffix, std::error_code& error);

}  // namespace Sonvia::Helpers
