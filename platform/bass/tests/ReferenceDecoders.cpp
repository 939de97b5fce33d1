/*
 * Decodes a whole file with mpg123, FFmpeg or libsndfile into one vector of interleaved float
 * samples, with full scale at 1.0. Each function opens the file, appends blocks until the library
 * reports the end or an error, and releases what it opened. A file that cannot be opened gives an
 * empty vector; an error later on keeps the samples decoded so far.
 */
#include "ReferenceDecoders.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <mpg123.h>
#include <sndfile.h>

#include <cstdint>

namespace sonvia::bass::test {

std::vector<float> decodeWithMpg123(const std::string& path)
{
    std::vector<float> samples;
    mpg123_init();
    mpg123_handle* handle = mpg123_new(nullptr, nullptr);
    // Gapless decoding cuts off the delay and padding an encoder added, where the file records
    // them.
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_GAPLESS | MPG123_QUIET, 0.0);
    // Clears the formats allowed by default, so that the one set next is the only output mpg123
    // may choose.
    mpg123_format_none(handle);
    mpg123_format(handle, 44100, MPG123_STEREO, MPG123_ENC_FLOAT_32);
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    if (mpg123_open(handle, path.c_str()) == MPG123_OK &&
        mpg123_getformat(handle, &rate, &channels, &encoding) == MPG123_OK && encoding == MPG123_ENC_FLOAT_32) {
        float buffer[4096];
        while (true) {
            size_t done = 0;
            const int status = mpg123_read(handle, buffer, sizeof buffer, &done);
            // done counts bytes and may be above zero even when the status reports the end, so the
            // samples are taken before the status is checked.
            samples.insert(samples.end(), buffer, buffer + done / sizeof(float));
            // MPG123_NEW_FORMAT only announces the output format; reading goes on after it.
            if (status != MPG123_OK && status != MPG123_NEW_FORMAT)
                break;
        }
        mpg123_close(handle);
    }
    mpg123_delete(handle);
    return samples;
}

std::vector<float> decodeWithFfmpeg(const std::string& path)
{
    std::vector<float> samples;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0)
        return samples;
    avformat_find_stream_info(format, nullptr);
    const int index = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (index >= 0) {
        AVStream* stream = format->streams[index];
        const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
        AVCodecContext* context = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(context, stream->codecpar);
        // The unit of the packets' timestamps is not among the codec parameters copied above, so
        // the decoder has to be told it.
        context->pkt_timebase = stream->time_base;
        AVPacket* packet = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        // Takes all frames that are ready and stops when the decoder wants more input or has
        // ended. Going through the channels inside the sample loop turns separate planes into
        // interleaved order.
        const auto takeFrames = [&] {
            while (avcodec_receive_frame(context, frame) == 0) {
                const int channels = frame->ch_layout.nb_channels;
                for (int i = 0; i < frame->nb_samples; ++i) {
                    for (int c = 0; c < channels; ++c) {
                        switch (frame->format) {
                        case AV_SAMPLE_FMT_FLTP:
                            samples.push_back(reinterpret_cast<float*>(frame->extended_data[c])[i]);
                            break;
                        case AV_SAMPLE_FMT_S16P:
                            samples.push_back(reinterpret_cast<int16_t*>(frame->extended_data[c])[i] / 32768.0f);
                            break;
                        case AV_SAMPLE_FMT_S32P:
                            // Divides in double and rounds to float once at the end; 1073741824
                            // becomes 0.5.
                            samples.push_back(
                                static_cast<float>(reinterpret_cast<int32_t*>(frame->extended_data[c])[i] / 2147483648.0));
                            break;
                        default:
                            break;
                        }
                    }
                }
            }
        };
        if (avcodec_open2(context, codec, nullptr) == 0) {
            while (av_read_frame(format, packet) >= 0) {
                // Packets of other streams, such as a cover picture, are skipped but still
                // released below.
                if (packet->stream_index == index && avcodec_send_packet(context, packet) == 0)
                    takeFrames();
                av_packet_unref(packet);
            }
            // The null packet makes the decoder give out the frames it still holds; without it the
            // end of the audio would be missing.
            avcodec_send_packet(context, nullptr);
            takeFrames();
        }
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&context);
    }
    avformat_close_input(&format);
    return samples;
}

std::vector<float> decodeWithSndfile(const std::string& path)
{
    std::vector<float> samples;
    // libsndfile expects a zeroed format field when it opens a file for reading, and fills in the
    // rest itself.
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
        return samples;
    std::vector<float> buffer(4096 * static_cast<size_t>(info.channels));
    sf_count_t got;
    // The count is in frames, not values: 1000 stereo frames append 2000 floats. The last block is
    // usually short, so only the part that was filled is copied.
    while ((got = sf_readf_float(file, buffer.data(), 4096)) > 0)
        samples.insert(samples.end(), buffer.begin(), buffer.begin() + got * info.channels);
    sf_close(file);
    return samples;
}

} // namespace sonvia::bass::test
