/*
 * Turns interleaved 16-bit samples into an encoded file. The encoder is opened before its
 * parameters are copied to the stream, and the container's header is written before the first
 * packet. Then the samples are cut into frames: fill converts each one to the encoder's sample
 * format, and drain moves the finished packets to the muxer. Encoders hold packets back, so a
 * flush and a last drain must come before the trailer. Resources owns the FFmpeg objects, so the
 * early returns with an error text need no clean-up of their own.
 */
#include "FfmpegEncoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <memory>

namespace sonvia::bass::test {

namespace {

// The members start as null, which the FFmpeg free functions accept, so destruction works after a
// failure at any step. The file handle is closed separately, because avformat_free_context does
// not close pb.
struct Resources {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    ~Resources()
    {
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&codec);
        if (format) {
            if (format->pb)
                avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }
};

std::string describe(const char* what, int status)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(status, text, sizeof text);
    return std::string(what) + ": " + text;
}

// Packed formats keep all channels in data[0], planar ones give each channel its own plane. With
// two channels, the right sample of frame 3 is samples[7]; it goes to data[0][7] when packed and
// to data[1][3] when planar.
void fill(AVFrame* frame, const int16_t* samples, int frames, int channels)
{
    const auto format = static_cast<AVSampleFormat>(frame->format);
    for (int i = 0; i < frames; ++i) {
        for (int c = 0; c < channels; ++c) {
            const int16_t s = samples[i * channels + c];
            switch (format) {
            case AV_SAMPLE_FMT_S16:
                reinterpret_cast<int16_t*>(frame->data[0])[i * channels + c] = s;
                break;
            case AV_SAMPLE_FMT_S16P:
                reinterpret_cast<int16_t*>(frame->data[c])[i] = s;
                break;
            case AV_SAMPLE_FMT_S32P:
                // Moves the 16 bits to the top of the 32. Each int16_t value fits: -32768 * 65536
                // is exactly the smallest int32_t.
                reinterpret_cast<int32_t*>(frame->data[c])[i] = int32_t(s) * 65536;
                break;
            case AV_SAMPLE_FMT_FLTP:
                reinterpret_cast<float*>(frame->data[c])[i] = s / 32768.0f;
                break;
            case AV_SAMPLE_FMT_FLT:
                reinterpret_cast<float*>(frame->data[0])[i * channels + c] = s / 32768.0f;
                break;
            default:
                break;
            }
        }
    }
}

// Runs after every frame sent and once more after the flush. EAGAIN means the encoder wants more
// input and EOF that the flush is complete; both count as success and give an empty text.
std::string drain(Resources& r, AVStream* stream)
{
    while (true) {
        const int status = avcodec_receive_packet(r.codec, r.packet);
        if (status == AVERROR(EAGAIN) || status == AVERROR_EOF)
            return {};
        if (status < 0)
            return describe("receive packet", status);
        // The encoder counts in samples, but the muxer may have chosen another unit when the
        // header was written. At 44100 Hz, timestamp 44100 becomes 1000 in a stream that counts
        // milliseconds.
        av_packet_rescale_ts(r.packet, r.codec->time_base, stream->time_base);
        r.packet->stream_index = stream->index;
        // The muxer takes over the packet's reference and leaves the packet blank, so it can be
        // received into again without an unref.
        const int written = av_interleaved_write_frame(r.format, r.packet);
        if (written < 0)
            return describe("write packet", written);
    }
}

} // namespace

