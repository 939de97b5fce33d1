/*
 * Serves reads from a fixed window of an open file. The position is kept here and not in the
 * descriptor, so seeking only changes a number. The buffer is tagged with its place in the window
 * and stays usable after a seek, as long as the new position falls inside it.
 */
#include "FileByteSource.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "bass.h"

namespace sonvia::bass {

std::unique_ptr<FileByteSource> FileByteSource::open(const std::string& path, uint64_t offset, uint64_t length,
                                                     int* error)
{
    int descriptor;
    do {
        descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) {
        *error = BASS_ERROR_FILEOPEN;
        return nullptr;
    }
    struct stat status {};
    if (fstat(descriptor, &status) != 0 || S_ISDIR(status.st_mode)) {
        ::close(descriptor);
        *error = BASS_ERROR_FILEOPEN;
        return nullptr;
    }
    const uint64_t fileSize = static_cast<uint64_t>(status.st_size);
    // An offset past the end gives an empty window, not an error: offset 1500 in a file of 1000
    // bytes gives start 1000 and size 0.
    const uint64_t start = offset < fileSize ? offset : fileSize;
    uint64_t size = fileSize - start;
    if (length != 0 && length < size)
        size = length;
    *error = BASS_OK;
    return std::unique_ptr<FileByteSource>(
        new FileByteSource(descriptor, static_cast<int64_t>(start), static_cast<int64_t>(size)));
}

FileByteSource::FileByteSource(int descriptor, int64_t start, int64_t size)
    : mDescriptor(descriptor), mStart(start), mSize(size)
{
}

FileByteSource::~FileByteSource()
{
    ::close(mDescriptor);
}

int64_t FileByteSource::read(void* buffer, int64_t size)
{
    if (size <= 0 || mPosition >= mSize)
        return 0;
    if (size > mSize - mPosition)
        size = mSize - mPosition;
    auto* out = static_cast<unsigned char*>(buffer);
    int64_t done = 0;
    while (done < size) {
        const int64_t wanted = size - done;
        // Buffered bytes are used up first, even for a large read; the loop then comes round for
        // the rest.
        if (mPosition >= mBufferStart && mPosition < mBufferStart + mBufferLength) {
            const int64_t take = std::min(wanted, mBufferStart + mBufferLength - mPosition);
            std::memcpy(out + done, mBuffer.data() + (mPosition - mBufferStart), static_cast<size_t>(take));
            mPosition += take;
            done += take;
            continue;
        }
        int64_t got;
        // A remainder of 64 KiB or more skips the buffer, which saves a copy and leaves the
        // buffered piece as it was.
        if (wanted >= kBufferSize) {
            got = readFile(mPosition, out + done, wanted);
            if (got > 0) {
                mPosition += got;
                done += got;
            }
        } else {
            if (mBuffer.empty())
                mBuffer.resize(static_cast<size_t>(kBufferSize));
            got = readFile(mPosition, mBuffer.data(), std::min(kBufferSize, mSize - mPosition));
            mBufferStart = mPosition;
            // A failed read leaves an empty buffer, so stale bytes are never served under the new
            // start.
            mBufferLength = std::max<int64_t>(got, 0);
        }
        // Bytes already copied are returned first; the error shows on a later read if it persists.
        if (got < 0)
            return done > 0 ? done : -1;
        // The file ended before the window did, for example because it was shortened after
        // opening.
        if (got == 0)
            break;
    }
    return done;
}

int64_t FileByteSource::readFile(int64_t offset, void* buffer, int64_t size)
{
    ssize_t got;
    do {
        got = ::pread(mDescriptor, buffer, static_cast<size_t>(size), mStart + offset);
    } while (got < 0 && errno == EINTR);
    return got;
}

bool FileByteSource::seek(int64_t offset)
{
    // The end itself is a valid position, where the next read returns 0.
    if (offset < 0 || offset > mSize)
        return false;
    mPosition = offset;
    return true;
}

} // namespace sonvia::bass
