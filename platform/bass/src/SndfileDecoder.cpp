/*
 * Decodes through libsndfile, which pulls its input from a ByteSource by way of callbacks. open
 * checks the first bytes, lets libsndfile parse the rest, and then refuses any format without a
 * channel type code. The ByteSource is not owned but is used by every later read and seek, so it
 * must outlive the decoder, and its position belongs to libsndfile meanwhile.
 */
#include "SndfileDecoder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace sonvia::bass {

namespace {

ByteSource& sourceOf(void* user)
{
    return *static_cast<ByteSource*>(user);
}

// The callbacks have no captures, as libsndfile takes plain function pointers; the ByteSource
// comes back to them as the user pointer given to sf_open_virtual.
SF_VIRTUAL_IO virtualIo()
{
    SF_VIRTUAL_IO io{};
    io.get_filelen = [](void* user) -> sf_count_t { return sourceOf(user).size(); };
    io.seek = [](sf_count_t offset, int whence, void* user) -> sf_count_t {
        ByteSource& source = sourceOf(user);
        // SEEK_SET needs no adjustment. The other two are turned into an absolute offset, the only
        // kind that ByteSource::seek is given here.
        sf_count_t target = offset;
        if (whence == SEEK_CUR)
            target += source.tell();
        else if (whence == SEEK_END)
            target += source.size();
        if (!source.seek(target))
            return -1;
        return source.tell();
    };
    io.read = [](void* buffer, sf_count_t count, void* user) -> sf_count_t {
        const int64_t got = sourceOf(user).read(buffer, count);
        // libsndfile expects a byte count, so a failed read looks like the end of the data.
        return got < 0 ? 0 : got;
    };
    io.write = [](const void*, sf_count_t, void*) -> sf_count_t { return 0; };
    io.tell = [](void* user) -> sf_count_t { return sourceOf(user).tell(); };
    return io;
}

// The channel type code, or 0 for a format the player does not know.
uint32_t channelTypeOf(int format)
{
    // libsndfile packs container and sample encoding into one int, together with the byte order;
    // the masks take out the two parts needed here.
    const int major = format & SF_FORMAT_TYPEMASK;
    const int subtype = format & SF_FORMAT_SUBMASK;
    switch (major) {
    case SF_FORMAT_WAV:
    case SF_FORMAT_WAVEX:
    case SF_FORMAT_RF64:
        switch (subtype) {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8:
        case SF_FORMAT_PCM_16:
        case SF_FORMAT_PCM_24:
        case SF_FORMAT_PCM_32:
            return BASS_CTYPE_STREAM_WAV_PCM;
        case SF_FORMAT_FLOAT:
        case SF_FORMAT_DOUBLE:
            return BASS_CTYPE_STREAM_WAV_FLOAT;
        case SF_FORMAT_ULAW:
            // For compressed WAV data the codec's WAVE format tag is merged into the type, 0x7 for
            // mu-law for example, so that a caller can tell the codecs apart.
            return BASS_CTYPE_STREAM_WAV | 0x7;
        case SF_FORMAT_ALAW:
            return BASS_CTYPE_STREAM_WAV | 0x6;
        case SF_FORMAT_MS_ADPCM:
            return BASS_CTYPE_STREAM_WAV | 0x2;
        case SF_FORMAT_IMA_ADPCM:
            return BASS_CTYPE_STREAM_WAV | 0x11;
        case SF_FORMAT_GSM610:
            return BASS_CTYPE_STREAM_WAV | 0x31;
        default:
            return BASS_CTYPE_STREAM_WAV;
        }
    case SF_FORMAT_AIFF:
        return BASS_CTYPE_STREAM_AIFF;
    case SF_FORMAT_OGG:
        // Ogg also carries other codecs, and those are refused.
        return subtype == SF_FORMAT_VORBIS ? BASS_CTYPE_STREAM_OGG : 0;
    default:
        return 0;
    }
}

uint32_t originalBitsOf(int format)
{
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
        return 8;
    case SF_FORMAT_PCM_16:
        return 16;
    case SF_FORMAT_PCM_24:
        return 24;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
        return 32;
    case SF_FORMAT_DOUBLE:
        return 64;
    // Compressed encodings have no fixed sample width.
    default:
        return 0;
    }
}

} // namespace

