#pragma once

#include <memory>

#include "Decoder.h"
#include "NetworkByteSource.h"

namespace sonvia::bass {

// A decoder that pulls its bytes (libsndfile, an add-on) on a URL stream: it
// is only asked for frames when the bytes for them have most likely arrived,
// so that a read seldom waits for the network; otherwise the read answers
// kWaiting. Such decoders may read anywhere to seek, so seeking waits for
// the whole download.
class GatedDecoder final : public Decoder {
public:
    GatedDecoder(std::unique_ptr<Decoder> decoder, NetworkByteSource& source)
        : mDecoder(std::move(decoder)), mSource(source)
    {
    }

    const SonviaBassFormat& format() const override { return mDecoder->format(); }
    int64_t read(float* out, int64_t frames) override;
    int seek(int64_t frame) override { return mDecoder->seek(frame); }
    bool canSeekTo(int64_t frame) override;

private:
    // Room for the decoder's own read-ahead and container overhead.
    static constexpr int64_t kSlackBytes = 64 * 1024;

    std::unique_ptr<Decoder> mDecoder;
    NetworkByteSource& mSource;
};

} // namespace sonvia::bass
