/*
 * Lets minizip work on an archive in memory through a table of file functions. An object built on
 * a data pointer is read-only, and one built on a vector reads and writes it, growing it as
 * needed. The two differ only in whether buffer_ is set, and neither the data nor the vector is
 * owned, so both must outlive the object.
 */
#include "MemoryZipIo.h"

#include <algorithm>
#include <cstring>

namespace Sonvia {
namespace IO {

MemoryZipIo::MemoryZipIo(const unsigned char* data, std::size_t size) : data_(data), size_(size)
{
    Init();
}

MemoryZipIo::MemoryZipIo(std::vector<unsigned char>& buffer) : buffer_(&buffer)
{
    Init();
}

void MemoryZipIo::Init()
{
    functions_.zopen64_file = &MemoryZipIo::Open;
    functions_.zread_file = &MemoryZipIo::Read;
    functions_.zwrite_file = &MemoryZipIo::Write;
    functions_.ztell64_file = &MemoryZipIo::Tell;
    functions_.zseek64_file = &MemoryZipIo::Seek;
    functions_.zclose_file = &MemoryZipIo::Close;
    functions_.zerror_file = &MemoryZipIo::Error;
    functions_.opaque = this;
}

// Rewinds without emptying the vector: writing then starts over the bytes it already holds.
voidpf MemoryZipIo::Open(voidpf opaque, const void*, int)
{
    MemoryZipIo* self = static_cast<MemoryZipIo*>(opaque);
    self->position_ = 0;
    self->failed_ = false;
    return self;
}

uLong MemoryZipIo::Read(voidpf, voidpf stream, void* buffer, uLong size)
{
    MemoryZipIo* self = static_cast<MemoryZipIo*>(stream);
    const std::size_t total = self->Size();
    if (self->position_ >= total)
        return 0;
    const std::size_t count = std::min<std::size_t>(size, total - self->position_);
    // Fetched at each call, because a write that grows the vector may move its bytes.
    const unsigned char* source = self->buffer_ != nullptr ? self->buffer_->data() : self->data_;
    std::memcpy(buffer, source + self->position_, count);
    self->position_ += count;
    return count;
}

const unsigned char* MemoryZipIo::View(std::uint64_t offset, std::size_t length, std::size_t& available)
{
    const std::size_t total = Size();
    // With 100 bytes in all, offset 90 and length 20 give 10. The test for the end comes first, as
    // total - offset would wrap beyond it.
    available = offset < total ? static_cast<std::size_t>(std::min<std::uint64_t>(length, total - offset)) : 0;
    if (available == 0)
        return nullptr;
    const unsigned char* source = buffer_ != nullptr ? buffer_->data() : data_;
    return source + offset;
}

uLong MemoryZipIo::Write(voidpf, voidpf stream, const void* buffer, uLong size)
{
    MemoryZipIo* self = static_cast<MemoryZipIo*>(stream);
    if (self->buffer_ == nullptr) {
        self->failed_ = true;
        return 0;
    }
    std::vector<unsigned char>& target = *self->buffer_;
    // No exception may cross minizip's C frames: running out of memory is a
    // failed write, which the writer reports.
    try {
        // Grows only when the write passes the end: 20 bytes at position 90 of 100 make it 110. A
        // write after seeking back overwrites in place and keeps the length, as a zip writer needs
        // to complete headers it has already written.
        if (self->position_ + size > target.size())
            target.resize(self->position_ + size);
    } catch (...) {
        self->failed_ = true;
        return 0;
    }
    std::memcpy(target.data() + self->position_, buffer, size);
    self->position_ += size;
    return size;
}

ZPOS64_T MemoryZipIo::Tell(voidpf, voidpf stream)
{
    return static_cast<MemoryZipIo*>(stream)->position_;
}

long MemoryZipIo::Seek(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    MemoryZipIo* self = static_cast<MemoryZipIo*>(stream);
    const std::size_t total = self->Size();
    ZPOS64_T base = 0;
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET:
        base = 0;
        break;
    case ZLIB_FILEFUNC_SEEK_CUR:
        base = self->position_;
        break;
    case ZLIB_FILEFUNC_SEEK_END:
        base = total;
        break;
    default:
        return -1;
    }
    // Offsets are unsigned but may wrap to move backwards; beyond the end is refused.
    const ZPOS64_T target = base + offset;
    if (target > total)
        return -1;
    self->position_ = static_cast<std::size_t>(target);
    return 0;
}

int MemoryZipIo::Close(voidpf, voidpf)
{
    return 0;
}

// A failure stays reported until the next Open clears it.
int MemoryZipIo::Error(voidpf, voidpf stream)
{
    return static_cast<MemoryZipIo*>(stream)->failed_ ? 1 : 0;
}

}  // namespace IO
}  // namespace Sonvia
