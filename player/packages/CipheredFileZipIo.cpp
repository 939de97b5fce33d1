/*
 * Serves the plain bytes of an enciphered archive to minizip and to callers of View. Both paths go
 * through WindowAt, which finds the offset in one of two windows or refills one through Decipher.
 * The constructor settles size_ first, since it bounds reads, views and seeks. Read and View share
 * the windows without a lock, so an object serves one thread at a time.
 */
#include "CipheredFileZipIo.h"

#include "CRijndael.h"
#include "PackageError.h"
#include "helpers/Utf8Text.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace Sonvia {
namespace IO {

namespace {

constexpr std::size_t Block = 16;
// Large enough that the file is read in few calls, small enough that a
// window is still in the cache when minizip copies out of it.
constexpr std::size_t WindowSize = 256 * 1024;

// Fills the whole target or returns false. pread may deliver less than asked, so the loop goes on
// from where it stopped; a return of 0 is the end of the file and sets no errno.
bool ReadAt(int descriptor, std::uint64_t offset, unsigned char* target, std::size_t length)
{
    while (length > 0) {
        const ssize_t got = ::pread(descriptor, target, length, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        target += got;
        offset += static_cast<std::uint64_t>(got);
        length -= static_cast<std::size_t>(got);
    }
    return true;
}

}  // namespace

CipheredFileZipIo::CipheredFileZipIo(int descriptor, std::unique_ptr<Plugins::CRijndael> cipher,
                                     std::uint64_t chainOffset, std::uint64_t cipherLength)
    : descriptor_(descriptor), cipher_(std::move(cipher)), chainOffset_(chainOffset), cipherLength_(cipherLength)
{
    functions_.zopen64_file = &CipheredFileZipIo::Open;
    functions_.zread_file = &CipheredFileZipIo::Read;
    functions_.zwrite_file = &CipheredFileZipIo::Write;
    functions_.ztell64_file = &CipheredFileZipIo::Tell;
    functions_.zseek64_file = &CipheredFileZipIo::Seek;
    functions_.zclose_file = &CipheredFileZipIo::Close;
    functions_.zerror_file = &CipheredFileZipIo::Error;
    // minizip hands this pointer back to Open, so the object must stay at its address while the
    // table is in use.
    functions_.opaque = this;

    // The padding, and so the archive's length, is in the last block.
    const std::uint64_t body = cipherLength_ - Block;
    if (body == 0)
        return;
    unsigned char last[2 * Block];
    bool read = false;
    errno = 0;
    // The destructor does not run for a constructor that throws, so the descriptor taken over is
    // closed by hand on both ways out.
    try {
        read = Decipher(body - Block, Block, last);
    } catch (...) {
        ::close(descriptor_);
        throw;
    }
    if (!read) {
        // Copied first, because close may change errno.
        const int error = errno;
        ::close(descriptor_);
        ThrowPackageRefused(L"Invalid Echoverse file",
                            error != 0 ? L"it could not be read (" + Helpers::FromUtf8(std::strerror(error)) + L")"
                                       : std::wstring(L"it ends before its last block"));
    }
    size_ = body - Plugins::CRijndael::PaddingLength(last + Block, Block, Block);
}

CipheredFileZipIo::~CipheredFileZipIo()
{
    ::close(descriptor_);
}

// The target needs Block + length bytes, and the plain ones begin at target + Block. For start 32
// the read begins at chainOffset_ + 32, which holds the cipher block of archive bytes 16 to 31, as
// the leading chain block shifts the cipher text by 16.
bool CipheredFileZipIo::Decipher(std::uint64_t start, std::size_t length, unsigned char* target)
{
    // The cipher block before `start` is its chain block: the file's own
    // chain block for the first.
    if (!ReadAt(descriptor_, chainOffset_ + start, target, Block + length))
        return false;
    cipher_->DecryptChained(target, target + Block, target + Block, length);
    return true;
}

// The offset must be below size_, as both callers check, or the subtractions from size_ could
// wrap.
const CipheredFileZipIo::Window* CipheredFileZipIo::WindowAt(std::uint64_t offset)
{
    for (Window& window : windows_) {
        if (window.length != 0 && offset >= window.start && offset - window.start < window.length) {
            window.lastUse = ++uses_;
            return &window;
        }
    }
    // Reading on past a window's end replaces that window; anything else
    // replaces the one used least recently.
    Window* target = windows_[0].lastUse <= windows_[1].lastUse ? &windows_[0] : &windows_[1];
    for (Window& window : windows_) {
        const std::uint64_t end = window.start + window.length;
        if (window.length != 0 && offset >= end && offset - end < WindowSize)
            target = &window;
    }
    if (!target->bytes)
        target->bytes.reset(new unsigned char[Block + WindowSize]);
    const std::uint64_t start = offset / Block * Block;
    // Rounds the rest of the archive up to whole blocks. With size_ 100 and offset 70, start is
    // 64, 36 + 15 = 51 is cut to 48 bytes to decipher, and the window then holds min(48, 36) = 36.
    const std::size_t blocks = static_cast<std::size_t>(std::min<std::uint64_t>(WindowSize, size_ - start + Block - 1));
    const std::size_t length = blocks / Block * Block;
    // Emptied before its buffer is overwritten, so that a failure leaves no window claiming bytes
    // it no longer holds.
    target->length = 0;
    if (!Decipher(start, length, target->bytes.get()))
        return nullptr;
    target->start = start;
    target->length = static_cast<std::size_t>(std::min<std::uint64_t>(length, size_ - start));
    target->lastUse = ++uses_;
    return target;
}

// Stops at the window's end, so it may give fewer bytes than asked for even in mid-archive; the
// caller asks again from the next offset.
const unsigned char* CipheredFileZipIo::View(std::uint64_t offset, std::size_t length, std::size_t& available)
{
    available = 0;
    if (offset >= size_)
        return nullptr;
    const Window* window = nullptr;
    try {
        window = WindowAt(offset);
    } catch (...) {
        return nullptr;
    }
    if (window == nullptr)
        return nullptr;
    const std::size_t from = static_cast<std::size_t>(offset - window->start);
    available = std::min(length, window->length - from);
    return window->bytes.get() + Block + from;
}

// The stream handle is the object itself, so there is one position per object and opening again
// rewinds it. The windows stay filled.
voidpf CipheredFileZipIo::Open(voidpf opaque, const void*, int)
{
    CipheredFileZipIo* self = static_cast<CipheredFileZipIo*>(opaque);
    self->position_ = 0;
    self->failed_ = false;
    return self;
}

uLong CipheredFileZipIo::Read(voidpf, voidpf stream, void* buffer, uLong size)
{
    CipheredFileZipIo* self = static_cast<CipheredFileZipIo*>(stream);
    unsigned char* out = static_cast<unsigned char*>(buffer);
    uLong done = 0;
    // No exception may cross minizip's C frames: a block that cannot be read
    // or deciphered is a failed read, which the reader reports.
    try {
        while (done < size && self->position_ < self->size_) {
            const Window* window = self->WindowAt(self->position_);
            if (window == nullptr) {
                self->failed_ = true;
                break;
            }
            const std::size_t from = static_cast<std::size_t>(self->position_ - window->start);
            // A read may span windows: with the first 262144 bytes in one, 100 bytes at 262100
            // take 44 from it and, after a refill, 56 from the next.
            const std::size_t count = std::min<std::size_t>(size - done, window->length - from);
            std::memcpy(out + done, window->bytes.get() + Block + from, count);
            done += static_cast<uLong>(count);
            self->position_ += count;
        }
    } catch (...) {
        self->failed_ = true;
    }
    return done;
}

uLong CipheredFileZipIo::Write(voidpf, voidpf stream, const void*, uLong)
{
    static_cast<CipheredFileZipIo*>(stream)->failed_ = true;
    return 0;
}

ZPOS64_T CipheredFileZipIo::Tell(voidpf, voidpf stream)
{
    return static_cast<CipheredFileZipIo*>(stream)->position_;
}

long CipheredFileZipIo::Seek(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    CipheredFileZipIo* self = static_cast<CipheredFileZipIo*>(stream);
    ZPOS64_T base = 0;
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET:
        base = 0;
        break;
    case ZLIB_FILEFUNC_SEEK_CUR:
        base = self->position_;
        break;
    case ZLIB_FILEFUNC_SEEK_END:
        base = self->size_;
        break;
    default:
        return -1;
    }
    // Offsets are unsigned but may wrap to move backwards; beyond the end is refused.
    const ZPOS64_T target = base + offset;
    if (target > self->size_)
        return -1;
    self->position_ = target;
    return 0;
}

// The descriptor belongs to the object, not to the stream, so View still works after minizip has
// closed.
int CipheredFileZipIo::Close(voidpf, voidpf)
{
    return 0;
}

int CipheredFileZipIo::Error(voidpf, voidpf stream)
{
    return static_cast<CipheredFileZipIo*>(stream)->failed_ ? 1 : 0;
}

}  // namespace IO
}  // namespace Sonvia
