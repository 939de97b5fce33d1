#include "Mpg123Decoder.h"

#include <cstdio>
#include <mutex>

#include "MpegFrameProbe.h"
#include "Mpg123FloatOutput.h"

namespace sonvia::bass {

namespace {

ssize_t readCallback(void* handle, void* buffer, size_t size)
{
    const int64_t got = static_cast<ByteSource*>(handle)->read(buffer, static_cast<int64_t>(size));
    return static_cast<ssize_t>(got);
}

off_t seekCallback(void* handle, off_t offset, int whence)
{
    auto* source = static_cast<ByteSource*>(handle);
    int64_t target = offset;
    if (whence == SEEK_CUR)
        target += source->tell();
    else if (whence == SEEK_END)
        target += source->size();
    if (!source->seek(target))
        return -1;
    return static_cast<off_t>(source->tell());
}

} // namespace

Mpg123Decoder::~Mpg123Decoder()
{
    if (mOpened)
        mpg123_close(mHandle);
    if (mHandle)
        mpg123_delete(mHandle);
}

OpenResult Mpg123Decoder::open(ByteSource& source)
{
    OpenResult result;
    if (!MpegFrameProbe::looksLikeMpegAudio(source) || !source.seek(0))
        return result;

    static std::once_flag libraryReady;
    std::call_once(libraryReady, [] { mpg123_init(); });

    std::unique_ptr<Mpg123Decoder> decoder(new Mpg123Decoder);
    int status = MPG123_OK;
    decoder->mHandle = mpg123_new(nullptr, &status);
    if (!decoder->mHandle) {
        result.error = BASS_ERROR_MEM;
        return result;
    }
    mpg123_handle* handle = decoder->mHandle;
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_GAPLESS | MPG123_QUIET, 0.0);
    mpg123output::acceptFirstFrameFormat(handle);
    if (mpg123_replace_reader_handle(handle, readCallback, seekCallback, nullptr) != MPG123_OK ||
        mpg123_open_handle(handle, &source) != MPG123_OK)
        return result;
    decoder->mOpened = true;

    SonviaBassFormat& format = decoder->mFormat;
    const int formatError = mpg123output::fixFormat(handle, format);
    if (formatError != BASS_OK) {
        result.error = formatError;
        return result;
    }
    // A scan that finds fewer frames than the LAME header counts (a file cut
    // short) makes libmpg123 drop the header's encoder delay along with its
    // padding, and the file would start late. Scanned without gapless
    // trimming, the header's delay stays, and the length is what the frames
    // that are there hold. The seek back starts the trimmed stream afresh.
    mpg123_param(handle, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0.0);
    const int scanned = mpg123_scan(handle);
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_GAPLESS, 0.0);
    if (scanned != MPG123_OK || mpg123_seek(handle, 0, SEEK_SET) != 0)
        return result;
    const off_t length = mpg123_length(handle);
    format.lengthFrames = length >= 0 ? static_cast<int64_t>(length) : -1;
    result.decoder = std::move(decoder);
    result.error = BASS_OK;
    return result;
}

int64_t Mpg123Decoder::read(float* out, int64_t frames)
{
    int status = MPG123_OK;
    const int64_t got = mpg123output::read(mHandle, mFormat.channels, out, frames, status);
    if (got == 0 && status != MPG123_OK && status != MPG123_DONE)
        return -1;
    return got;
}

int Mpg123Decoder::seek(int64_t frame)
{
    return mpg123_seek(mHandle, static_cast<off_t>(frame), SEEK_SET) == static_cast<off_t>(frame)
               ? BASS_OK
               : BASS_ERROR_NOTAVAIL;
}

} // namespace sonvia::bass
