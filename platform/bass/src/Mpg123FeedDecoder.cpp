/*
 * Decodes MPEG audio while it is still arriving, pushing bytes from the source into libmpg123 and
 * pulling samples out. open() feeds the handle until the format is known; after that read() drains
 * it and calls feed() only when libmpg123 asks for more. seek() has to move decoder and source
 * together, and canSeekTo() tells beforehand whether enough whole frames are there. The source is
 * held by reference and must outlive the decoder.
 */
#include "Mpg123FeedDecoder.h"

#include <cstdio>
#include <mutex>

#include "MpegFrameProbe.h"
#include "Mpg123FloatOutput.h"

namespace sonvia::bass {

Mpg123FeedDecoder::Mpg123FeedDecoder(NetworkByteSource& source, int64_t audioStart)
    : mSource(source), mFrames(audioStart), mChunk(kFeedBytes)
{
}

Mpg123FeedDecoder::~Mpg123FeedDecoder()
{
    if (mHandle)
        mpg123_delete(mHandle);
}

OpenResult Mpg123FeedDecoder::open(NetworkByteSource& source)
{
    OpenResult result;
    const int64_t audioStart = MpegFrameProbe::audioStart(source);
    // Fed from the first byte, so libmpg123's input offsets are the stream's.
    if (!source.seek(0))
        return result;

    static std::once_flag libraryReady;
    std::call_once(libraryReady, [] { mpg123_init(); });

    std::unique_ptr<Mpg123FeedDecoder> decoder(new Mpg123FeedDecoder(source, audioStart));
    int status = MPG123_OK;
    // From here on the decoder owns the handle, so every early return frees it through the
    // destructor.
    decoder->mHandle = mpg123_new(nullptr, &status);
    if (!decoder->mHandle) {
        result.error = BASS_ERROR_MEM;
        return result;
    }
    mpg123_handle* handle = decoder->mHandle;
    // The tag's text is not needed here, only its length.
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_GAPLESS | MPG123_QUIET | MPG123_SKIP_ID3V2, 0.0);
    mpg123output::acceptFirstFrameFormat(handle);
    if (mpg123_open_feed(handle) != MPG123_OK)
        return result;
    const int64_t total = source.size();
    // In feed mode libmpg123 sees no file, so it has to be told the size to estimate a length.
    if (total >= 0)
        mpg123_set_filesize(handle, static_cast<off_t>(total));

    long rate = 0;
    int channels = 0;
    int encoding = 0;
    // The first frame's header, fed as it arrives.
    while (mpg123_getformat(handle, &rate, &channels, &encoding) == MPG123_NEED_MORE) {
        const int64_t got = source.read(decoder->mChunk.data(), kFeedBytes);
        if (got <= 0 || mpg123_feed(handle, decoder->mChunk.data(), static_cast<size_t>(got)) != MPG123_OK)
            return result;
    }
    SonviaBassFormat& format = decoder->mFormat;
    const int formatError = mpg123output::fixFormat(handle, format);
    if (formatError != BASS_OK) {
        result.error = formatError;
        return result;
    }
    // Exact with a Xing/LAME header, else estimated from the size; a live
    // stream has none.
    const off_t length = total >= 0 ? mpg123_length(handle) : -1;
    format.lengthFrames = length >= 0 ? static_cast<int64_t>(length) : -1;
    result.decoder = std::move(decoder);
    result.error = BASS_OK;
    return result;
}

bool Mpg123FeedDecoder::feed()
{
    const int64_t got = mSource.readAvailable(mChunk.data(), kFeedBytes);
    return got > 0 && mpg123_feed(mHandle, mChunk.data(), static_cast<size_t>(got)) == MPG123_OK;
}

int64_t Mpg123FeedDecoder::read(float* out, int64_t frames)
{
    const uint32_t channels = mFormat.channels;
    int64_t total = 0;
    while (total < frames) {
        int status = MPG123_OK;
        total += mpg123output::read(mHandle, channels, out + total * channels, frames - total, status);
        if (status == MPG123_OK || status == MPG123_DONE)
            break;
        // Samples already decoded are handed over first. With none, kWaiting means that more may
        // come, and 0 that the source is exhausted.
        if (status == MPG123_NEED_MORE) {
            if (feed())
                continue;
            if (total == 0 && !mSource.exhausted())
                return kWaiting;
            break;
        }
        // An error is reported only when there are no samples to return.
        if (total == 0)
            return -1;
        break;
    }
    return total;
}

int Mpg123FeedDecoder::seek(int64_t frame)
{
    off_t inputOffset = 0;
    // libmpg123 answers with the input offset it must be fed from next; if the source stayed where
    // it was, the decoder would get the wrong bytes.
    const off_t reached = mpg123_feedseek(mHandle, static_cast<off_t>(frame), SEEK_SET, &inputOffset);
    if (reached < 0 || !mSource.seek(static_cast<int64_t>(inputOffset)))
        return BASS_ERROR_NOTAVAIL;
    return reached == static_cast<off_t>(frame) ? BASS_OK : BASS_ERROR_NOTAVAIL;
}

bool Mpg123FeedDecoder::canSeekTo(int64_t frame)
{
    NetworkBuffer& buffer = mSource.buffer();
    if (!buffer.keepsEverything())
        return false;
    // A download that ended without error holds every frame there will be, so no counting is
    // needed.
    if (buffer.finished() && buffer.finishError() == BASS_OK)
        return true;
    mFrames.advance(buffer);
    const int64_t perFrame = mFrames.samplesPerFrame();
    // At 1152 samples per frame, a seek to 44100 needs 44100 + 4625 + 2304 = 51029 samples, which
    // is 45 whole frames. Before the first whole frame has arrived perFrame is 0 and the answer is
    // no.
    return perFrame > 0 && mFrames.samples() >= frame + kStartAllowance + 2 * perFrame;
}

} // namespace sonvia::bass
