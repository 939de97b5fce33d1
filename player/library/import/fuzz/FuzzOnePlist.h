#pragma once

#include <cstddef>
#include <cstdint>

namespace Sonvia::Testing
{

// Any bytes as an iTunes library file through the importer, against a
// recording library; traps when the importer hands the library a song the
// database would refuse or an entry for a playlist that does not exist.
// Returns the number of songs stored.
int FuzzOnePlist(const std::uint8_t* data, std::size_t size);

} // namespace Sonvia::Testing
