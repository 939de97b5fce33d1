/*
 * Gives one decoder a read position of its own over the shared NetworkBuffer. Both kinds of read
 * go through take, which copies what is there, advances mPosition and reports it to the buffer, so
 * that a live stream can drop old bytes and let the download go on.
 */
#include "NetworkByteSource.h"

#include <algorithm>

namespace sonvia::bass {

int64_t NetworkByteSource::take(void* buffer, int64_t size)
{
    const int64_t got = mBuffer->copy(mPosition, buffer, size);
    if (got > 0) {
        mPosition += got;
        mBuffer->setReadPosition(mPosition);
    }
    return got;
}

int64_t NetworkByteSource::read(void* buffer, int64_t size)
{
    if (size <= 0)
        return 0;
    while (true) {
        const int64_t got = take(buffer, size);
        // Dropped bytes (-1) end the read at once; only 0 is worth waiting for.
        if (got != 0)
            return got;
        // A download that broke off ends the data where it stopped.
        if (!mBuffer->waitForMore(mPosition))
            return 0;
    }
}

int64_t NetworkByteSource::readAvailable(void* buffer, int64_t size)
{
    if (size <= 0)
        return 0;
    return std::max<int64_t>(take(buffer, size), -1);
}

bool NetworkByteSource::seek(int64_t offset)
{
    const int64_t total = mBuffer->totalSize();
    // Offsets not yet downloaded are accepted, and the next read waits for them. Offset equal to
    // total is allowed and reads as the end.
    if (offset < mBuffer->firstKept() || (total >= 0 && offset > total))
        return false;
    mPosition = offset;
    mBuffer->setReadPosition(mPosition);
    return true;
}

int64_t NetworkByteSource::filePosition(DWORD mode, int* error) const
{
    *error = BASS_OK;
    switch (mode) {
    case BASS_FILEPOS_CURRENT:
        return mPosition;
    case BASS_FILEPOS_DOWNLOAD:
        return mBuffer->downloaded();
    case BASS_FILEPOS_END:
        if (mBuffer->totalSize() < 0)
            *error = BASS_ERROR_NOTAVAIL;
        return mBuffer->totalSize();
    case BASS_FILEPOS_CONNECTED:
        return mBuffer->finished() ? 0 : 1;
    case BASS_FILEPOS_BUFFER:
        // Clamped because a seek may have put mPosition beyond the downloaded bytes.
        return std::max<int64_t>(0, mBuffer->downloaded() - mPosition);
    default:
        *error = BASS_ERROR_ILLTYPE;
        return -1;
    }
}

} // namespace sonvia::bass
