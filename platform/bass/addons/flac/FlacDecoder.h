#pragma once

#include <FLAC/stream_decoder.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "BassAddon.h"

namespace sonvia::bassflac {

// FLAC, native or in Ogg, through libFLAC, read from the library's byte source.
class FlacDecoder {
public:
    // BASS_OK with *decoder set, BASS_ERROR_FILEFORM for data that is not FLAC,
    // or another BASS error code.
    static int open(const SonviaBassIO& io, std::unique_ptr<FlacDecoder>* decoder, SonviaBassFormat* format);
    ~FlacDecoder();

    FlacDecoder(const FlacDecoder&) = delete;
    FlacDecoder& operator=(const FlacDecoder&) = delete;

    int64_t read(float* out, int64_t frames);
    int seek(int64_t frame);

private:
    enum class Container { Native, Ogg };

    explicit FlacDecoder(const SonviaBassIO& io) : mIo(io) {}

    static Container detect(const SonviaBassIO& io, bool* isFlac);
    int64_t countFrames();

    static FLAC__StreamDecoderReadStatus onRead(const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes,
                                                void* client);
    static FLAC__StreamDecoderSeekStatus onSeek(const FLAC__StreamDecoder*, FLAC__uint64 offset, void* client);
    static FLAC__StreamDecoderTellStatus onTell(const FLAC__StreamDecoder*, FLAC__uint64* offset, void* client);
    static FLAC__StreamDecoderLengthStatus onLength(const FLAC__StreamDecoder*, FLAC__uint64* length, void* client);
    static FLAC__bool onEof(const FLAC__StreamDecoder*, void* client);
    static FLAC__StreamDecoderWriteStatus onWrite(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                  const FLAC__int32* const buffer[], void* client);
    static void onMetadata(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* client);
    static void onError(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

    SonviaBassIO mIo;
    FLAC__StreamDecoder* mDecoder = nullptr;
    bool mHaveStreamInfo = false;
    uint32_t mSampleRate = 0;
    uint32_t mChannels = 0;
    uint32_t mBits = 0;
    uint64_t mTotalFrames = 0; // 0: not in the header
    bool mCountOnly = false;   // counting the frames of a file whose header lacks them
    int64_t mCounted = 0;

    std::vector<float> mBlock; // the last decoded block, interleaved
    int64_t mBlockFrames = 0;
    int64_t mBlockOffset = 0;
    bool mAtEnd = false; // positioned at the very end by a seek
};

} // namespace sonvia::bassflac
