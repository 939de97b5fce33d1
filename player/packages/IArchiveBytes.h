#pragma once

#include <cstddef>
#include <cstdint>

namespace Sonvia {
namespace IO {

// The bytes of a zip archive being read, by offset, without copying them out:
// entry data is inflated straight from where the archive holds it.
class IArchiveBytes {
public:
    virtual ~IArchiveBytes() = default;

    // Up to `length` bytes from `offset` on: a pointer to them, valid until
    // the next use of this object or of the reader over it, and their count in
    // `available`. 0 bytes at the end of the archive or when they cannot be
    // read.
    virtual const unsigned char* View(std::uint64_t offset, std::size_t length, std::size_t& available) = 0;
};

}  // namespace IO
}  // namespace Sonvia
