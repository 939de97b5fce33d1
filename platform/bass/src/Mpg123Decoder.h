#pragma once

#include <mpg123.h>

#include "ByteSource.h"
#include "Decoder.h"

namespace sonvia::bass {

// MPEG audio layers 1 to 3 through libmpg123: gapless (encoder delay and
// padding trimmed), exact length from a scan of the whole file, seeks to the
// exact frame.
class Mpg123Decoder final : public Decoder {
public:
    static OpenResult open(ByteSource& source);
    ~Mpg123Decoder() override;

    Mpg123Decoder(const Mpg123Decoder&) = delete;
    Mpg123Decoder& operator=(const Mpg123Decoder&) = delete;

    const SonviaBassFormat& format() const override { return mFormat; }
    int64_t read(float* out, int64_t frames) override;
    int seek(int64_t frame) override;

private:
    Mpg123Decoder() = default;

    mpg123_handle* mHandle = nullptr;
    bool mOpened = false;
    SonviaBassFormat mFormat{};
};

} // namespace sonvia::bass
