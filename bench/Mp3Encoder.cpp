/*
 * Turns a buffer of float samples into an MP3 file through FFmpeg's encoder and muxer. EncodeMp3
 * opens the codec, the stream and the file, then cuts the samples into blocks of the encoder's
 * frame size. Fill converts each block to the encoder's sample layout, and WritePackets moves the
 * finished packets into the file. The FFmpeg objects belong to one Encoding, whose destructor
 * releases them on every return, so an error at any step can simply return its text.
 */
#include "Mp3Encoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include <algorithm>

namespace {

// Each pointer starts as null and the FFmpeg free functions used here accept null, so a half-built
// Encoding can be destroyed too. The stream belongs to the format context and is freed with it.
struct Encoding {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    AVStream* stream = nullptr;
    ~Encoding()
    {
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&codec);
        if (format != nullptr) {
            // The file must be closed first, because avformat_free_context does not close it and
            // the handle would be lost.
            if (format->pb != nullptr)
                avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }
};

std::string Failure(const char* what, int status)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(status, text, sizeof text);
    return std::string(what) + ": " + text;
}

// Takes every packet the encoder has ready. EAGAIN means it wants more input and EOF that it has
// been drained; both are a normal end and give an empty text.
std::string WritePackets(Encoding& e)
{
    for (;;) {
        const int status = avcodec_receive_packet(e.codec, e.packet);
        if (status == AVERROR(EAGAIN) || status == AVERROR_EOF)
            return {};
        if (status < 0)
            return Failure("receive packet", status);
        // The codec counts in samples, but the muxer may have chosen another time base for the
        // stream when the header was written, so the timestamps are converted.
        av_packet_rescale_ts(e.packet, e.codec->time_base, e.stream->time_base);
        e.packet->stream_index = e.stream->index;
        // The call takes over the packet's data and leaves the packet blank, so the same one can
        // be filled again in the next round.
        const int written = av_interleaved_write_frame(e.format, e.packet);
        if (written < 0)
            return Failure("write packet", written);
    }
}

// Copies frames into the encoder's planar or interleaved 16-bit or float layout.
void Fill(AVFrame* frame, const float* samples, int frames, int channels)
{
    const auto layout = static_cast<AVSampleFormat>(frame->format);
    for (int i = 0; i < frames; ++i) {
        for (int c = 0; c < channels; ++c) {
            // Without the limit, a sample beyond full scale would not fit into 16 bits after
            // scaling.
            const float value = std::clamp(samples[i * channels + c], -1.0f, 1.0f);
            // Full scale gives 32767 or -32767, and fractions are cut toward zero: 0.5 becomes
            // 16383.
            const auto pcm = static_cast<int16_t>(value * 32767.0f);
            switch (layout) {
            case AV_SAMPLE_FMT_FLTP: reinterpret_cast<float*>(frame->data[c])[i] = value; break;
            case AV_SAMPLE_FMT_FLT: reinterpret_cast<float*>(frame->data[0])[i * channels + c] = value; break;
            case AV_SAMPLE_FMT_S16P: reinterpret_cast<int16_t*>(frame->data[c])[i] = pcm; break;
            case AV_SAMPLE_FMT_S16: reinterpret_cast<int16_t*>(frame->data[0])[i * channels + c] = pcm; break;
            // Moves the 16-bit value into the upper half; the largest, 32767 * 65536 = 2147418112,
            // still fits into 32 bits.
            case AV_SAMPLE_FMT_S32P: reinterpret_cast<int32_t*>(frame->data[c])[i] = int32_t(pcm) * 65536; break;
            default: break;
            }
        }
    }
}

}  // namespace

std::string EncodeMp3(const std::string& path, const std::vector<float>& interleaved, int channels, int sampleRate,
                      long bitRate)
{
    Encoding e;
    int status = avformat_alloc_output_context2(&e.format, nullptr, "mp3", path.c_str());
    if (status < 0)
        return Failure("output context", status);
    const AVCodec* codec = avcodec_find_encoder_by_name("libmp3lame");
    if (codec == nullptr)
        return "FFmpeg has no libmp3lame encoder";
    e.stream = avformat_new_stream(e.format, nullptr);
    e.codec = avcodec_alloc_context3(codec);
    e.frame = av_frame_alloc();
    e.packet = av_packet_alloc();
    if (e.stream == nullptr || e.codec == nullptr || e.frame == nullptr || e.packet == nullptr)
        return "out of memory";
    e.codec->sample_rate = sampleRate;
    av_channel_layout_default(&e.codec->ch_layout, channels);
    // Takes the first format the encoder lists; Fill later goes by the format set in the frame.
    e.codec->sample_fmt = codec->sample_fmts != nullptr ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16P;
    e.codec->bit_rate = bitRate;
    e.codec->time_base = AVRational{1, sampleRate};
    if ((status = avcodec_open2(e.codec, codec, nullptr)) < 0)
        return Failure("open encoder", status);
    // Only after avcodec_open2 are the codec's final parameters known, and the stream needs them
    // before the header is written.
    avcodec_parameters_from_context(e.stream->codecpar, e.codec);
    e.stream->time_base = e.codec->time_base;
    if ((status = avio_open(&e.format->pb, path.c_str(), AVIO_FLAG_WRITE)) < 0)
        return Failure("open file", status);
    if ((status = avformat_write_header(e.format, nullptr)) < 0)
        return Failure("write header", status);

    const int frameSize = e.codec->frame_size > 0 ? e.codec->frame_size : 1152;
    const int totalFrames = static_cast<int>(interleaved.size() / static_cast<std::size_t>(channels));
    std::vector<float> block(static_cast<std::size_t>(frameSize) * channels);
    // The last block is filled up with silence. With 3000 frames and a frame size of 1152, the
    // blocks start at 0, 1152 and 2304, and the last has 696 frames of sound and 456 of silence.
    for (int start = 0; start < totalFrames; start += frameSize) {
        const int count = std::min(frameSize, totalFrames - start);
        std::fill(block.begin(), block.end(), 0.0f);
        std::copy_n(interleaved.begin() + static_cast<long>(start) * channels, static_cast<long>(count) * channels,
                    block.begin());
        // The encoder may still hold the previous buffer, so the frame lets go of it and gets a
        // new one. This also resets the frame's fields, which is why they are set again before
        // av_frame_get_buffer reads them.
        av_frame_unref(e.frame);
        e.frame->format = e.codec->sample_fmt;
        e.frame->nb_samples = frameSize;
        e.frame->sample_rate = sampleRate;
        av_channel_layout_copy(&e.frame->ch_layout, &e.codec->ch_layout);
        if ((status = av_frame_get_buffer(e.frame, 0)) < 0)
            return Failure("frame buffer", status);
        Fill(e.frame, block.data(), frameSize, channels);
        // In samples, matching the codec's time base of one over the sample rate.
        e.frame->pts = start;
        if ((status = avcodec_send_frame(e.codec, e.frame)) < 0)
            return Failure("send frame", status);
        if (std::string error = WritePackets(e); !error.empty())
            return error;
    }
    // A null frame tells the encoder that the input has ended. The packets it held back come out
    // now and must be written before the trailer.
    avcodec_send_frame(e.codec, nullptr);
    if (std::string error = WritePackets(e); !error.empty())
        return error;
    if ((status = av_write_trailer(e.format)) < 0)
        return Failure("write trailer", status);
    return {};
}
