// The AAC add-on's entry point: its decoder table for the decoding library.
// FFmpeg is loaded by the first AAC or MP4 file, not here.
#include "FfmpegDecoder.h"

#include "AddonDecoderTable.h"

extern "C" __attribute__((visibility("default"))) const SonviaBassAddon* SonviaBassAddonEntry(void)
{
    return sonvia::AddonDecoderTable<sonvia::bassaac::FfmpegDecoder>::Get("aac");
}
