#include "Mpg123Decoder.h"

#include <cstdio>
#include <mutex>

#include "MpegFrameProbe.h"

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

uint32_t channelTypeOfLayer(int layer)
{
    switch (layer) {
    case 1:
        return BASS_CTYPE_STREAM_MP1;
    case 2:
        return BASS_CTYPE_STREAM_MP2;
    default:
        return BASS_CTYPE_STREAM_MP3;
    }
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
    // Float output at every rate; the first frame then picks rate and channels.
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    mpg123_format_none(handle);
    for (size_t i = 0; i < rateCount; ++i)
        mpg123_format(handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
    if (mpg123_replace_reader_handle(handle, readCallback, seekCallback, nullptr) != MPG123_OK ||
        mpg123_open_handle(handle, &source) != MPG123_OK)
        return result;
    decoder->mOpened = true;

    long rate = 0;
    int channels = 0;
    int encoding = 0;
    if (mpg123_getformat(handle, &rate, &channels, &encoding) != MPG123_OK || rate <= 0 || channels <= 0)
        return result;
    if (encoding != MPG123_ENC_FLOAT_32) {
        result.error = BASS_ERROR_FORMAT;
        return result;
    }
    mpg123_frameinfo frame{};
    if (mpg123_info(handle, &frame) != MPG123_OK)
        return result;
    // Fixing the output format makes libmpg123 convert a later frame of another
    // rate or channel count instead of changing the stream's format midway.
    if (mpg123_format_none(handle) != MPG123_OK ||
        mpg123_format(handle, rate, channels == 1 ? MPG123_MONO : MPG123_STEREO, MPG123_ENC_FLOAT_32) != MPG123_OK) {
        result.error = BASS_ERROR_FORMAT;
        return result;
    }
    if (mpg123_scan(handle) != MPG123_OK)
        return result;
    const off_t length = mpg123_length(handle);

    SonviaBassFormat& format = decoder->mFormat;
    format.sampleRate = static_cast<uint32_t>(rate);
    format.channels = static_cast<uint32_t>(channels);
    format.ctype = channelTypeOfLayer(frame.layer);
    format.originalBits = 0;
    format.lengthFrames = length >= 0 ? static_cast<int64_t>(length) : -1;
    result.decoder = std::move(decoder);
    result.error = BASS_OK;
    return result;
}

int64_t Mpg123Decoder::read(float* out, int64_t frames)
{
    const size_t frameBytes = mFormat.channels * sizeof(float);
    const size_t wanted = static_cast<size_t>(frames) * frameBytes;
    auto* bytes = reinterpret_cast<unsigned char*>(out);
    size_t total = 0;
    int idleRounds = 0;
    while (total < wanted) {
        size_t done = 0;
        const int status = mpg123_read(mHandle, bytes + total, wanted - total, &done);
        total += done;
        idleRounds = done == 0 ? idleRounds + 1 : 0;
        if ((status == MPG123_OK || status == MPG123_NEW_FORMAT) && idleRounds < 8)
            continue;
        if (status == MPG123_DONE)
            break;
        if (total == 0)
            return -1;
        break;
    }
    return static_cast<int64_t>(total / frameBytes);
}

int Mpg123Decoder::seek(int64_t frame)
{
    return mpg123_seek(mHandle, static_cast<off_t>(frame), SEEK_SET) == static_cast<off_t>(frame)
               ? BASS_OK
               : BASS_ERROR_NOTAVAIL;
}

} // namespace sonvia::bass
