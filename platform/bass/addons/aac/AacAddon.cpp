// The AAC add-on's entry point: its decoder table for the decoding library.
#include "FfmpegDecoder.h"

extern "C" {
#include <libavutil/log.h>
}

#include <new>

#include "BassAddon.h"

using sonvia::bassaac::FfmpegDecoder;

namespace {

int openDecoder(const SonviaBassIO* io, void** decoder, SonviaBassFormat* format)
{
    try {
        std::unique_ptr<FfmpegDecoder> ffmpeg;
        const int status = FfmpegDecoder::open(*io, &ffmpeg, format);
        if (status == BASS_OK)
            *decoder = ffmpeg.release();
        return status;
    } catch (const std::bad_alloc&) {
        return BASS_ERROR_MEM;
    } catch (...) {
        return BASS_ERROR_UNKNOWN;
    }
}

int64_t readDecoder(void* decoder, float* out, int64_t frames)
{
    try {
        return static_cast<FfmpegDecoder*>(decoder)->read(out, frames);
    } catch (...) {
        return -1;
    }
}

int seekDecoder(void* decoder, int64_t frame)
{
    try {
        return static_cast<FfmpegDecoder*>(decoder)->seek(frame);
    } catch (...) {
        return BASS_ERROR_UNKNOWN;
    }
}

void closeDecoder(void* decoder)
{
    delete static_cast<FfmpegDecoder*>(decoder);
}

} // namespace

extern "C" __attribute__((visibility("default"))) const SonviaBassAddon* SonviaBassAddonEntry(void)
{
    // Damaged files are expected input; FFmpeg's complaints about them are not output.
    av_log_set_level(AV_LOG_QUIET);
    static const SonviaBassAddon table = {
        SONVIA_BASS_ADDON_MAGIC, SONVIA_BASS_ADDON_VERSION, "aac", openDecoder, readDecoder, seekDecoder, closeDecoder,
    };
    return &table;
}
