/*
 * Delivers a decoder's float frames to callers and keeps a small stock decoded ahead in mPending,
 * so that the end is known before a caller runs into it. mDecodePosition counts frames taken from
 * the decoder and mPosition frames handed out; they differ by what is pending. mMutex guards this
 * state, and fillLookahead, noteDecoderEnd and endError expect the caller to hold it. Stopping,
 * stalling and ending are separate flags, and setPosition can take the stream out of each of them.
 */
#include "Stream.h"

#include <algorithm>
#include <cstring>

#include "UrlConnection.h"

namespace sonvia::bass {

// The format is read from mDecoder because the parameter has been moved from by then. Members are
// initialised in the order the class declares them, so mDecoder must stay ahead of mFormat, and
// mFormat ahead of the members computed from it.
Stream::Stream(std::unique_ptr<ByteSource> source, std::unique_ptr<Decoder> decoder, Origin origin)
    : mOrigin(std::move(origin)),
      mSource(std::move(source)),
      mDecoder(std::move(decoder)),
      mFormat(mDecoder->format()),
      mFrameBytes(mFormat.channels * static_cast<uint32_t>(sizeof(float))),
      mLengthFrames(mFormat.lengthFrames),
      mPending(static_cast<size_t>(kLookaheadFrames) * mFormat.channels)
{
}

Stream::~Stream()
{
    shutdown();
}

// Takes no lock, since a read that is waiting for data holds mMutex and this call would have to
// wait for it.
void Stream::shutdown()
{
    if (mOrigin.connection)
        mOrigin.connection->close();
}

// False only for a decoding failure; a stream that has no frames or is still waiting for data
// passes.
bool Stream::prime()
{
    std::lock_guard<std::mutex> lock(mMutex);
    fillLookahead();
    return !mDecodeFailed;
}

void Stream::info(BASS_CHANNELINFO* info) const
{
    info->freq = mFormat.sampleRate;
    info->chans = mFormat.channels;
    info->flags = mOrigin.flags | BASS_SAMPLE_FLOAT | BASS_STREAM_DECODE;
    info->ctype = mFormat.ctype;
    info->origres = mFormat.originalBits;
    info->plugin = mOrigin.plugin;
    // Points into this stream's own string, so it is valid only while the stream exists.
    info->filename = mOrigin.hasFilename ? mOrigin.filename.c_str() : nullptr;
}

void Stream::fillLookahead()
{
    // Frames still pending are never overwritten; the decoder is asked again only once they are
    // used up.
    if (mStopped || mDecoderEnded || pendingFrames() > 0)
        return;
    mPendingFrames = 0;
    mPendingOffset = 0;
    const int64_t got = mDecoder->read(mPending.data(), kLookaheadFrames);
    // Waiting is not an end: the flag is set anew on each try, so a later call can find data.
    mDecoderWaiting = got == Decoder::kWaiting;
    if (mDecoderWaiting)
        return;
    if (got <= 0) {
        noteDecoderEnd(got == 0);
        return;
    }
    mPendingFrames = got;
    mDecodePosition += got;
}

void Stream::noteDecoderEnd(bool clean)
{
    mDecoderEnded = true;
    mDecodeFailed = !clean;
    // Where a clean end falls is the true length, whatever the header said.
    if (clean)
        mLengthFrames = mDecodePosition;
}

int64_t Stream::getData(void* buffer, uint32_t bytes, int* error)
{
    std::lock_guard<std::mutex> lock(mMutex);
    fillLookahead();
    // A stream that only waits for data passes this test and returns 0 bytes without an error.
    if (mStopped || (pendingFrames() == 0 && !mDecoderWaiting)) {
        *error = mStopped ? BASS_ERROR_ENDED : endError();
        return -1;
    }
    const int64_t channels = mFormat.channels;
    // Rounds down to whole frames: in stereo, 20 bytes give 2 frames, or 16 bytes.
    const int64_t wanted = bytes / mFrameBytes;
    auto* out = static_cast<float*>(buffer);

    int64_t delivered = std::min(wanted, pendingFrames());
    std::memcpy(out, mPending.data() + mPendingOffset * channels, static_cast<size_t>(delivered * mFrameBytes));
    mPendingOffset += delivered;
    mDecoderWaiting = false;
    // What the stock could not cover is decoded straight into the caller's buffer, and a decoder
    // that was waiting gets another try.
    while (delivered < wanted && !mDecoderEnded) {
        const int64_t got = mDecoder->read(out + delivered * channels, wanted - delivered);
        if (got == Decoder::kWaiting) {
            mDecoderWaiting = true;
            break;
        }
        if (got <= 0) {
            noteDecoderEnd(got == 0);
            break;
        }
        delivered += got;
        mDecodePosition += got;
    }
    mPosition += delivered;
    // Looks ahead again, so that activity and lengthBytes already know of an end that falls right
    // here.
    fillLookahead();
    *error = BASS_OK;
    return delivered * mFrameBytes;
}

int Stream::endError() const
{
    if (!mOrigin.connection)
        return BASS_ERROR_ENDED;
    // A download that stalled or broke off is no end of the song.
    const NetworkBuffer& buffer = *mOrigin.connection->buffer();
    // While the download runs its error says nothing yet. A cancelled one (BASS_ERROR_HANDLE)
    // counts as a plain end.
    const int download = buffer.finished() ? buffer.finishError() : BASS_OK;
    return download == BASS_OK || download == BASS_ERROR_HANDLE ? BASS_ERROR_ENDED : download;
}

DWORD Stream::activity()
{
    std::lock_guard<std::mutex> lock(mMutex);
    // Trying the decoder here lets a stalled stream turn to playing once data has arrived, without
    // a getData call in between.
    fillLookahead();
    if (mStopped)
        return BASS_ACTIVE_STOPPED;
    if (pendingFrames() > 0)
        return BASS_ACTIVE_PLAYING;
    return mDecoderWaiting ? BASS_ACTIVE_STALLED : BASS_ACTIVE_STOPPED;
}

int64_t Stream::lengthBytes() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mLengthFrames < 0 ? -1 : mLengthFrames * mFrameBytes;
}

