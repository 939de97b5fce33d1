/*
 * Adapts an add-on's function table to the decoder interface. open rewinds the source, lets the
 * add-on create its state and hands out a decoder only once the format is usable; read and seek
 * then pass that state back to the table.
 */
#include "AddonDecoder.h"

namespace sonvia::bass {

AddonDecoder::AddonDecoder(std::shared_ptr<AddonLibrary> addon, ByteSource& source)
    : mAddon(std::move(addon)), mIo(source.io())
{
}

AddonDecoder::~AddonDecoder()
{
    if (mState)
        mAddon->table().close(mState);
}

OpenResult AddonDecoder::open(const std::shared_ptr<AddonLibrary>& addon, ByteSource& source)
{
    OpenResult result;
    if (!source.seek(0))
        return result;
    std::unique_ptr<AddonDecoder> decoder(new AddonDecoder(addon, source));
    SonviaBassFormat format{};
    format.lengthFrames = -1;
    // The add-on gets the address of a member of the heap object, which stays put when the result
    // takes over the pointer.
    const int status = addon->table().open(&decoder->mIo, &decoder->mState, &format);
    if (status != BASS_OK || !decoder->mState) {
        // An add-on that fails owns nothing of ours; never close what it gave up.
        decoder->mState = nullptr;
        result.error = status != BASS_OK ? status : BASS_ERROR_FILEFORM;
        return result;
    }
    // Returning here destroys the decoder, which closes the add-on's state.
    if (format.sampleRate == 0 || format.channels == 0) {
        result.error = BASS_ERROR_FORMAT;
        return result;
    }
    decoder->mFormat = format;
    result.decoder = std::move(decoder);
    result.error = BASS_OK;
    return result;
}

int64_t AddonDecoder::read(float* out, int64_t frames)
{
    const int64_t got = mAddon->table().read(mState, out, frames);
    return got > frames ? -1 : got;
}

int AddonDecoder::seek(int64_t frame)
{
    return mAddon->table().seek(mState, frame);
}

} // namespace sonvia::bass
