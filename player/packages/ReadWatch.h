#pragma once

#include <cstdint>
#include <functional>

namespace Sonvia {
namespace IO {

// What a long reading of a package looks at as it goes, on the reading
// thread: once `stopped` says so, the container moves to no further entry
// and the current entry's data ends with a read error, so that every reading
// loop ends at its next piece; `read` is told how many bytes each piece of
// entry data brought. Either may be empty.
struct ReadWatch {
    std::function<bool()> stopped;
    std::function<void(std::uint64_t bytes)> read;

    bool IsStopped() const { return stopped && stopped(); }
};

}  // namespace IO
}  // namespace Sonvia