uint64_t Stream::positionBytes() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return static_cast<uint64_t>(mPosition) * mFrameBytes;
}

int Stream::setPosition(uint64_t bytes)
{
    std::lock_guard<std::mutex> lock(mMutex);
    const int64_t frame = static_cast<int64_t>(bytes / mFrameBytes);
    if (mLengthFrames >= 0 && frame > mLengthFrames)
        return BASS_ERROR_NOTAVAIL;
    if (!mDecoder->canSeekTo(frame))
        return BASS_ERROR_NOTAVAIL;
    // The stock belongs to the old position and must go before the decoder moves. Clearing
    // mStopped lets a seek revive a stopped stream.
    mPendingFrames = 0;
    mDecoderWaiting = false;
    mPendingOffset = 0;
    mStopped = false;
    if (frame == mLengthFrames) {
        // Nothing to decode there; the next seek moves the decoder again.
        mDecoderEnded = true;
        mPosition = mDecodePosition = frame;
        return BASS_OK;
    }
    const int status = mDecoder->seek(frame);
    if (status != BASS_OK) {
        // Where a failed seek left the decoder is unknown: deliver nothing more.
        mDecoderEnded = true;
        return status;
    }
    mDecoderEnded = false;
    mDecodeFailed = false;
    // With nothing pending, both positions meet at the target again.
    mPosition = mDecodePosition = frame;
    return BASS_OK;
}

void Stream::stop()
{
    std::lock_guard<std::mutex> lock(mMutex);
    // The position and the stock stay as they are; getData reports the end until setPosition
    // clears the flag.
    mStopped = true;
}

int64_t Stream::filePosition(DWORD mode, int* error) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mSource->filePosition(mode, error);
}

} // namespace sonvia::bass
