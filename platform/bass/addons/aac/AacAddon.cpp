// The AAC add-on's entry point: its decoder table for the decoding library.
#include "FfmpegDecoder.h"

extern "C" {
#include <libavutil/log.h>
}

#include "AddonDecoderTable.h"

extern "C" __attribute__((visibility("default"))) const SonviaBassAddon* SonviaBassAddonEntry(void)
{
    // Damaged files are expected input; FFmpeg's complaints about them are not output.
    av_log_set_level(AV_LOG_QUIET);
    return sonvia::AddonDecoderTable<sonvia::bassaac::FfmpegDecoder>::Get("aac");
}
