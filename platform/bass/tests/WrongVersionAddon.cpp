// An add-on built for another version of the add-on interface.
#include "BassAddon.h"

extern "C" __attribute__((visibility("default"))) const SonviaBassAddon* SonviaBassAddonEntry(void)
{
    static const SonviaBassAddon table = {
        SONVIA_BASS_ADDON_MAGIC, SONVIA_BASS_ADDON_VERSION + 1, "future", nullptr, nullptr, nullptr, nullptr,
    };
    return &table;
}
