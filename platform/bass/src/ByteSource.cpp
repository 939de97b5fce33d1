/*
 * Builds the common services of byte sources on their virtual read, seek, tell and size. Add-ons
 * reach the same four through plain C functions, with the source itself as the context.
 */
#include "ByteSource.h"

namespace sonvia::bass {

// Moves the source's position and leaves it behind the last byte read. Short reads are repeated
// until size is reached or the data ends; an error gives -1 even if some bytes were already
// copied.
int64_t ByteSource::readAt(int64_t offset, void* buffer, int64_t size)
{
    if (!seek(offset))
        return -1;
    auto* bytes = static_cast<unsigned char*>(buffer);
    int64_t total = 0;
    while (total < size) {
        const int64_t got = read(bytes + total, size - total);
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        total += got;
    }
    return total;
}

int64_t ByteSource::filePosition(DWORD mode, int* error) const
{
    *error = BASS_OK;
    switch (mode) {
    case BASS_FILEPOS_CURRENT:
        return tell();
    case BASS_FILEPOS_DOWNLOAD:
    case BASS_FILEPOS_END:
        return size();
    default:
        *error = BASS_ERROR_ILLTYPE;
        return -1;
    }
}

SonviaBassIO ByteSource::io()
{
    SonviaBassIO view;
    view.context = this;
    view.read = [](void* context, void* buffer, int64_t size) -> int64_t {
        return static_cast<ByteSource*>(context)->read(buffer, size);
    };
    view.seek = [](void* context, int64_t offset) -> int {
        return static_cast<ByteSource*>(context)->seek(offset) ? 0 : -1;
    };
    view.tell = [](void* context) -> int64_t { return static_cast<ByteSource*>(context)->tell(); };
    view.size = [](void* context) -> int64_t { return static_cast<ByteSource*>(context)->size(); };
    return view;
}

} // namespace sonvia::bass
