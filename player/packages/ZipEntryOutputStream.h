#pragma once

#include <wx/stream.h>
#include <zip.h>

namespace Sonvia {
namespace IO {

// The data of one zip entry being written; the zip writer compresses it as it
// comes. A failed write is remembered in `failed`, which the container checks
// before it saves anything.
class ZipEntryOutputStream : public wxOutputStream {
public:
    ZipEntryOutputStream(zipFile archive, bool& failed);

protected:
    size_t OnSysWrite(const void* buffer, size_t size) override;

private:
    zipFile archive_;
    bool& failed_;
};

}  // namespace IO
}  // namespace Sonvia
