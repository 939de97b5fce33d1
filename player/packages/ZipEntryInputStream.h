#pragma once

#include <unzip.h>
#include <wx/stream.h>

#include <cstdint>
#include <vector>

namespace Sonvia {
namespace IO {

// The data of one zip entry, uncompressed, read in pieces. The entry must
// already be open in the zip reader; this stream closes it. A damaged entry
// (bad compressed data, wrong CRC) ends the stream with a read error, and
// Eof() is true after an error as well as at the end, so that reading loops
// always stop.
class ZipEntryInputStream : public wxInputStream {
public:
    // `declaredSize` is the entry's uncompressed size as its header states it.
    ZipEntryInputStream(unzFile archive, std::uint64_t declaredSize);
    // No entry, or one that cannot be read (`state` wxSTREAM_READ_ERROR): reads nothing.
    explicit ZipEntryInputStream(wxStreamError state = wxSTREAM_EOF);
    ~ZipEntryInputStream() override;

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
    bool Fill();

    unzFile archive_;
    std::uint64_t declaredSize_;
    bool open_;
    std::vector<unsigned char> buffer_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    std::uint64_t delivered_ = 0;
};

}  // namespace IO
}  // namespace Sonvia
