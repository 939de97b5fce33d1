/*
 * Passes an entry's bytes to the open zip writer in bounded pieces; the first refused piece sets
 * both the stream's error and the flag shared with the container, and ends the write.
 */
#include "ZipEntryOutputStream.h"

#include <algorithm>

namespace Sonvia {
namespace IO {

ZipEntryOutputStream::ZipEntryOutputStream(zipFile archive, bool& failed) : archive_(archive), failed_(failed)
{
}

size_t ZipEntryOutputStream::OnSysWrite(const void* buffer, size_t size)
{
    const char* data = static_cast<const char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        // The length parameter is unsigned int, so 2.5 GiB goes out as 1, 1 and 0.5 GiB.
        const unsigned piece = static_cast<unsigned>(std::min<std::size_t>(size - done, 1u << 30));
        if (zipWriteInFileInZip(archive_, data + done, piece) != ZIP_OK) {
            failed_ = true;
            m_lasterror = wxSTREAM_WRITE_ERROR;
            return done;
        }
        done += piece;
    }
    return done;
}

}  // namespace IO
}  // namespace Sonvia
