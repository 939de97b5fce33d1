#pragma once

extern "C" {
#include <libavformat/avio.h>
}

#include "BassAddon.h"

namespace sonvia::bassaac {

// An FFmpeg I/O context reading the decoding library's byte source.
class AvioBridge {
public:
    explicit AvioBridge(const SonviaBassIO& io) : mIo(io) {}
    ~AvioBridge();

    AvioBridge(const AvioBridge&) = delete;
    AvioBridge& operator=(const AvioBridge&) = delete;

    // Null when out of memory. Owned by the bridge.
    AVIOContext* context();

private:
    static int onRead(void* opaque, uint8_t* buffer, int size);
    static int64_t onSeek(void* opaque, int64_t offset, int whence);

    SonviaBassIO mIo;
    AVIOContext* mContext = nullptr;
};

} // namespace sonvia::bassaac
