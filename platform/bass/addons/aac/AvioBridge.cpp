/*
 * Lets FFmpeg read from the decoding library's byte source. context() creates the I/O context on
 * first use and returns the same one afterwards; FFmpeg then calls onRead and onSeek with the
 * bridge as their opaque pointer, so the bridge must stay at its address while the context is in
 * use.
 */
#include "AvioBridge.h"

#include "FfmpegLibrary.h"

extern "C" {
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

#include <cstdio>

namespace sonvia::bassaac {

namespace {
constexpr int kBufferSize = 32 * 1024;
}

AvioBridge::~AvioBridge()
{
    if (mContext) {
        // Freed through the context, since FFmpeg may have replaced the buffer it was given.
        av_freep(&mContext->buffer);
        avio_context_free(&mContext);
    }
}

AVIOContext* AvioBridge::context()
{
    if (mContext)
        return mContext;
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferSize));
    if (!buffer)
        return nullptr;
    // Without a known size there is no seek callback, and FFmpeg treats the source as a stream.
    mContext = avio_alloc_context(buffer, kBufferSize, 0, this, onRead, nullptr,
                                  mIo.size(mIo.context) >= 0 ? onSeek : nullptr);
    if (!mContext)
        av_free(buffer);
    return mContext;
}

int AvioBridge::onRead(void* opaque, uint8_t* buffer, int size)
{
    const SonviaBassIO& io = static_cast<AvioBridge*>(opaque)->mIo;
    const int64_t got = io.read(io.context, buffer, size);
    if (got < 0)
        return AVERROR(EIO);
    // FFmpeg expects an error code at the end, not a count of 0.
    return got == 0 ? AVERROR_EOF : static_cast<int>(got);
}

int64_t AvioBridge::onSeek(void* opaque, int64_t offset, int whence)
{
    const SonviaBassIO& io = static_cast<AvioBridge*>(opaque)->mIo;
    const int64_t size = io.size(io.context);
    switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE:
        return size;
    case SEEK_SET:
        break;
    case SEEK_CUR:
        offset += io.tell(io.context);
        break;
    case SEEK_END:
        offset += size;
        break;
    default:
        return AVERROR(EINVAL);
    }
    if (io.seek(io.context, offset) != 0)
        return AVERROR(EIO);
    return offset;
}

} // namespace sonvia::bassaac
