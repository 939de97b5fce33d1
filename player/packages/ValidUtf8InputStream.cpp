#include "ValidUtf8InputStream.h"

#include <algorithm>
#include <cstring>

namespace Sonvia {
namespace IO {

namespace {

constexpr std::size_t PieceSize = 16 * 1024;
const unsigned char Replacement[3] = {0xEF, 0xBF, 0xBD};

// The length of the valid sequence starting at `bytes`; 0 when it is not
// valid; -1 when it may still become valid with more bytes.
int SequenceLength(const unsigned char* bytes, std::size_t available)
{
    const unsigned char lead = bytes[0];
    if (lead < 0x80)
        return 1;
    int length;
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;  // no overlong forms
        else if (lead == 0xED)
            high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;  // nothing above U+10FFFF
    } else {
        return 0;
    }
    for (int i = 1; i < length; ++i) {
        if (static_cast<std::size_t>(i) >= available)
            return -1;
        const unsigned char byte = bytes[i];
        const unsigned char from = i == 1 ? low : 0x80;
        const unsigned char to = i == 1 ? high : 0xBF;
        if (byte < from || byte > to)
            return 0;
    }
    return length;
}

}  // namespace

ValidUtf8InputStream::ValidUtf8InputStream(wxInputStream& source) : wxFilterInputStream(source) {}

bool ValidUtf8InputStream::Eof() const
{
    // As for any stream, the end shows once a read found nothing; an error ends it too.
    return m_lasterror != wxSTREAM_NO_ERROR && !HasPending();
}

bool ValidUtf8InputStream::HasPending() const
{
    // Bytes a reader put back count too.
    return outBegin_ < out_.size() || !in_.empty() || m_wbackcur < m_wbacksize;
}

bool ValidUtf8InputStream::Refill()
{
    out_.clear();
    outBegin_ = 0;
    while (out_.empty()) {
        if (!sourceDone_) {
            const std::size_t kept = in_.size();
            in_.resize(kept + PieceSize);
            m_parent_i_stream->Read(in_.data() + kept, PieceSize);
            const std::size_t got = m_parent_i_stream->LastRead();
            in_.resize(kept + got);
            if (got == 0)
                sourceDone_ = true;
        }
        if (in_.empty())
            return false;
        std::size_t at = 0;
        while (at < in_.size()) {
            const int length = SequenceLength(in_.data() + at, in_.size() - at);
            if (length < 0 && !sourceDone_)
                break;  // the rest of this sequence is still to come
            if (length <= 0) {
                out_.insert(out_.end(), Replacement, Replacement + 3);
                ++at;
            } else {
                out_.insert(out_.end(), in_.begin() + static_cast<long>(at), in_.begin() + static_cast<long>(at) + length);
                at += static_cast<std::size_t>(length);
            }
        }
        in_.erase(in_.begin(), in_.begin() + static_cast<long>(at));
    }
    return true;
}

size_t ValidUtf8InputStream::OnSysRead(void* buffer, size_t size)
{
    unsigned char* target = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        if (outBegin_ == out_.size() && !Refill())
            break;
        const std::size_t piece = std::min(size - done, out_.size() - outBegin_);
        std::memcpy(target + done, out_.data() + outBegin_, piece);
        outBegin_ += piece;
        done += piece;
    }
    delivered_ += done;
    if (done == 0)
        m_lasterror = m_parent_i_stream->GetLastError() == wxSTREAM_READ_ERROR ? wxSTREAM_READ_ERROR : wxSTREAM_EOF;
    return done;
}

}  // namespace IO
}  // namespace Sonvia
