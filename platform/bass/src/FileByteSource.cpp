#include "FileByteSource.h"

#include <cerrno>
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
    ssize_t got;
    do {
        got = ::pread(mDescriptor, buffer, static_cast<size_t>(size), mStart + mPosition);
    } while (got < 0 && errno == EINTR);
    if (got < 0)
        return -1;
    mPosition += got;
    return got;
}

bool FileByteSource::seek(int64_t offset)
{
    if (offset < 0 || offset > mSize)
        return false;
    mPosition = offset;
    return true;
}

} // namespace sonvia::bass
