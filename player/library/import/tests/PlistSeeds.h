#pragma once

#include "FuzzSeedWriter.h"

namespace Sonvia::Testing
{

// iTunes library files as the tests write them, for the fuzzer to start from:
// tracks of every kind the importer tells apart, and playlists; by name.
FuzzSeeds PlistSeeds();

} // namespace Sonvia::Testing
