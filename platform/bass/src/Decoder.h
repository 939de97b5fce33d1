#pragma once

#include <cstdint>
#include <memory>

#include "BassAddon.h"

namespace sonvia::bass {

// One decoder of one format behind a stream: interleaved float frames at the
// source's own rate and channel count, with exact seeking.
class Decoder {
public:
    virtual ~Decoder() = default;

    virtual const SonviaBassFormat& format() const = 0;
    // The count written (at most frames), 0 at the end, negative on a failure.
    virtual int64_t read(float* out, int64_t frames) = 0;
    // The next read starts exactly at frame; BASS_OK or an error code.
    virtual int seek(int64_t frame) = 0;
};

// What opening a decoder on some bytes gave: a decoder, or the reason there is
// none (BASS_ERROR_FILEFORM when the bytes are not of the decoder's formats).
struct OpenResult {
    std::unique_ptr<Decoder> decoder;
    int error = BASS_ERROR_FILEFORM;
};

} // namespace sonvia::bass
