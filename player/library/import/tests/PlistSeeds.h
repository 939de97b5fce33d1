#pragma once

#include <string>
#include <vector>

namespace Sonvia::Testing
{

// iTunes library files as the tests write them, for the fuzzer to start from:
// tracks of every kind the importer tells apart, and playlists.
std::vector<std::string> PlistSeeds();

} // namespace Sonvia::Testing
