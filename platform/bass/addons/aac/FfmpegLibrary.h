#pragma once

// The FFmpeg functions the AAC add-on calls, resolved from FFmpeg's shared
// libraries when the first AAC or MP4 file is opened, so that loading the
// add-on loads no codec library. Inside namespace sonvia::bassaac the plain
// names (avformat_open_input, ...) are these pointers.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/log.h>
#include <libavutil/mathematics.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
}

// Each function with the library that exports it.
#define SONVIA_FFMPEG_FUNCTIONS(F)                   \
    F(avutil, av_channel_layout_compare)             \
    F(avutil, av_channel_layout_copy)                \
    F(avutil, av_channel_layout_default)             \
    F(avutil, av_channel_layout_uninit)              \
    F(avutil, av_dict_get)                           \
    F(avutil, av_frame_alloc)                        \
    F(avutil, av_frame_free)                         \
    F(avutil, av_free)                               \
    F(avutil, av_freep)                              \
    F(avutil, av_log_set_level)                      \
    F(avutil, av_malloc)                             \
    F(avutil, av_rescale_q)                          \
    F(avutil, av_rescale_q_rnd)                      \
    F(swresample, swr_alloc_set_opts2)               \
    F(swresample, swr_convert)                       \
    F(swresample, swr_free)                          \
    F(swresample, swr_get_out_samples)               \
    F(swresample, swr_init)                          \
    F(avcodec, av_packet_alloc)                      \
    F(avcodec, av_packet_free)                       \
    F(avcodec, av_packet_unref)                      \
    F(avcodec, avcodec_alloc_context3)               \
    F(avcodec, avcodec_find_decoder)                 \
    F(avcodec, avcodec_free_context)                 \
    F(avcodec, avcodec_open2)                        \
    F(avcodec, avcodec_parameters_to_context)        \
    F(avcodec, avcodec_receive_frame)                \
    F(avcodec, avcodec_send_packet)                  \
    F(avformat, av_find_best_stream)                 \
    F(avformat, av_find_input_format)                \
    F(avformat, av_read_frame)                       \
    F(avformat, av_seek_frame)                       \
    F(avformat, avformat_alloc_context)              \
    F(avformat, avformat_close_input)                \
    F(avformat, avformat_index_get_entries_count)    \
    F(avformat, avformat_index_get_entry)            \
    F(avformat, avformat_open_input)                 \
    F(avformat, avio_alloc_context)                  \
    F(avformat, avio_context_free)

namespace sonvia::bassaac {

namespace ffmpeg {

#define SONVIA_FFMPEG_DECLARE(library, name) extern decltype(&::name) name;
SONVIA_FFMPEG_FUNCTIONS(SONVIA_FFMPEG_DECLARE)
#undef SONVIA_FFMPEG_DECLARE

// Loads the libraries and resolves every function, once for the process;
// false when a library or a function is missing. They stay loaded.
bool Load();

} // namespace ffmpeg

using namespace ffmpeg;

} // namespace sonvia::bassaac
