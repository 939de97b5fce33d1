#include "ZipEntryInputStream.h"

#include "IArchiveBytes.h"

#include <libdeflate.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace Sonvia {
namespace IO {

namespace {

// The buffer of small reads (the text and data readers read a few bytes at a time).
constexpr std::size_t PieceSize = 64 * 1024;
// Reads at least this large are inflated straight into the reader's buffer.
constexpr std::size_t DirectSize = 16 * 1024;
// Compressed bytes taken from the archive at a time.
constexpr std::size_t InputSize = 1u << 20;

}  // namespace

ZipEntryInputStream::ZipEntryInputStream(unzFile archive, IArchiveBytes& bytes, const Location& where,
                                         std::shared_ptr<const ReadWatch> watch)
    : archive_(archive), bytes_(&bytes), watch_(std::move(watch)), where_(where), open_(true)
{
    bool usable = where.method == 0;
    if (where.method == Z_DEFLATED) {
        inflating_ = inflateInit2(&inflater_, -MAX_WBITS) == Z_OK;
        usable = inflating_;
    }
    // Other methods (and an inflater that cannot start) read as damaged data.
    if (!usable)
        End(true);
}

ZipEntryInputStream::ZipEntryInputStream(wxStreamError state) : archive_(nullptr), open_(false)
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
    if (inflating_) {
        inflateEnd(&inflater_);
        inflating_ = false;
    }
    input_ = nullptr;
    inputLeft_ = 0;
}

void ZipEntryInputStream::End(bool damaged)
{
    Close();
    m_lasterror = damaged ? wxSTREAM_READ_ERROR : wxSTREAM_EOF;
}

bool ZipEntryInputStream::Eof() const
{
    return m_lasterror != wxSTREAM_NO_ERROR && begin_ == end_;
}

wxFileOffset ZipEntryInputStream::GetLength() const
{
    return static_cast<wxFileOffset>(where_.size);
}

bool ZipEntryInputStream::NextInput()
{
    const std::uint64_t left = where_.compressedSize - consumed_;
    std::size_t available = 0;
    input_ = bytes_->View(where_.offset + consumed_, static_cast<std::size_t>(std::min<std::uint64_t>(left, InputSize)),
                          available);
    inputLeft_ = available;
    consumed_ += available;
    return available > 0;
}

std::size_t ZipEntryInputStream::Produce(unsigned char* out, std::size_t size)
{
    // A stopped reading ends here, as damaged data would: no reader takes it for whole.
    if (open_ && watch_ && watch_->IsStopped()) {
        End(true);
        return 0;
    }
    while (open_) {
        if (inputLeft_ == 0 && consumed_ < where_.compressedSize && !NextInput()) {
            End(true);
            return 0;
        }
        std::size_t made = 0;
        bool complete = false;
        if (where_.method == 0) {
            made = std::min(size, inputLeft_);
            // An empty entry has no input at all: nothing to copy from.
            if (made > 0)
                std::memcpy(out, input_, made);
            input_ += made;
            inputLeft_ -= made;
            complete = inputLeft_ == 0 && consumed_ == where_.compressedSize;
        } else {
            const std::size_t room = std::min<std::size_t>(size, UINT_MAX);
            inflater_.next_in = const_cast<Bytef*>(input_);
            inflater_.avail_in = static_cast<uInt>(inputLeft_);
            inflater_.next_out = out;
            inflater_.avail_out = static_cast<uInt>(room);
            const int result = inflate(&inflater_, Z_NO_FLUSH);
            made = room - inflater_.avail_out;
            const bool moved = made > 0 || inflater_.avail_in != inputLeft_;
            input_ = inflater_.next_in;
            inputLeft_ = inflater_.avail_in;
            complete = result == Z_STREAM_END;
            // Bad deflated data, or data that ends before its stream does.
            if (!complete && (!moved || (result != Z_OK && result != Z_BUF_ERROR))) {
                End(true);
                return 0;
            }
        }
        if (made > 0) {
            crc_ = static_cast<std::uint32_t>(libdeflate_crc32(crc_, out, made));
            produced_ += made;
        }
        if (produced_ > where_.size) {
            End(true);
            return 0;
        }
        if (complete) {
            if (produced_ != where_.size || crc_ != where_.crc) {
                End(true);
                return 0;
            }
            // The end is reported by the next read, as at the end of a file.
            Close();
            return made;
        }
        if (made > 0)
            return made;
    }
    return 0;
}

size_t ZipEntryInputStream::OnSysRead(void* buffer, size_t size)
{
    unsigned char* out = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        if (begin_ < end_) {
            const std::size_t piece = std::min(size - done, end_ - begin_);
            std::memcpy(out + done, buffer_.data() + begin_, piece);
            begin_ += piece;
            done += piece;
            continue;
        }
        std::size_t made = 0;
        if (size - done >= DirectSize) {
            made = Produce(out + done, size - done);
            done += made;
        } else {
            if (buffer_.empty())
                buffer_.resize(PieceSize);
            made = Produce(buffer_.data(), buffer_.size());
            begin_ = 0;
            end_ = made;
        }
        if (made == 0)
            break;
    }
    delivered_ += done;
    if (done > 0 && watch_ && watch_->read)
        watch_->read(done);
    if (done == 0 && m_lasterror == wxSTREAM_NO_ERROR)
        m_lasterror = wxSTREAM_EOF;
    return done;
}

}  // namespace IO
}  // namespace Sonvia
