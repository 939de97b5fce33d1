#pragma once

#include <sndfile.h>

#include <vector>

#include "ByteSource.h"
#include "Decoder.h"

namespace sonvia::bass {

// WAV, AIFF and Ogg Vorbis through libsndfile. Other formats that libsndfile
// reads are refused, so that they stay unknown as they are to the player.
class SndfileDecoder final : public Decoder {
public:
    // Only data that starts like one of the three containers is offered to libsndfile.
    static bool mayBeSndfileFormat(ByteSource& source);
    static OpenResult open(ByteSource& source);
    ~SndfileDecoder() override;

    SndfileDecoder(const SndfileDecoder&) = delete;
    SndfileDecoder& operator=(const SndfileDecoder&) = delete;

    const SonviaBassFormat& format() const override { return mFormat; }
    int64_t read(float* out, int64_t frames) override;
    int seek(int64_t frame) override;

private:
    // Two of the longest Vorbis blocks, and some.
    static constexpr int64_t kVorbisPrerollFrames = 16384;
    static constexpr int64_t kScratchFrames = 4096;

    SndfileDecoder();

    SF_VIRTUAL_IO mIo{};
    SNDFILE* mFile = nullptr;
    SonviaBassFormat mFormat{};
    std::vector<float> mScratch; // Ogg Vorbis: decoded and dropped on the way to a seek target
};

} // namespace sonvia::bass
