#pragma once

// The decoder table an add-on hands to the decoding library, for a decoder
// class with `static int open(const SonviaBassIO&, std::unique_ptr<D>*,
// SonviaBassFormat*)`, `read` and `seek`. No exception crosses the C table.
#include "BassAddon.h"

#include <memory>
#include <new>

namespace sonvia {

template <typename Decoder>
struct AddonDecoderTable {
    static int Open(const SonviaBassIO* io, void** decoder, SonviaBassFormat* format)
    {
        try {
            std::unique_ptr<Decoder> opened;
            const int status = Decoder::open(*io, &opened, format);
            if (status == BASS_OK)
                *decoder = opened.release();
            return status;
        } catch (const std::bad_alloc&) {
            return BASS_ERROR_MEM;
        } catch (...) {
            return BASS_ERROR_UNKNOWN;
        }
    }

    static int64_t Read(void* decoder, float* out, int64_t frames)
    {
        try {
            return static_cast<Decoder*>(decoder)->read(out, frames);
        } catch (...) {
            return -1;
        }
    }

    static int Seek(void* decoder, int64_t frame)
    {
        try {
            return static_cast<Decoder*>(decoder)->seek(frame);
        } catch (...) {
            return BASS_ERROR_UNKNOWN;
        }
    }

    static void Close(void* decoder) { delete static_cast<Decoder*>(decoder); }

    static const SonviaBassAddon* Get(const char* name)
    {
        static const SonviaBassAddon table = {
            SONVIA_BASS_ADDON_MAGIC, SONVIA_BASS_ADDON_VERSION, name, &Open, &Read, &Seek, &Close,
        };
        return &table;
    }
};

}  // namespace sonvia
