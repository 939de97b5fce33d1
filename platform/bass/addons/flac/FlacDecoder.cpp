/*
 * Decodes native FLAC and Ogg FLAC through libFLAC into interleaved float frames. open looks at
 * the first bytes, starts the decoder and has it read the metadata, from which onMetadata takes
 * the format. libFLAC works through callbacks: it pulls bytes from the SonviaBassIO and pushes
 * each decoded block to onWrite, which stores it in mBlock. read empties mBlock and asks for more
 * when it runs out, while seek discards it and lets libFLAC fill it again.
 */
#include "FlacDecoder.h"

#include <algorithm>
#include <cstring>

namespace sonvia::bassflac {

namespace {

constexpr uint32_t kMaxChannels = 8;

FlacDecoder& decoderOf(void* client)
{
    return *static_cast<FlacDecoder*>(client);
}

// Size of the whole ID3v2 tag, or 0 when there is none. The size field holds 7 bits per byte, so a
// set top bit means this is no tag. Bytes 0, 0, 2, 1 give 2 * 128 + 1 = 257, plus 10 for the
// header: 267, or 277 with the footer that flag 0x10 announces.
int64_t id3v2Size(const unsigned char* head)
{
    if (std::memcmp(head, "ID3", 3) != 0 || ((head[6] | head[7] | head[8] | head[9]) & 0x80))
        return 0;
    const int64_t size = (int64_t(head[6]) << 21) | (int64_t(head[7]) << 14) | (int64_t(head[8]) << 7) | head[9];
    return 10 + size + ((head[5] & 0x10) ? 10 : 0);
}

// Returns the bytes read, fewer than size at the end of the data or on a read error; -1 only when
// the seek fails.
int64_t readAt(const SonviaBassIO& io, int64_t offset, unsigned char* buffer, int64_t size)
{
    if (io.seek(io.context, offset) != 0)
        return -1;
    int64_t total = 0;
    while (total < size) {
        const int64_t got = io.read(io.context, buffer + total, size - total);
        if (got <= 0)
            break;
        total += got;
    }
    return total;
}

} // namespace

FlacDecoder::Container FlacDecoder::detect(const SonviaBassIO& io, bool* isFlac)
{
    *isFlac = false;
    unsigned char head[128];
    int64_t start = 0;
    // Several tags may follow one another. Each is at least 10 bytes long, so start moves forward
    // every time and the loop ends.
    while (readAt(io, start, head, 10) == 10) {
        const int64_t tag = id3v2Size(head);
        if (tag == 0)
            break;
        start += tag;
    }
    const int64_t got = readAt(io, start, head, sizeof head);
    if (got >= 4 && std::memcmp(head, "fLaC", 4) == 0) {
        *isFlac = true;
        return Container::Native;
    }
    // Ogg FLAC: the first packet of the first page opens with 0x7F "FLAC".
    if (start == 0 && got >= 27 && std::memcmp(head, "OggS", 4) == 0) {
        // A page header is 27 bytes, the last of which counts the entries of the segment table
        // behind it. With one entry the packet starts at 28, and 33 bytes are needed to compare
        // the mark.
        const int64_t packet = 27 + head[26];
        if (packet + 5 <= got && std::memcmp(head + packet, "\x7f" "FLAC", 5) == 0) {
            *isFlac = true;
            return Container::Ogg;
        }
    }
    return Container::Native;
}

int FlacDecoder::open(const SonviaBassIO& io, std::unique_ptr<FlacDecoder>* decoder, SonviaBassFormat* format)
{
    bool isFlac = false;
    const Container container = detect(io, &isFlac);
    // detect leaves the position anywhere, and the decoder reads from wherever the source stands.
    if (!isFlac || io.seek(io.context, 0) != 0)
        return BASS_ERROR_FILEFORM;
    if (container == Container::Ogg && !FLAC_API_SUPPORTS_OGG_FLAC)
        return BASS_ERROR_CODEC;

    // From here on an early return destroys the object, and its destructor releases the decoder.
    std::unique_ptr<FlacDecoder> flac(new FlacDecoder(io));
    flac->mDecoder = FLAC__stream_decoder_new();
    if (!flac->mDecoder)
        return BASS_ERROR_MEM;
    // The result of the MD5 check would come from finish, which only the destructor calls without
    // looking at it, so the sums would be wasted work.
    FLAC__stream_decoder_set_md5_checking(flac->mDecoder, false);
    const auto init = container == Container::Ogg ? FLAC__stream_decoder_init_ogg_stream
                                                   : FLAC__stream_decoder_init_stream;
    // The object itself is the callbacks' client. Moving the unique_ptr to the caller later does
    // not change its address.
    if (init(flac->mDecoder, onRead, onSeek, onTell, onLength, onEof, onWrite, onMetadata, onError, flac.get()) !=
        FLAC__STREAM_DECODER_INIT_STATUS_OK)
        return BASS_ERROR_FILEFORM;
    if (!FLAC__stream_decoder_process_until_end_of_metadata(flac->mDecoder) || !flac->mHaveStreamInfo)
        return BASS_ERROR_FILEFORM;
    if (flac->mSampleRate == 0 || flac->mChannels == 0 || flac->mChannels > kMaxChannels || flac->mBits < 4 ||
        flac->mBits > 32)
        return BASS_ERROR_FORMAT;

    // A total of 0 in the stream info means unknown. Counting decodes the whole stream, so it is
    // done only when the source knows its size; otherwise the length is reported as -1.
    int64_t length = flac->mTotalFrames > 0 ? static_cast<int64_t>(flac->mTotalFrames) : -1;
    if (length < 0 && io.size(io.context) >= 0)
        length = flac->countFrames();

    format->sampleRate = flac->mSampleRate;
    format->channels = flac->mChannels;
    format->ctype = container == Container::Ogg ? BASS_CTYPE_STREAM_FLAC_OGG : BASS_CTYPE_STREAM_FLAC;
    format->originalBits = flac->mBits;
    format->lengthFrames = length;
    *decoder = std::move(flac);
    return BASS_OK;
}

FlacDecoder::~FlacDecoder()
{
    if (mDecoder) {
        FLAC__stream_decoder_finish(mDecoder);
        FLAC__stream_decoder_delete(mDecoder);
    }
}

// A header that leaves the length out (as a streaming encoder writes it): count
// by decoding once, then start over. -1 when that fails.
int64_t FlacDecoder::countFrames()
{
    mCountOnly = true;
    mCounted = 0;
    const bool decoded = FLAC__stream_decoder_process_until_end_of_stream(mDecoder);
    mCountOnly = false;
    // Reading the metadata again runs onMetadata, which sets mTotalFrames back to the header's 0.
    // The counted total must therefore be stored after this, not before.
    const bool rewound = FLAC__stream_decoder_reset(mDecoder) && FLAC__stream_decoder_process_until_end_of_metadata(mDecoder);
    if (!rewound)
        return -1;
    mTotalFrames = decoded ? static_cast<uint64_t>(mCounted) : 0;
    return decoded ? mCounted : -1;
}

int64_t FlacDecoder::read(float* out, int64_t frames)
{
    // A seek to the end does not move libFLAC, so without this flag reading would go on from the
    // old position.
    if (mAtEnd)
        return 0;
    int64_t produced = 0;
    while (produced < frames) {
        if (mBlockOffset < mBlockFrames) {
            const int64_t take = std::min(frames - produced, mBlockFrames - mBlockOffset);
            std::memcpy(out + produced * mChannels, mBlock.data() + mBlockOffset * mChannels,
                        static_cast<size_t>(take * mChannels) * sizeof(float));
            mBlockOffset += take;
            produced += take;
            continue;
        }
        // At the end of the stream process_single succeeds without giving a block, so the loop
        // would not finish without this check.
        if (FLAC__stream_decoder_get_state(mDecoder) == FLAC__STREAM_DECODER_END_OF_STREAM)
            break;
        // Success does not promise a block, so the loop looks at mBlock again. On a failure,
        // frames already copied are returned first; -1 is given only when there are none.
        if (!FLAC__stream_decoder_process_single(mDecoder))
            return produced > 0 ? produced : -1;
    }
    return produced;
}

int FlacDecoder::seek(int64_t frame)
{
    // Cleared before libFLAC seeks, because onWrite fills the block again during the seek.
    mBlockFrames = 0;
    mBlockOffset = 0;
    mAtEnd = false;
    // With 1000 frames in total, frame 1000 succeeds and the next read gives 0, while 1001 fails.
    // A negative frame becomes a huge unsigned number and fails here too.
    if (mTotalFrames > 0 && static_cast<uint64_t>(frame) >= mTotalFrames) {
        // libFLAC cannot seek to the end itself; nothing is left to read there.
        mAtEnd = static_cast<uint64_t>(frame) == mTotalFrames;
        return mAtEnd ? BASS_OK : BASS_ERROR_NOTAVAIL;
    }
    // The decoder hands the block that holds the frame to onWrite, starting at it.
    if (FLAC__stream_decoder_seek_absolute(mDecoder, static_cast<FLAC__uint64>(frame)))
        return BASS_OK;
    // After a seek error libFLAC decodes no further until it is flushed or reset.
    if (FLAC__stream_decoder_get_state(mDecoder) == FLAC__STREAM_DECODER_SEEK_ERROR)
        FLAC__stream_decoder_flush(mDecoder);
    // The failed seek may have passed a block to onWrite; it must not be played as if it were the
    // target.
    mBlockFrames = 0;
    return BASS_ERROR_NOTAVAIL;
}

FLAC__StreamDecoderReadStatus FlacDecoder::onRead(const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes,
                                                  void* client)
{
    const SonviaBassIO& io = decoderOf(client).mIo;
    const int64_t got = io.read(io.context, buffer, static_cast<int64_t>(*bytes));
    if (got < 0) {
        *bytes = 0;
        return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
    }
    *bytes = static_cast<size_t>(got);
    // Zero bytes is the end of the data; only a negative result is an error that aborts decoding.
    return got == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
}

FLAC__StreamDecoderSeekStatus FlacDecoder::onSeek(const FLAC__StreamDecoder*, FLAC__uint64 offset, void* client)
{
    const SonviaBassIO& io = decoderOf(client).mIo;
    return io.seek(io.context, static_cast<int64_t>(offset)) == 0 ? FLAC__STREAM_DECODER_SEEK_STATUS_OK
                                                                  : FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
}

FLAC__StreamDecoderTellStatus FlacDecoder::onTell(const FLAC__StreamDecoder*, FLAC__uint64* offset, void* client)
{
    const SonviaBassIO& io = decoderOf(client).mIo;
    const int64_t position = io.tell(io.context);
    if (position < 0)
        return FLAC__STREAM_DECODER_TELL_STATUS_ERROR;
    *offset = static_cast<FLAC__uint64>(position);
    return FLAC__STREAM_DECODER_TELL_STATUS_OK;
}

FLAC__StreamDecoderLengthStatus FlacDecoder::onLength(const FLAC__StreamDecoder*, FLAC__uint64* length, void* client)
{
    const SonviaBassIO& io = decoderOf(client).mIo;
    const int64_t size = io.size(io.context);
    if (size < 0)
        return FLAC__STREAM_DECODER_LENGTH_STATUS_UNSUPPORTED;
    *length = static_cast<FLAC__uint64>(size);
    return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
}

FLAC__bool FlacDecoder::onEof(const FLAC__StreamDecoder*, void* client)
{
    const SonviaBassIO& io = decoderOf(client).mIo;
    const int64_t size = io.size(io.context);
    // With an unknown size this stays false, and the end shows when onRead gets zero bytes.
    return size >= 0 && io.tell(io.context) >= size;
}

FLAC__StreamDecoderWriteStatus FlacDecoder::onWrite(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                    const FLAC__int32* const buffer[], void* client)
{
    FlacDecoder& self = decoderOf(client);
    const uint32_t blockFrames = frame->header.blocksize;
    // While counting, samples are neither converted nor stored, so mBlock and its offsets stay as
    // they were.
    if (self.mCountOnly) {
        self.mCounted += blockFrames;
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }
    // read copies with mChannels as the stride, so a block with another channel count cannot be
    // taken. The bit depth may differ from the header's, since the scale below comes from the
    // block itself; the range keeps the shift valid.
    if (frame->header.channels != self.mChannels || frame->header.bits_per_sample < 4 ||
        frame->header.bits_per_sample > 32)
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    const size_t samples = static_cast<size_t>(blockFrames) * self.mChannels;
    // mBlock only grows and may be larger than the current block; mBlockFrames says how much of it
    // is valid.
    if (self.mBlock.size() < samples)
        self.mBlock.resize(samples);
    // Integer samples scaled by a power of two: exact up to 24 bits.
    const double scale = 1.0 / static_cast<double>(uint64_t(1) << (frame->header.bits_per_sample - 1));
    // At 16 bits the scale is 1/32768, so 16384 becomes 0.5 and -32768 becomes -1.0.
    float* out = self.mBlock.data();
    for (uint32_t i = 0; i < blockFrames; ++i) {
        for (uint32_t channel = 0; channel < self.mChannels; ++channel)
            *out++ = static_cast<float>(buffer[channel][i] * scale);
    }
    self.mBlockFrames = blockFrames;
    self.mBlockOffset = 0;
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void FlacDecoder::onMetadata(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* client)
{
    if (metadata->type != FLAC__METADATA_TYPE_STREAMINFO)
        return;
    FlacDecoder& self = decoderOf(client);
    const auto& info = metadata->data.stream_info;
    self.mHaveStreamInfo = true;
    self.mSampleRate = info.sample_rate;
    self.mChannels = info.channels;
    self.mBits = info.bits_per_sample;
    self.mTotalFrames = info.total_samples;
    // Reserving the largest block now spares onWrite from reallocating during playback. Too many
    // channels are refused by open only after this callback, hence the check.
    if (self.mChannels <= kMaxChannels)
        self.mBlock.reserve(static_cast<size_t>(info.max_blocksize) * self.mChannels);
}

} // namespace sonvia::bassflac
