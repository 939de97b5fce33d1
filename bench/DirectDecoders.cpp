#include "DirectDecoders.h"

#include "bass.h"

#include <FLAC/stream_decoder.h>
#include <mpg123.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

// The decoder input module's request: this many frames per read.
constexpr long kBlockFrames = 32768;
// How much the layer reads from a file at a time.
constexpr std::size_t kReadBuffer = 64 * 1024;

// Interleaved floats in the module's block, converted as they come, as a
// careful program using libFLAC directly would do it.
struct FlacSink {
    std::vector<float> block;
    long filled = 0;  // frames in block
    long frames = 0;
};

FLAC__StreamDecoderWriteStatus OnFlacFrame(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                           const FLAC__int32* const buffer[], void* client)
{
    auto* sink = static_cast<FlacSink*>(client);
    const unsigned channels = frame->header.channels;
    const long count = static_cast<long>(frame->header.blocksize);
    if (sink->block.size() != static_cast<std::size_t>(kBlockFrames) * channels)
        sink->block.assign(static_cast<std::size_t>(kBlockFrames) * channels, 0.0f);
    // Exact for up to 24 bits, as the layer converts.
    const double scale = 1.0 / static_cast<double>(uint64_t(1) << (frame->header.bits_per_sample - 1));
    for (long i = 0; i < count;) {
        const long take = std::min(count - i, kBlockFrames - sink->filled);
        float* out = sink->block.data() + static_cast<std::size_t>(sink->filled) * channels;
        for (long n = 0; n < take; ++n)
            for (unsigned c = 0; c < channels; ++c)
                *out++ = static_cast<float>(buffer[c][i + n] * scale);
        sink->filled += take;
        i += take;
        if (sink->filled == kBlockFrames)
            sink->filled = 0;  // the block goes on to its reader
    }
    sink->frames += count;
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void OnFlacError(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

ssize_t ReadFile(void* handle, void* buffer, size_t size)
{
    auto* file = static_cast<std::FILE*>(handle);
    const size_t got = std::fread(buffer, 1, size, file);
    return got == 0 && std::ferror(file) != 0 ? -1 : static_cast<ssize_t>(got);
}

off_t SeekFile(void* handle, off_t offset, int whence)
{
    auto* file = static_cast<std::FILE*>(handle);
    return fseeko(file, offset, whence) == 0 ? ftello(file) : -1;
}

}  // namespace

long DecodeWithMpg123(const std::string& path)
{
    int error = MPG123_OK;
    mpg123_handle* handle = mpg123_new(nullptr, &error);
    if (handle == nullptr)
        return -1;
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_GAPLESS | MPG123_QUIET | MPG123_FORCE_FLOAT, 0.0);
    // The file through a buffer as large as the layer's: libmpg123's own
    // reader makes a system call for every frame header and body.
    std::FILE* file = std::fopen(path.c_str(), "rb");
    std::vector<char> buffer(kReadBuffer);
    long frames = -1;
    if (file != nullptr && std::setvbuf(file, buffer.data(), _IOFBF, buffer.size()) == 0 &&
        mpg123_replace_reader_handle(handle, ReadFile, SeekFile, nullptr) == MPG123_OK &&
        mpg123_open_handle(handle, file) == MPG123_OK) {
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
    if (file != nullptr)
        std::fclose(file);
    mpg123_delete(handle);
    return frames;
}

long DecodeWithLibFlac(const std::string& path)
{
    FLAC__StreamDecoder* decoder = FLAC__stream_decoder_new();
    if (decoder == nullptr)
        return -1;
    // Read in pieces as large as the layer reads its files, with the same
    // checks: no MD5 of the decoded audio.
    FLAC__stream_decoder_set_md5_checking(decoder, false);
    FlacSink sink;
    long frames = -1;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    // Given a buffer: without one, the C library picks its own size.
    std::vector<char> buffer(kReadBuffer);
    if (file != nullptr && std::setvbuf(file, buffer.data(), _IOFBF, buffer.size()) == 0 &&
        FLAC__stream_decoder_init_FILE(decoder, file, OnFlacFrame, nullptr, OnFlacError, &sink) ==
            FLAC__STREAM_DECODER_INIT_STATUS_OK) {
        file = nullptr;  // libFLAC closes it
        if (FLAC__stream_decoder_process_until_end_of_stream(decoder))
            frames = sink.frames;
    }
    if (file != nullptr)
        std::fclose(file);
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
