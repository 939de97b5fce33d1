#pragma once

#include <wx/stream.h>

#include <cstddef>
#include <vector>

namespace Sonvia {
namespace IO {

// Passes a stream's bytes on with every sequence that is not UTF-8 replaced
// by U+FFFD, so that a text reader above it always decodes and always moves
// on. It reads ahead: use it or the stream below it for an entry, not both.
class ValidUtf8InputStream : public wxFilterInputStream {
public:
    explicit ValidUtf8InputStream(wxInputStream& source);

    bool Eof() const override;
    // True while bytes taken from the source have not been delivered yet.
    bool HasPending() const;
    // True once anything was asked of it.
    bool WasRead() const { return delivered_ != 0 || m_lasterror != wxSTREAM_NO_ERROR; }

protected:
    size_t OnSysRead(void* buffer, size_t size) override;
    // Bytes delivered so far.
    wxFileOffset OnSysTell() const override { return static_cast<wxFileOffset>(delivered_); }

private:
    bool Refill();

    std::vector<unsigned char> in_;   // bytes read, not yet checked
    std::vector<unsigned char> out_;  // checked bytes, not yet delivered
    std::size_t outBegin_ = 0;
    bool sourceDone_ = false;
    std::size_t delivered_ = 0;
};

}  // namespace IO
}  // namespace Sonvia
