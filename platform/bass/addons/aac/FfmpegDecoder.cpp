/*
 * Decodes AAC in ADTS streams and AAC or ALAC in MP4 files to interleaved floats through FFmpeg.
 * open() recognises the container, decodes one frame to learn the output format and finds the
 * length. After that read() copies from mConverted, and decodeFrame() refills it by way of
 * readPacket() and convert(). mConvertedStart, mConvertedFrames and mConvertedOffset describe that
 * buffer: its position in the stream, its size and how much has been read. Positions are frames at
 * the output rate, with mBasePts as the zero point in MP4. Seeking starts a new codec a little
 * before the target and drops what comes earlier.
 */
#include "FfmpegDecoder.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cctype>
#include <cstring>

namespace sonvia::bassaac {

namespace {

// Packets decoded and thrown away before a seek target, so that the codec's
// overlap from the previous frame is there again.
constexpr int64_t kPrerollPackets = 2;
// A first frame with more channels than this makes convert() fail, and open() with it.
constexpr uint32_t kMaxChannels = 64;
// The most an encoder pads after the source: a few codec frames (2048 output
// frames each with SBR). An end further back is not padding, and is not cut.
constexpr int64_t kMaxPaddingFrames = 8192;

// Whole size of an ID3v2 tag, or 0 when head does not start one. head must hold 10 bytes.
int64_t id3v2Size(const unsigned char* head)
{
    if (std::memcmp(head, "ID3", 3) != 0 || ((head[6] | head[7] | head[8] | head[9]) & 0x80))
        return 0;
    // Each size byte carries 7 bits, which is why a set high bit was refused above. Bytes 0, 0, 2,
    // 1 give 2 * 128 + 1 = 257, so the tag takes 267 bytes with its header, or 277 when the flag
    // announces a footer.
    const int64_t size = (int64_t(head[6]) << 21) | (int64_t(head[7]) << 14) | (int64_t(head[8]) << 7) | head[9];
    return 10 + size + ((head[5] & 0x10) ? 10 : 0);
}

// Repeats short reads until size bytes are there. A smaller count means the data ended or a read
// failed; -1 means that the seek failed.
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

// The length of the ADTS frame whose header this is, 0 when it is none.
int adtsFrameLength(const unsigned char* header)
{
    // The mask leaves out the MPEG version bit and the checksum bit, so 0xf1 and 0xf9 both pass,
    // while the layer bits must be zero, which turns MP3 headers away.
    if (header[0] != 0xff || (header[1] & 0xf6) != 0xf0)
        return 0;
    // The 13-bit length is spread over three bytes and includes the header. With low bits 0 in
    // header[3], 0x2e in header[4] and 0x60 in header[5] it is 46 * 8 + 3 = 371.
    const int length = ((header[3] & 0x03) << 11) | (header[4] << 3) | (header[5] >> 5);
    return length >= 7 ? length : 0;
}

// Gives a frame without a stated channel order the default layout for its channel count, so that
// layouts can be compared and passed to the resampler. The target must be zeroed or valid, as its
// old content is released first.
void layoutOf(const AVFrame* frame, AVChannelLayout* layout)
{
    av_channel_layout_uninit(layout);
    if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(layout, frame->ch_layout.nb_channels);
    else
        av_channel_layout_copy(layout, &frame->ch_layout);
}

} // namespace

FfmpegDecoder::Container FfmpegDecoder::detect(const SonviaBassIO& io)
{
    unsigned char head[16];
    if (readAt(io, 0, head, 12) != 12)
        return Container::None;
    static const char* const kLeadingAtoms[] = {"ftyp", "moov", "mdat", "free", "skip", "wide"};
    // An MP4 file starts with an atom: four bytes of size, then the type compared here.
    for (const char* atom : kLeadingAtoms) {
        if (std::memcmp(head + 4, atom, 4) == 0)
            return Container::Mp4;
    }
    int64_t start = 0;
    // Tags may follow one another. Each is at least 10 bytes long, so the loop always moves
    // forward.
    while (readAt(io, start, head, 10) == 10) {
        const int64_t tag = id3v2Size(head);
        if (tag == 0)
            break;
        start += tag;
    }
    // Two ADTS headers in a row, or one frame that is the whole file.
    if (readAt(io, start, head, 7) != 7)
        return Container::None;
    const int length = adtsFrameLength(head);
    if (length == 0)
        return Container::None;
    const int64_t next = readAt(io, start + length, head, 7);
    if (next == 7 && adtsFrameLength(head) != 0)
        return Container::Adts;
    // Nothing after the frame means it is the whole file. A partial header, or a failed seek, is
    // not accepted.
    return next == 0 ? Container::Adts : Container::None;
}

int FfmpegDecoder::open(const SonviaBassIO& io, std::unique_ptr<FfmpegDecoder>* decoder, SonviaBassFormat* format)
{
    const Container container = detect(io);
    if (container == Container::None)
        return BASS_ERROR_FILEFORM;
    // The first AAC or MP4 file loads FFmpeg.
    if (!ffmpeg::Load())
        return BASS_ERROR_CODEC;
    std::unique_ptr<FfmpegDecoder> ffmpeg(new FfmpegDecoder(io));
    // Read before FFmpeg reads: it buffers, and expects the position it left.
    if (container == Container::Mp4)
        ffmpeg->mTracks = Mp4TrackTiming::readAll(io);
    // Detection and the track timing have moved the source, and FFmpeg starts reading at its
    // beginning.
    if (io.seek(io.context, 0) != 0)
        return BASS_ERROR_FILEFORM;
    int status = ffmpeg->openContainer(container);
    if (status != BASS_OK)
        return status;

    // The first frame tells the real output format (SBR may double the rate).
    if (!ffmpeg->decodeFrame())
        return BASS_ERROR_FILEFORM;
    if (ffmpeg->mContainer == Container::Mp4) {
        if (ffmpeg->mFrame->pts == AV_NOPTS_VALUE)
            return BASS_ERROR_FILEFORM;
        // The first decoded frame becomes output frame 0; frameIndexOf() subtracts this value from
        // all later times.
        ffmpeg->mBasePts = av_rescale_q(ffmpeg->mFrame->pts, ffmpeg->mStream->time_base,
                                        AVRational{1, static_cast<int>(ffmpeg->mSampleRate)});
        // This frame was converted before mBasePts was known, so its position is set here.
        ffmpeg->mConvertedStart = 0;
        if ((status = ffmpeg->findMp4Length()) != BASS_OK)
            return status;
        // Needs mLength, because an end counts as padding only by its distance from the decoded
        // end.
        const int64_t sourceEnd = ffmpeg->findMp4SourceEnd();
        // mSourceEnd makes convert() cut the padding, and mLength has to agree with it.
        if (sourceEnd < ffmpeg->mLength)
            ffmpeg->mSourceEnd = ffmpeg->mLength = sourceEnd;
        // Finding the length has left the decoder at the end of the file.
        if ((status = ffmpeg->positionAt(0)) != BASS_OK)
            return status;
    } else {
        // Every packet counts as one full codec frame: 100 packets of 1024 frames give 102400. The
        // frame decoded above is still in the buffer and is the first that read() returns.
        ffmpeg->mLength = static_cast<int64_t>(ffmpeg->mPacketOffsets.size()) * ffmpeg->mPacketFrames;
    }

    format->sampleRate = ffmpeg->mSampleRate;
    format->channels = ffmpeg->mChannels;
    if (ffmpeg->mContainer == Container::Adts)
        format->ctype = BASS_CTYPE_STREAM_AAC;
    else if (ffmpeg->mCodec->codec_id == AV_CODEC_ID_ALAC)
        format->ctype = BASS_CTYPE_STREAM_ALAC;
    else
        format->ctype = BASS_CTYPE_STREAM_MP4;
    format->originalBits = ffmpeg->mCodec->codec_id == AV_CODEC_ID_ALAC
                               ? static_cast<uint32_t>(ffmpeg->mCodec->bits_per_raw_sample)
                               : 0;
    format->lengthFrames = ffmpeg->mLength;
    *decoder = std::move(ffmpeg);
    return BASS_OK;
}

// The I/O bridge is a member and is destroyed after this body, so it still exists while the format
// context is closed.
FfmpegDecoder::~FfmpegDecoder()
{
    av_channel_layout_uninit(&mLayout);
    av_channel_layout_uninit(&mResamplerLayout);
    swr_free(&mResampler);
    av_frame_free(&mFrame);
    av_packet_free(&mPacket);
    avcodec_free_context(&mCodec);
    avformat_close_input(&mFormatContext);
}

int FfmpegDecoder::openContainer(Container container)
{
    mContainer = container;
    AVIOContext* avio = mAvio.context();
    mFormatContext = avformat_alloc_context();
    mPacket = av_packet_alloc();
    mFrame = av_frame_alloc();
    if (!avio || !mFormatContext || !mPacket || !mFrame)
        return BASS_ERROR_MEM;
    mFormatContext->pb = avio;
    // Tells FFmpeg that the I/O context belongs to the caller, so closing the input leaves it to
    // the bridge.
    mFormatContext->flags |= AVFMT_FLAG_CUSTOM_IO;
    // The demuxer is named from our own detection, so FFmpeg does not have to guess the format.
    const AVInputFormat* input = av_find_input_format(container == Container::Mp4 ? "mov" : "aac");
    // On failure avformat_open_input frees the context.
    if (avformat_open_input(&mFormatContext, nullptr, input, nullptr) < 0)
        return BASS_ERROR_FILEFORM;

    // ADTS streams learn their channels only from decoding, which the best-stream
    // search asks for: fall back to the first audio stream.
    int index = av_find_best_stream(mFormatContext, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    for (unsigned i = 0; index < 0 && i < mFormatContext->nb_streams; ++i) {
        if (mFormatContext->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
            index = static_cast<int>(i);
    }
    if (index < 0)
        return BASS_ERROR_CODEC;
    mStream = mFormatContext->streams[index];
    // The demuxer can skip the data of the other streams; readPacket() still filters by stream
    // index.
    for (unsigned i = 0; i < mFormatContext->nb_streams; ++i) {
        if (static_cast<int>(i) != index)
            mFormatContext->streams[i]->discard = AVDISCARD_ALL;
    }
    const AVCodecID codecId = mStream->codecpar->codec_id;
    if (codecId != AV_CODEC_ID_AAC && codecId != AV_CODEC_ID_ALAC)
        return BASS_ERROR_CODEC;
    const int status = openCodec();
    if (status != BASS_OK)
        return status;
    return container == Container::Adts ? scanAdtsPackets() : BASS_OK;
}

// A new decoder rather than a flushed one: flushing keeps the last window
// shape, which changes the first frame decoded after it.
int FfmpegDecoder::openCodec()
{
    avcodec_free_context(&mCodec);
    const AVCodec* codec = avcodec_find_decoder(mStream->codecpar->codec_id);
    if (!codec || !(mCodec = avcodec_alloc_context3(codec)))
        return BASS_ERROR_CODEC;
    if (avcodec_parameters_to_context(mCodec, mStream->codecpar) < 0)
        return BASS_ERROR_FILEFORM;
    mCodec->pkt_timebase = mStream->time_base;
    if (avcodec_open2(mCodec, codec, nullptr) < 0)
        return BASS_ERROR_FORMAT;
    // Also revives a decoder that had reached its end or failed, which a seek back relies on.
    mDraining = mEnded = mFailed = false;
    return BASS_OK;
}

// ADTS carries no index and no length: number the packets once.
int FfmpegDecoder::scanAdtsPackets()
{
    while (av_read_frame(mFormatContext, mPacket) >= 0) {
        if (mPacket->stream_index == mStream->index && mPacket->pos >= 0)
            mPacketOffsets.push_back(mPacket->pos);
        av_packet_unref(mPacket);
    }
    if (mPacketOffsets.empty())
        return BASS_ERROR_FILEFORM;
    // The scan has consumed the file; decoding starts again at the first packet, which must carry
    // number 0.
    if (av_seek_frame(mFormatContext, mStream->index, mPacketOffsets.front(), AVSEEK_FLAG_BYTE) < 0)
        return BASS_ERROR_FILEFORM;
    mNextPacket = 0;
    return BASS_OK;
}

// The length is where the last frame that FFmpeg decodes ends: decode the tail.
int FfmpegDecoder::findMp4Length()
{
    const int entries = avformat_index_get_entries_count(mStream);
    int64_t tailPts = AV_NOPTS_VALUE;
    if (entries > 0) {
        // Starts two packets before the last one, so the last has its overlap: with 100 entries,
        // from entry 97.
        const int first = std::max(0, entries - 1 - static_cast<int>(kPrerollPackets));
        tailPts = avformat_index_get_entry(mStream, first)->timestamp;
    }
    if (tailPts != AV_NOPTS_VALUE) {
        if (av_seek_frame(mFormatContext, mStream->index, tailPts, AVSEEK_FLAG_BACKWARD) < 0)
            return BASS_ERROR_FILEFORM;
        const int status = openCodec();
        if (status != BASS_OK)
            return status;
        mConvertedFrames = mConvertedOffset = 0;
    }
    // Without an index (a fragmented file) this decodes the whole file once.
    int64_t end = 0;
    // The test comes last so that, without an index, the frame open() has already decoded is
    // counted too.
    do {
        end = std::max(end, mConvertedStart + mConvertedFrames);
    } while (decodeFrame());
    // Decoding that stopped on a failed conversion says nothing about where the file ends.
    if (mFailed)
        return BASS_ERROR_FILEFORM;
    mLength = end;
    return BASS_OK;
}

// Looks for an end of the source before the decoded end, from the media's duration, the edit and
// the iTunes tag. The earliest acceptable one wins, and mLength is returned when there is none.
int64_t FfmpegDecoder::findMp4SourceEnd() const
{
    int64_t end = mLength;
    const auto endsAt = [&](int64_t candidate) {
        // With mLength 100352, a candidate of 100000 is taken, as it cuts 352 frames. One of 90000
        // would cut 10352, more than padding can explain, and is ignored. Zero and negative
        // candidates mean unknown.
        if (candidate > 0 && candidate < end && mLength - candidate <= kMaxPaddingFrames)
            end = candidate;
    };
    const AVRational output{1, static_cast<int>(mSampleRate)};
    for (const Mp4TrackTiming& track : mTracks) {
        if (track.trackId != static_cast<uint32_t>(mStream->id))
            continue;
        // Output frame 0 is where FFmpeg starts: the edit's start, or the
        // media's start after the priming that mBasePts counts.
        int64_t mediaEnd = -1;
        if (track.mediaTimescale > 0 && track.mediaDuration > 0) {
            const int64_t start = track.edited ? track.editMediaTime : 0;
            // In an edited track the media before the edit's start is not played. With equal time
            // scales, a duration of 102400, a start of 1024 and mBasePts 0, the media ends at
            // output frame 101376.
            mediaEnd = av_rescale_q(track.mediaDuration - start, AVRational{1, static_cast<int>(track.mediaTimescale)},
                                    output) -
                       mBasePts;
            endsAt(mediaEnd);
        }
        if (track.edited && track.editDuration > 0 && track.movieTimescale > 0) {
            const AVRational movie{1, static_cast<int>(track.movieTimescale)};
            const int64_t editEnd = av_rescale_q(track.editDuration, movie, output) - mBasePts;
            // Edits count in the movie's time scale, often milliseconds: one
            // that ends within a unit of the media's end means that end.
            const int64_t unit = av_rescale_q_rnd(1, movie, output, AV_ROUND_UP);
            // At 44100 Hz and a movie scale of 1000, one unit rounds up to 45 frames. An edit
            // ending 30 frames before the media is taken as rounding, one ending 500 frames before
            // it as a real cut.
            if (mediaEnd < 0 || editEnd < mediaEnd - unit)
                endsAt(editEnd);
        }
        break;
    }
    // Gives -1 when the tag is missing or unreadable, which endsAt ignores.
    endsAt(itunesSourceFrames());
    return end;
}

// "iTunSMPB": reserved, priming, padding and the source's frame count, in hex.
int64_t FfmpegDecoder::itunesSourceFrames() const
{
    const AVDictionaryEntry* entry = av_dict_get(mFormatContext->metadata, "iTunSMPB", nullptr, 0);
    // The tag may be on the file or on the stream; the file's comes first.
    if (!entry)
        entry = av_dict_get(mStream->metadata, "iTunSMPB", nullptr, 0);
    if (!entry)
        return -1;
    const char* text = entry->value;
    uint64_t fields[4] = {};
    for (uint64_t& field : fields) {
        while (*text == ' ')
            ++text;
        int digits = 0;
        // Reads up to 17 digits so that a field too long for 64 bits is noticed and refused below
        // instead of losing its top digits. A field of 10000 gives 65536.
        for (; std::isxdigit(static_cast<unsigned char>(*text)) && digits <= 16; ++text, ++digits)
            field = field << 4 | static_cast<uint64_t>(std::isdigit(static_cast<unsigned char>(*text))
                                                         ? *text - '0'
                                                         : std::tolower(static_cast<unsigned char>(*text)) - 'a' + 10);
        if (digits == 0 || digits > 16)
            return -1;
    }
    return fields[3] <= static_cast<uint64_t>(INT64_MAX) ? static_cast<int64_t>(fields[3]) : -1;
}

// Moves to an output frame so that the next read() starts exactly there. The buffer is emptied
// first, and after a failure it stays empty.
int FfmpegDecoder::positionAt(int64_t frame)
{
    mConvertedFrames = mConvertedOffset = 0;
    int status = -1;
    if (mContainer == Container::Mp4) {
        const AVRational outputTimeBase{1, static_cast<int>(mSampleRate)};
        // The codec may report no frame size, so at least 1024 frames per packet are assumed,
        // which makes 2048 for two packets.
        const int64_t preroll = kPrerollPackets * std::max<int64_t>(mCodec->frame_size, 1024);
        int64_t target = av_rescale_q(frame + mBasePts - preroll, outputTimeBase, mStream->time_base);
        // Close to the start the preroll would reach before the first index entry, where a
        // backward seek has nothing to find.
        if (avformat_index_get_entries_count(mStream) > 0)
            target = std::max(target, avformat_index_get_entry(mStream, 0)->timestamp);
        status = av_seek_frame(mFormatContext, mStream->index, target, AVSEEK_FLAG_BACKWARD);
    } else {
        // With 1024 frames per packet, frame 10000 lies in packet 9, so decoding starts at packet
        // 7.
        const int64_t packet = std::max<int64_t>(0, frame / mPacketFrames - kPrerollPackets);
        if (packet >= static_cast<int64_t>(mPacketOffsets.size()))
            return BASS_ERROR_NOTAVAIL;
        status = av_seek_frame(mFormatContext, mStream->index, mPacketOffsets[packet], AVSEEK_FLAG_BYTE);
        // Has to match the packet sought to, since readPacket() derives the timestamps from it.
        mNextPacket = packet;
    }
    if (status < 0 || openCodec() != BASS_OK)
        return BASS_ERROR_NOTAVAIL;

    while (decodeFrame()) {
        // Preroll frames end at or before the target and are dropped. In the example above, packet
        // 9 covers 9216 to 10239, so reading starts at offset 784.
        if (mConvertedStart + mConvertedFrames <= frame)
            continue;
        mConvertedOffset = std::max<int64_t>(0, frame - mConvertedStart);
        return BASS_OK;
    }
    // The data ended before the target. Without a failure this is a valid position at the end,
    // where read() returns 0.
    mConvertedFrames = mConvertedOffset = 0;
    return mFailed ? BASS_ERROR_NOTAVAIL : BASS_OK;
}

// Fetches the next packet of the chosen stream into mPacket, which the caller must release. False
// covers both the end of the data and a read error.
bool FfmpegDecoder::readPacket()
{
    while (av_read_frame(mFormatContext, mPacket) >= 0) {
        if (mPacket->stream_index != mStream->index) {
            av_packet_unref(mPacket);
            continue;
        }
        if (mContainer == Container::Adts) {
            // Our own numbering places every ADTS frame exactly, also after a byte seek.
            mPacket->pts = mPacket->dts = mNextPacket * mPacketFrames;
            ++mNextPacket;
        }
        return true;
    }
    return false;
}

// Fills the buffer with the next frame that has samples to give. False means the end or a failure,
// and mFailed tells them apart.
bool FfmpegDecoder::decodeFrame()
{
    mConvertedFrames = mConvertedOffset = 0;
    while (!mEnded) {
        const int received = avcodec_receive_frame(mCodec, mFrame);
        if (received == 0) {
            const bool converted = convert(mFrame);
            if (!converted) {
                mFailed = mEnded = true;
                return false;
            }
            // A frame without samples, or one cut away entirely as padding, is passed over.
            if (mConvertedFrames > 0)
                return true;
            continue;
        }
        // The codec asks for input with EAGAIN. Any other error, or the same answer once draining
        // has begun, means there is nothing more to come.
        if (received != AVERROR(EAGAIN) || mDraining) {
            mEnded = true;
            break;
        }
        if (!readPacket()) {
            // An empty packet makes the codec hand out the frames it still holds.
            avcodec_send_packet(mCodec, nullptr);
            mDraining = true;
            continue;
        }
        // A damaged packet is dropped; decoding goes on with the next one.
        avcodec_send_packet(mCodec, mPacket);
        av_packet_unref(mPacket);
    }
    return false;
}

bool FfmpegDecoder::convert(const AVFrame* frame)
{
    // Counts as success with nothing converted, so decodeFrame() goes on to the next frame.
    if (frame->nb_samples <= 0 || frame->ch_layout.nb_channels <= 0 || frame->sample_rate <= 0)
        return true;
    // The first usable frame fixes the channels and rate for the life of the decoder; later frames
    // are converted to them.
    if (mChannels == 0) {
        if (static_cast<uint32_t>(frame->ch_layout.nb_channels) > kMaxChannels)
            return false;
        layoutOf(frame, &mLayout);
        mChannels = static_cast<uint32_t>(mLayout.nb_channels);
        mSampleRate = static_cast<uint32_t>(frame->sample_rate);
        if (mContainer == Container::Adts)
            mPacketFrames = frame->nb_samples;
    }
    // Must start zeroed, because layoutOf() releases the old content first.
    AVChannelLayout layout{};
    layoutOf(frame, &layout);
    // A frame of another layout or rate is mixed and resampled to the stream's own.
    if (!mResampler || frame->format != mResamplerFormat || frame->sample_rate != mResamplerRate ||
        av_channel_layout_compare(&layout, &mResamplerLayout) != 0) {
        swr_free(&mResampler);
        if (swr_alloc_set_opts2(&mResampler, &mLayout, AV_SAMPLE_FMT_FLT, static_cast<int>(mSampleRate), &layout,
                                static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr) < 0 ||
            swr_init(mResampler) < 0) {
            av_channel_layout_uninit(&layout);
            return false;
        }
        mResamplerFormat = frame->format;
        mResamplerRate = frame->sample_rate;
        av_channel_layout_uninit(&mResamplerLayout);
        av_channel_layout_copy(&mResamplerLayout, &layout);
    }
    av_channel_layout_uninit(&layout);

    // An upper bound that includes samples the resampler still holds from earlier calls.
    const int capacity = swr_get_out_samples(mResampler, frame->nb_samples);
    if (capacity < 0)
        return false;
    const size_t needed = static_cast<size_t>(capacity) * mChannels;
    // The buffer only grows; mConvertedFrames, not its size, says how much of it is valid.
    if (mConverted.size() < needed)
        mConverted.resize(needed);
    auto* out = reinterpret_cast<uint8_t*>(mConverted.data());
    const int converted = swr_convert(mResampler, &out, capacity, const_cast<const uint8_t**>(frame->extended_data),
                                      frame->nb_samples);
    if (converted < 0)
        return false;
    mConvertedFrames = converted;
    mConvertedOffset = 0;
    mConvertedStart = frameIndexOf(frame);
    // Cuts the padding after the source. With mSourceEnd 100000, a frame of 1024 starting at 99328
    // keeps 672, and one starting later than the end keeps none. A negative mSourceEnd means no
    // cut.
    if (mSourceEnd >= 0 && mConvertedStart + mConvertedFrames > mSourceEnd)
        mConvertedFrames = std::max<int64_t>(0, mSourceEnd - mConvertedStart);
    return true;
}

int64_t FfmpegDecoder::frameIndexOf(const AVFrame* frame) const
{
    if (frame->pts == AV_NOPTS_VALUE)
        return mConvertedStart + mConvertedFrames;
    // readPacket() has numbered these packets in output frames already.
    if (mContainer == Container::Adts)
        return frame->pts;
    // The stream's time base may differ from the output rate: at 1/22050 and 44100 Hz, a pts of
    // 3072 becomes 6144 before mBasePts is taken off.
    return av_rescale_q(frame->pts, mStream->time_base, AVRational{1, static_cast<int>(mSampleRate)}) - mBasePts;
}

int64_t FfmpegDecoder::read(float* out, int64_t frames)
{
    int64_t produced = 0;
    while (produced < frames) {
        if (mConvertedOffset < mConvertedFrames) {
            // A codec frame rarely fits the request, so the rest stays in the buffer for the next
            // call.
            const int64_t take = std::min(frames - produced, mConvertedFrames - mConvertedOffset);
            std::memcpy(out + produced * mChannels, mConverted.data() + mConvertedOffset * mChannels,
                        static_cast<size_t>(take * mChannels) * sizeof(float));
            mConvertedOffset += take;
            produced += take;
            continue;
        }
        if (!decodeFrame())
            break;
    }
    // Frames decoded before a failure are returned first; the following call, which produces
    // nothing, reports it.
    if (produced == 0 && mFailed)
        return -1;
    return produced;
}

int FfmpegDecoder::seek(int64_t frame)
{
    // The exact end is a valid target and needs no seek in the file: with mEnded set,
    // decodeFrame() stops at once. Later positions are refused, and a seek back clears mEnded
    // through openCodec().
    if (mLength >= 0 && frame >= mLength) {
        if (frame > mLength)
            return BASS_ERROR_NOTAVAIL;
        mConvertedFrames = mConvertedOffset = 0;
        mEnded = true;
        return BASS_OK;
    }
    return positionAt(frame);
}

} // namespace sonvia::bassaac
