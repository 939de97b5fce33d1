#include "ZipEntryInputStream.h"

#include <algorithm>
#include <cstring>

namespace Sonvia {
namespace IO {

namespace {
constexpr std::size_t PieceSize = 64 * 1024;
}

ZipEntryInputStream::ZipEntryInputStream(unzFile archive, std::uint64_t declaredSize)
    : archive_(archive), declaredSize_(declaredSize), open_(true), buffer_(PieceSize)
{
}

ZipEntryInputStream::ZipEntryInputStream(wxStreamError state) : archive_(nullptr), declaredSize_(0), open_(false)
{
    m_lasterror = state;
}

ZipEntryInputStream::~ZipEntryInputStream()
{
    Close();
}

void ZipEntryInputStream::Close()
{
    if (open_) {
        unzCloseCurrentFile(archive_);
        open_ = false;
    }
}

bool ZipEntryInputStream::Eof() const
{
    return m_lasterror != wxSTREAM_NO_ERROR && begin_ == end_;
}

wxFileOffset ZipEntryInputStream::GetLength() const
{
    return static_cast<wxFileOffset>(declaredSize_);
}

bool ZipEntryInputStream::Fill()
{
    if (!open_)
        return false;
    const int got = unzReadCurrentFile(archive_, buffer_.data(), static_cast<unsigned>(buffer_.size()));
    if (got > 0) {
        begin_ = 0;
        end_ = static_cast<std::size_t>(got);
        return true;
    }
    // At the end the CRC is checked, which only closing the entry does.
    const bool damaged = got < 0 || unzCloseCurrentFile(archive_) != UNZ_OK;
    open_ = false;
    m_lasterror = damaged ? wxSTREAM_READ_ERROR : wxSTREAM_EOF;
    return false;
}

size_t ZipEntryInputStream::OnSysRead(void* buffer, size_t size)
{
    unsigned char* out = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        if (begin_ == end_ && !Fill())
            break;
        const std::size_t piece = std::min(size - done, end_ - begin_);
        std::memcpy(out + done, buffer_.data() + begin_, piece);
        begin_ += piece;
        done += piece;
    }
    delivered_ += done;
    if (done == 0 && m_lasterror == wxSTREAM_NO_ERROR)
        m_lasterror = wxSTREAM_EOF;
    return done;
}

}  // namespace IO
}  // namespace Sonvia
