#pragma once

#include "metadata/MetaMap.h"

#include <string>
#include <vector>

namespace Sonvia::Services {

// A list from the web names only web locations: an entry whose location is a
// path of this machine is left out with a log line, and a local Echoverse is
// taken off the entries kept, so that a page cannot have local files played,
// stored or shown. list names the list in the log.
void KeepWebLocations(std::vector<API::MetaMap>& records, const std::wstring& list);

}  // namespace Sonvia::Services
