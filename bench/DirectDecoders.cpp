#include "DirectDecoders.h"

#include "bass.h"

#include <FLAC/stream_decoder.h>
#include <mpg123.h>

#include <vector>

namespace {

// The decoder input module's request: this many frames per read.
constexpr long kBlockFrames = 32768;

struct FlacSink {
    std::vector<float> block;
    long frames = 0;
};

FLAC__StreamDecoderWriteStatus OnFlacFrame(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                           const FLAC__int32* const buffer[], void* client)
{
    auto* sink = static_cast<FlacSink*>(client);
    const unsigned channels = frame->header.channels;
    const unsigned count = frame->header.blocksize;
    const float scale = 1.0f / static_cast<float>(1u << (frame->header.bits_per_sample - 1));
    sink->block.resize(static_cast<std::size_t>(channels) * count);
    for (unsigned i = 0; i < count; ++i)
        for (unsigned c = 0; c < channels; ++c)
            sink->block[static_cast<std::size_t>(i) * channels + c] = static_cast<float>(buffer[c][i]) * scale;
    sink->frames += count;
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void OnFlacError(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

}  // namespace

long DecodeWithMpg123(const std::string& path)
{
    int error = MPG123_OK;
    mpg123_handle* handle = mpg123_new(nullptr, &error);
    if (handle == nullptr)
        return -1;
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_GAPLESS | MPG123_QUIET | MPG123_FORCE_FLOAT, 0.0);
    long frames = -1;
    if (mpg123_open(handle, path.c_str()) == MPG123_OK) {
        long rate = 0;
        int channels = 0, encoding = 0;
        if (mpg123_getformat(handle, &rate, &channels, &encoding) == MPG123_OK && channels > 0) {
            std::vector<float> block(static_cast<std::size_t>(channels) * kBlockFrames);
            std::size_t bytes = 0;
            long total = 0;
            int status = MPG123_OK;
            do {
                status = mpg123_read(handle, block.data(), block.size() * sizeof(float), &bytes);
                total += static_cast<long>(bytes / sizeof(float)) / channels;
            } while (status == MPG123_OK || status == MPG123_NEW_FORMAT);
            if (status == MPG123_DONE)
                frames = total;
        }
        mpg123_close(handle);
    }
    mpg123_delete(handle);
    return frames;
}

long DecodeWithLibFlac(const std::string& path)
{
    FLAC__StreamDecoder* decoder = FLAC__stream_decoder_new();
    if (decoder == nullptr)
        return -1;
    FlacSink sink;
    long frames = -1;
    if (FLAC__stream_decoder_init_file(decoder, path.c_str(), OnFlacFrame, nullptr, OnFlacError, &sink) ==
            FLAC__STREAM_DECODER_INIT_STATUS_OK &&
        FLAC__stream_decoder_process_until_end_of_stream(decoder))
        frames = sink.frames;
    FLAC__stream_decoder_finish(decoder);
    FLAC__stream_decoder_delete(decoder);
    return frames;
}

bool StartBassLayer(const std::string& appFolder)
{
    if (BASS_Init(BASS_DEVICE_NOSOUND, 44100, 0, nullptr, nullptr) == FALSE && BASS_ErrorGetCode() != BASS_ERROR_ALREADY)
        return false;
    const std::string addOn = appFolder + "/libbassflac.so";
    return BASS_PluginLoad(addOn.c_str(), 0) != 0 || BASS_ErrorGetCode() == BASS_ERROR_ALREADY;
}

long DecodeWithBassLayer(const std::string& path)
{
    const HSTREAM stream = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, BASS_SAMPLE_FLOAT | BASS_STREAM_DECODE);
    if (stream == 0)
        return -1;
    BASS_CHANNELINFO info{};
    BASS_ChannelGetInfo(stream, &info);
    const DWORD channels = info.chans > 0 ? info.chans : 1;
    std::vector<float> block(static_cast<std::size_t>(channels) * kBlockFrames);
    const DWORD request = static_cast<DWORD>(block.size() * sizeof(float));
    long frames = 0;
    for (;;) {
        const DWORD got = BASS_ChannelGetData(stream, block.data(), request | BASS_DATA_FLOAT);
        if (got == static_cast<DWORD>(-1) || got == 0)
            break;
        frames += static_cast<long>(got / sizeof(float) / channels);
    }
    BASS_StreamFree(stream);
    return frames;
}
