// The FLAC add-on's entry point: its decoder table for the decoding library.
#include "FlacDecoder.h"

#include "AddonDecoderTable.h"

extern "C" __attribute__((visibility("default"))) const SonviaBassAddon* SonviaBassAddonEntry(void)
{
    return sonvia::AddonDecoderTable<sonvia::bassflac::FlacDecoder>::Get("flac");
}
