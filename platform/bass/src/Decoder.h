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

    // What read answers when the bytes for more frames have not arrived yet
    // (network streams only); a later read goes on where this one stopped.
    static constexpr int64_t kWaiting = -2;

    virtual const SonviaBassFormat& format() const = 0;
    // The count written (at most frames), 0 at the end, kWaiting, or another
    // negative value on a failure.
    virtual int64_t read(float* out, int64_t frames) = 0;
    // The next read starts exactly at frame; BASS_OK or an error code.
    virtual int seek(int64_t frame) = 0;
    // Whether seek(frame) can be served now; asked before anything is changed,
    // so that a refused position leaves the stream where it was.
    virtual bool canSeekTo(int64_t /*frame*/) { return true; }
};

// What opening a decoder on some bytes gave: a decoder, or the reason there is
// none (BASS_ERROR_FILEFORM when the bytes are not of the decoder's formats).
struct OpenResult {
    std::unique_ptr<Decoder> decoder;
    int error = BASS_ERROR_FILEFORM;
};

} // namespace sonvia::bass
