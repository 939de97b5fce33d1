#pragma once

#include "IArchiveBytes.h"

#include <ioapi.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Sonvia {
namespace IO {

// A zip archive held in memory, as the file minizip reads or writes: either
// a byte range to read, or a growing buffer to write (with the seeks back
// that the writer needs to complete its local headers).
class MemoryZipIo : public IArchiveBytes {
public:
    MemoryZipIo(const unsigned char* data, std::size_t size);
    explicit MemoryZipIo(std::vector<unsigned char>& buffer);
    MemoryZipIo(const MemoryZipIo&) = delete;
    MemoryZipIo& operator=(const MemoryZipIo&) = delete;

    // Function table for zipOpen2_64 and unzOpen2_64; valid while this object lives.
    zlib_filefunc64_def* Functions() { return &functions_; }

    const unsigned char* View(std::uint64_t offset, std::size_t length, std::size_t& available) override;

private:
    static voidpf Open(voidpf opaque, const void* name, int mode);
    static uLong Read(voidpf opaque, voidpf stream, void* buffer, uLong size);
    static uLong Write(voidpf opaque, voidpf stream, const void* buffer, uLong size);
    static ZPOS64_T Tell(voidpf opaque, voidpf stream);
    static long Seek(voidpf opaque, voidpf stream, ZPOS64_T offset, int origin);
    static int Close(voidpf opaque, voidpf stream);
    static int Error(voidpf opaque, voidpf stream);

    void Init();
    std::size_t Size() const { return buffer_ != nullptr ? buffer_->size() : size_; }

    const unsigned char* data_ = nullptr;
    std::size_t size_ = 0;
    std::vector<unsigned char>* buffer_ = nullptr;
    std::size_t position_ = 0;
    bool failed_ = false;
    zlib_filefunc64_def functions_{};
};

}  // namespace IO
}  // namespace Sonvia
