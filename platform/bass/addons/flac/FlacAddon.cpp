// The FLAC add-on's entry point: its decoder table for the decoding library.
#include "FlacDecoder.h"

#include <new>

#include "BassAddon.h"

using sonvia::bassflac::FlacDecoder;

namespace {

int openDecoder(const SonviaBassIO* io, void** decoder, SonviaBassFormat* format)
{
    try {
        std::unique_ptr<FlacDecoder> flac;
        const int status = FlacDecoder::open(*io, &flac, format);
        if (status == BASS_OK)
            *decoder = flac.release();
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
        return static_cast<FlacDecoder*>(decoder)->read(out, frames);
    } catch (...) {
        return -1;
    }
}

int seekDecoder(void* decoder, int64_t frame)
{
    try {
        return static_cast<FlacDecoder*>(decoder)->seek(frame);
    } catch (...) {
        return BASS_ERROR_UNKNOWN;
    }
}

void closeDecoder(void* decoder)
{
    delete static_cast<FlacDecoder*>(decoder);
}

} // namespace

extern "C" __attribute__((visibility("default"))) const SonviaBassAddon* SonviaBassAddonEntry(void)
{
    static const SonviaBassAddon table = {
        SONVIA_BASS_ADDON_MAGIC, SONVIA_BASS_ADDON_VERSION, "flac", openDecoder, readDecoder, seekDecoder, closeDecoder,
    };
    return &table;
}
