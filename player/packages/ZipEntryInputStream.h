#pragma once

#include "ReadWatch.h"

#include <unzip.h>
#include <wx/stream.h>
#include <zlib.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace Sonvia {
namespace IO {

class IArchiveBytes;

// The data of one zip entry, uncompressed, read in pieces. Its stored or
// deflated bytes are taken straight from the archive's bytes, and large reads
// are inflated straight into the reader's buffer. The entry must already be
// open in the zip reader (raw, which checks its local header); this stream
// closes it. A damaged entry (bad compressed data, data cut short or too
// long, wrong CRC) ends the stream with a read error, and Eof() is true after
// an error as well as at the end, so that reading loops always stop.
class ZipEntryInputStream : public wxInputStream {
public:
    // Where an entry's data lies and what it must come to.
    struct Location {
        std::uint64_t offset = 0;  // of its stored or deflated bytes in the archive
        std::uint64_t compressedSize = 0;
        std::uint64_t size = 0;  // uncompressed, as the directory states it
        std::uint32_t crc = 0;
        int method = 0;  // 0 stored, Z_DEFLATED
    };

    // `watch` (may be null) is looked at before each piece is made.
    ZipEntryInputStream(unzFile archive, IArchiveBytes& bytes, const Location& where,
                        std::shared_ptr<const ReadWatch> watch = nullptr);
    // No entry, or one that cannot be read (`state` wxSTREAM_READ_ERROR): reads nothing.
    explicit ZipEntryInputStream(wxStreamError state = wxSTREAM_EOF);
    ~ZipEntryInputStream() override;
    ZipEntryInputStream(const ZipEntryInputStream&) = delete;
    ZipEntryInputStream& operator=(const ZipEntryInputStream&) = delete;

    bool Eof() const override;
    // The declared size; the data may end earlier in a damaged archive.
    wxFileOffset GetLength() const override;
    bool IsSeekable() const override { return false; }

    // Ends reading the entry: the rest of its data is skipped.
    void Close();

protected:
    size_t OnSysRead(void* buffer, size_t size) override;
    // Bytes delivered so far, so that readers can tell whether they move.
    wxFileOffset OnSysTell() const override { return static_cast<wxFileOffset>(delivered_); }

private:
    // Up to `size` uncompressed bytes into `out`, checked as they come; 0 at
    // the end of the data or on damage, with the stream's state set.
    std::size_t Produce(unsigned char* out, std::size_t size);
    bool NextInput();
    void End(bool damaged);

    unzFile archive_;
    IArchiveBytes* bytes_ = nullptr;
    std::shared_ptr<const ReadWatch> watch_;
    Location where_;
    bool open_;
    bool inflating_ = false;
    z_stream inflater_{};
    const unsigned char* input_ = nullptr;
    std::size_t inputLeft_ = 0;
    std::uint64_t consumed_ = 0;  // compressed bytes taken from the archive
    std::uint64_t produced_ = 0;  // uncompressed bytes made
    std::uint32_t crc_ = 0;
    std::vector<unsigned char> buffer_;  // for small reads
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    std::uint64_t delivered_ = 0;
};

}  // namespace IO
}  // namespace Sonvia