bool SndfileDecoder::mayBeSndfileFormat(ByteSource& source)
{
    unsigned char head[12];
    // The tag at 0 names the container and the one at 8 its content, with a size field between
    // them. Data shorter than 12 bytes is refused, and so is a RIFF file whose content is not
    // WAVE.
    if (source.readAt(0, head, sizeof head) != static_cast<int64_t>(sizeof head))
        return false;
    const auto is = [&](int offset, const char* tag) { return std::memcmp(head + offset, tag, 4) == 0; };
    if ((is(0, "RIFF") || is(0, "RIFX") || is(0, "RF64")) && is(8, "WAVE"))
        return true;
    if (is(0, "FORM") && (is(8, "AIFF") || is(8, "AIFC")))
        return true;
    // This tag says nothing about the codec inside; channelTypeOf settles that after opening.
    return is(0, "OggS");
}

SndfileDecoder::SndfileDecoder() : mIo(virtualIo()) {}

SndfileDecoder::~SndfileDecoder()
{
    if (mFile)
        sf_close(mFile);
}

OpenResult SndfileDecoder::open(ByteSource& source)
{
    OpenResult result;
    if (!mayBeSndfileFormat(source) || !source.seek(0))
        return result;
    // Held by the unique_ptr from the start, so that each early return below also closes the file
    // through the destructor.
    std::unique_ptr<SndfileDecoder> decoder(new SndfileDecoder);
    SF_INFO info{};
    decoder->mFile = sf_open_virtual(&decoder->mIo, SFM_READ, &info, &source);
    // There is no handle to ask after a failed open; sf_error(nullptr) gives the error of that
    // attempt.
    if (!decoder->mFile) {
        // A container that libsndfile knows holding a codec it cannot decode.
        if (sf_error(nullptr) == SF_ERR_UNSUPPORTED_ENCODING)
            result.error = BASS_ERROR_CODEC;
        return result;
    }
    const uint32_t channelType = channelTypeOf(info.format);
    if (channelType == 0)
        return result;
    if (info.channels < 1 || info.samplerate < 1) {
        result.error = BASS_ERROR_FORMAT;
        return result;
    }
    SonviaBassFormat& format = decoder->mFormat;
    format.sampleRate = static_cast<uint32_t>(info.samplerate);
    format.channels = static_cast<uint32_t>(info.channels);
    format.ctype = channelType;
    format.originalBits = originalBitsOf(info.format);
    // A length that libsndfile could not find out becomes -1, which Stream takes as unknown.
    format.lengthFrames = info.frames >= 0 && info.frames != SF_COUNT_MAX ? info.frames : -1;
    if (channelType == BASS_CTYPE_STREAM_OGG)
        decoder->mScratch.resize(static_cast<size_t>(kScratchFrames) * format.channels);
    result.decoder = std::move(decoder);
    result.error = BASS_OK;
    return result;
}

int64_t SndfileDecoder::read(float* out, int64_t frames)
{
    const sf_count_t got = sf_readf_float(mFile, out, frames);
    if (got > 0)
        return got;
    // Nothing read is either the end (0) or a failure (-1). Stream takes only the first as the
    // song's true length.
    return sf_error(mFile) == SF_ERR_NO_ERROR ? 0 : -1;
}

int SndfileDecoder::seek(int64_t frame)
{
    if (mFormat.ctype != BASS_CTYPE_STREAM_OGG)
        return sf_seek(mFile, frame, SEEK_SET) == frame ? BASS_OK : BASS_ERROR_NOTAVAIL;

    // libsndfile restarts Vorbis synthesis at the target without the previous
    // block's overlap, so the first block after a seek comes out wrong: land
    // earlier and decode up to the target.
    const int64_t start = std::max<int64_t>(0, frame - kVorbisPrerollFrames);
    if (sf_seek(mFile, start, SEEK_SET) != start)
        return BASS_ERROR_NOTAVAIL;
    // A seek to frame 50000 starts at 33616 and drops 16384 frames in chunks of up to 4096; a seek
    // to frame 1000 starts at 0 and drops 1000. A short read just means another round.
    for (int64_t skipped = start; skipped < frame;) {
        const int64_t chunk = std::min<int64_t>(frame - skipped, kScratchFrames);
        const sf_count_t got = sf_readf_float(mFile, mScratch.data(), chunk);
        // The data ended or failed before the target, so the decoder does not stand where the
        // caller wants it.
        if (got <= 0)
            return BASS_ERROR_NOTAVAIL;
        skipped += got;
    }
    return BASS_OK;
}

} // namespace sonvia::bass
