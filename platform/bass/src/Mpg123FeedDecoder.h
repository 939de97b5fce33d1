#pragma once

#include <mpg123.h>

#include <vector>

#include "Decoder.h"
#include "MpegFrameMap.h"
#include "NetworkByteSource.h"

namespace sonvia::bass {

// MPEG audio of a URL stream through libmpg123 in feed mode: it is handed
// the bytes that have arrived and says when it needs more, so a read never
// waits for the network. Gapless like the file decoder; a leading ID3v2 tag
// is skipped by libmpg123 (the download callback has it whole).
class Mpg123FeedDecoder final : public Decoder {
public:
    // Waits for the bytes up to the first audio frame.
    static OpenResult open(NetworkByteSource& source);
    ~Mpg123FeedDecoder() override;

    Mpg123FeedDecoder(const Mpg123FeedDecoder&) = delete;
    Mpg123FeedDecoder& operator=(const Mpg123FeedDecoder&) = delete;

    const SonviaBassFormat& format() const override { return mFormat; }
    int64_t read(float* out, int64_t frames) override;
    int seek(int64_t frame) override;
    // Only within a stream that is kept whole, and only where the frames have arrived.
    bool canSeekTo(int64_t frame) override;

private:
    static constexpr int64_t kFeedBytes = 16 * 1024;
    // Encoder delay (at most 4095) and decoder delay come before the first
    // decoded frame; seeking needs the frames that far on.
    static constexpr int64_t kStartAllowance = 4096 + 529;

    Mpg123FeedDecoder(NetworkByteSource& source, int64_t audioStart);
    // Hands libmpg123 what has arrived; false when nothing new is there.
    bool feed();

    NetworkByteSource& mSource;
    MpegFrameMap mFrames;
    mpg123_handle* mHandle = nullptr;
    SonviaBassFormat mFormat{};
    std::vector<unsigned char> mChunk;
};

} // namespace sonvia::bass
