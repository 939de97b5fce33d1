#pragma once

#include "metadata/MetaMap.h"

#include <string>
#include <vector>

namespace Sonvia::Services {

// A list from the web names only web locations (http, https, ftp): an entry
// whose location is anything else (a path of this machine) is left out (all
// those of one list told in one log line), and the entries kept lose what would pair them with an
// Echoverse of this machine (a SKIN_LOCATION that is no web location, and
// any SKIN_UUID, which finds the user's own Echoverse of that id), so that a
// page can have no local file played, stored or shown. list names the list
// in the log.
void KeepWebLocations(std::vector<API::MetaMap>& records, const std::wstring& list);

}  // namespace Sonvia::Services
