/*
 * Prepares a libmpg123 handle for float output and pulls whole frames out of it. The steps build
 * on each other: acceptFirstFrameFormat leaves the rate open, fixFormat pins the format that the
 * first frame turned out to have, and read then relies on that channel count for its frame size.
 * All state lives in the handle, so calls on one handle must keep this order.
 */
#include "Mpg123FloatOutput.h"

namespace sonvia::bass::mpg123output {

namespace {

// libmpg123 may answer OK without output a few times (a frame that only
// primes the decoder); more than this in a row is a stream that goes nowhere.
constexpr int kMaxIdleRounds = 8;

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

void acceptFirstFrameFormat(mpg123_handle* handle)
{
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    // mpg123_format adds to what the handle accepts, so the table is emptied first; otherwise the
    // integer encodings would stay on offer.
    mpg123_format_none(handle);
    for (size_t i = 0; i < rateCount; ++i)
        mpg123_format(handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
}

int fixFormat(mpg123_handle* handle, SonviaBassFormat& format)
{
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    if (mpg123_getformat(handle, &rate, &channels, &encoding) != MPG123_OK || rate <= 0 || channels <= 0)
        return BASS_ERROR_FILEFORM;
    if (encoding != MPG123_ENC_FLOAT_32)
        return BASS_ERROR_FORMAT;
    mpg123_frameinfo frame{};
    if (mpg123_info(handle, &frame) != MPG123_OK)
        return BASS_ERROR_FILEFORM;
    // From here on the handle accepts one rate, one channel count and float only.
    if (mpg123_format_none(handle) != MPG123_OK ||
        mpg123_format(handle, rate, channels == 1 ? MPG123_MONO : MPG123_STEREO, MPG123_ENC_FLOAT_32) != MPG123_OK)
        return BASS_ERROR_FORMAT;
    format.sampleRate = static_cast<uint32_t>(rate);
    format.channels = static_cast<uint32_t>(channels);
    format.ctype = channelTypeOfLayer(frame.layer);
    format.originalBits = 0;
    return BASS_OK;
}

int64_t read(mpg123_handle* handle, uint32_t channels, float* out, int64_t frames, int& stopStatus)
{
    const size_t frameBytes = channels * sizeof(float);
    const size_t wanted = static_cast<size_t>(frames) * frameBytes;
    auto* bytes = reinterpret_cast<unsigned char*>(out);
    size_t total = 0;
    int idleRounds = 0;
    stopStatus = MPG123_OK;
    while (total < wanted) {
        size_t done = 0;
        const int status = mpg123_read(handle, bytes + total, wanted - total, &done);
        // Counted before the status is looked at, since the last bytes may come together with
        // MPG123_DONE or MPG123_NEED_MORE.
        total += done;
        idleRounds = done == 0 ? idleRounds + 1 : 0;
        // MPG123_NEW_FORMAT only announces a format, so decoding goes on. The eighth round in a
        // row without a byte ends the loop; a single byte resets the count.
        if (status == MPG123_OK || status == MPG123_NEW_FORMAT) {
            if (idleRounds < kMaxIdleRounds)
                continue;
            stopStatus = MPG123_ERR;
            break;
        }
        stopStatus = status;
        break;
    }
    // Bytes to whole frames: in stereo a frame takes 8 bytes, so 4096 bytes are 512 frames.
    return static_cast<int64_t>(total / frameBytes);
}

} // namespace sonvia::bass::mpg123output
