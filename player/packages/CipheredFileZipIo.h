#pragma once

#include "IArchiveBytes.h"

#include <ioapi.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace Sonvia {
namespace Plugins {
class CRijndael;
}

namespace IO {

// The zip archive that a package file enciphers in CBC mode, read by minizip
// straight from the file: only the stretches it reads are deciphered (each
// cipher block needs only the block before it), so a package of any size is
// read in one pass without holding it in memory. Two windows of deciphered
// bytes serve the reads: one follows the entry data being read, the other
// keeps the archive's directory at hand.
class CipheredFileZipIo : public IArchiveBytes {
public:
    // `descriptor` (taken over, closed with this object) is the package file;
    // its chain block starts at `chainOffset`, followed by `cipherLength`
    // bytes of cipher text, whole blocks. `cipher` holds the key. Throws
    // Exception "Invalid Echoverse file" when the last block cannot be read.
    CipheredFileZipIo(int descriptor, std::unique_ptr<Plugins::CRijndael> cipher, std::uint64_t chainOffset,
                      std::uint64_t cipherLength);
    ~CipheredFileZipIo() override;
    CipheredFileZipIo(const CipheredFileZipIo&) = delete;
    CipheredFileZipIo& operator=(const CipheredFileZipIo&) = delete;

    // The archive's length: the plain bytes without their padding.
    std::uint64_t Size() const { return size_; }

    // Function table for unzOpen2_64; valid while this object lives.
    zlib_filefunc64_def* Functions() { return &functions_; }

    const unsigned char* View(std::uint64_t offset, std::size_t length, std::size_t& available) override;

private:
    struct Window {
        std::unique_ptr<unsigned char[]> bytes;  // the chain block, then the plain bytes
        std::uint64_t start = 0;                 // archive offset of the first plain byte
        std::size_t length = 0;                  // plain bytes held
        std::uint64_t lastUse = 0;
    };

    static voidpf Open(voidpf opaque, const void* name, int mode);
    static uLong Read(voidpf opaque, voidpf stream, void* buffer, uLong size);
    static uLong Write(voidpf opaque, voidpf stream, const void* buffer, uLong size);
    static ZPOS64_T Tell(voidpf opaque, voidpf stream);
    static long Seek(voidpf opaque, voidpf stream, ZPOS64_T offset, int origin);
    static int Close(voidpf opaque, voidpf stream);
    static int Error(voidpf opaque, voidpf stream);

    // The window holding the archive byte at `offset`, deciphered on demand;
    // null when the file cannot be read there.
    const Window* WindowAt(std::uint64_t offset);
    // Reads and deciphers the cipher blocks of [start, start + length) into
    // `target` behind their chain block; false when the file falls short.
    bool Decipher(std::uint64_t start, std::size_t length, unsigned char* target);

    int descriptor_;
    std::unique_ptr<Plugins::CRijndael> cipher_;
    std::uint64_t chainOffset_;
    std::uint64_t cipherLength_;
    std::uint64_t size_ = 0;
    std::uint64_t position_ = 0;
    std::uint64_t uses_ = 0;
    bool failed_ = false;
    Window windows_[2];
    zlib_filefunc64_def functions_{};
};

}  // namespace IO
}  // namespace Sonvia