std::string encodeWithFfmpeg(const std::string& path, const char* muxer, const char* encoder,
                             const std::vector<int16_t>& interleaved, int sampleRate, int channels, int64_t bitRate,
                             const std::map<std::string, std::string>& options)
{
    Resources r;
    int status = avformat_alloc_output_context2(&r.format, nullptr, muxer, path.c_str());
    if (status < 0)
        return describe("output context", status);
    const AVCodec* codec = avcodec_find_encoder_by_name(encoder);
    if (!codec)
        return std::string("no encoder ") + encoder;
    AVStream* stream = avformat_new_stream(r.format, nullptr);
    r.codec = avcodec_alloc_context3(codec);
    if (!stream || !r.codec)
        return "out of memory";
    r.codec->sample_rate = sampleRate;
    av_channel_layout_default(&r.codec->ch_layout, channels);
    // 16-bit input where the encoder takes it, so lossless codecs keep 16 bits.
    r.codec->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    // The list ends with AV_SAMPLE_FMT_NONE. If it has no 16-bit format, its first entry stays
    // chosen; if there is no list at all, the loop does not run.
    for (const AVSampleFormat* f = codec->sample_fmts; f && *f != AV_SAMPLE_FMT_NONE; ++f) {
        if (*f == AV_SAMPLE_FMT_S16 || *f == AV_SAMPLE_FMT_S16P) {
            r.codec->sample_fmt = *f;
            break;
        }
    }
    if (bitRate > 0)
        r.codec->bit_rate = bitRate;
    // One tick is one sample per channel, so a frame's start position can serve as its timestamp.
    r.codec->time_base = AVRational{1, sampleRate};
    // Such containers store the codec's setup data once in their header. The flag only works if it
    // is set before the encoder is opened.
    if (r.format->oformat->flags & AVFMT_GLOBALHEADER)
        r.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* settings = nullptr;
    for (const auto& [key, value] : options)
        av_dict_set(&settings, key.c_str(), value.c_str(), 0);
    status = avcodec_open2(r.codec, codec, &settings);
    // avcodec_open2 leaves the options it did not use in the dictionary, so it is freed before the
    // status check, for both outcomes.
    av_dict_free(&settings);
    if (status < 0)
        return describe("open encoder", status);
    // Must follow the opening, which fills in the setup data and frame size that are copied here.
    avcodec_parameters_from_context(stream->codecpar, r.codec);
    stream->time_base = r.codec->time_base;
    if ((status = avio_open(&r.format->pb, path.c_str(), AVIO_FLAG_WRITE)) < 0)
        return describe("open file", status);
    if ((status = avformat_write_header(r.format, nullptr)) < 0)
        return describe("write header", status);

    const bool variable = codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE;
    const bool smallLast = codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME;
    // An encoder with a fixed frame size must get exactly that many samples per channel; otherwise
    // 4096 is just a handy block.
    const int frameSize = r.codec->frame_size > 0 && !variable ? r.codec->frame_size : 4096;
    r.frame = av_frame_alloc();
    r.packet = av_packet_alloc();
    if (!r.frame || !r.packet)
        return "out of memory";
    const int totalFrames = static_cast<int>(interleaved.size() / channels);
    std::vector<int16_t> padded;
    for (int start = 0; start < totalFrames; start += frameSize) {
        int count = std::min(frameSize, totalFrames - start);
        const int16_t* samples = interleaved.data() + static_cast<size_t>(start) * channels;
        // Fills up a short last frame with silence if the encoder insists on full ones. With 10000
        // samples per channel and a frame size of 1152, eight frames take 9216 and the last 784
        // are padded to 1152.
        if (count < frameSize && !smallLast && !variable) {
            padded.assign(static_cast<size_t>(frameSize) * channels, 0);
            std::copy(samples, samples + static_cast<size_t>(count) * channels, padded.begin());
            samples = padded.data();
            count = frameSize;
        }
        // The encoder may still hold a reference to the previous buffer, so each round takes a new
        // one. The unref also resets the fields, which is why they are all set again.
        av_frame_unref(r.frame);
        r.frame->format = r.codec->sample_fmt;
        r.frame->nb_samples = count;
        r.frame->sample_rate = sampleRate;
        av_channel_layout_copy(&r.frame->ch_layout, &r.codec->ch_layout);
        if ((status = av_frame_get_buffer(r.frame, 0)) < 0)
            return describe("frame buffer", status);
        fill(r.frame, samples, count, channels);
        r.frame->pts = start;
        if ((status = avcodec_send_frame(r.codec, r.frame)) < 0)
            return describe("send frame", status);
        const std::string error = drain(r, stream);
        if (!error.empty())
            return error;
    }
    // A null frame starts the flush, after which the encoder releases the packets it held back.
    avcodec_send_frame(r.codec, nullptr);
    const std::string error = drain(r, stream);
    if (!error.empty())
        return error;
    if ((status = av_write_trailer(r.format)) < 0)
        return describe("write trailer", status);
    return {};
}

} // namespace sonvia::bass::test
