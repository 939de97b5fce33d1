#pragma once

#include "FfmpegLibrary.h"

#include <cstdint>
#include <memory>
#include <vector>

#include "AvioBridge.h"
#include "BassAddon.h"
#include "Mp4TrackTiming.h"

namespace sonvia::bassaac {

// AAC and Apple Lossless in MP4, and ADTS AAC, through FFmpeg. Samples are
// what FFmpeg's decoder gives, converted to interleaved float at the first
// frame's rate and channel layout. In MP4 they are the source's: FFmpeg drops
// the encoder's priming, and the encoder's padding after the last frame is
// cut where the file's edit list, media duration or "iTunSMPB" comment says
// the source ends.
//
// Seeks are exact: decoding restarts two packets before the target, so the
// codec's overlap is rebuilt, and every decoded frame is placed by its
// timestamp (MP4) or its packet number (ADTS, where we number packets).
class FfmpegDecoder {
public:
    // BASS_OK with *decoder set, BASS_ERROR_FILEFORM for data that is none of
    // the formats, BASS_ERROR_CODEC for an MP4 without AAC or ALAC audio.
    static int open(const SonviaBassIO& io, std::unique_ptr<FfmpegDecoder>* decoder, SonviaBassFormat* format);
    ~FfmpegDecoder();

    FfmpegDecoder(const FfmpegDecoder&) = delete;
    FfmpegDecoder& operator=(const FfmpegDecoder&) = delete;

    int64_t read(float* out, int64_t frames);
    int seek(int64_t frame);

private:
    enum class Container { None, Mp4, Adts };

    explicit FfmpegDecoder(const SonviaBassIO& io) : mAvio(io) {}

    static Container detect(const SonviaBassIO& io);
    int openContainer(Container container);
    int openCodec();
    int scanAdtsPackets();
    int findMp4Length();
    // Where the source ends, from what the file says; at most mLength.
    int64_t findMp4SourceEnd() const;
    int64_t itunesSourceFrames() const;
    int positionAt(int64_t frame);
    bool readPacket();
    // The next decoded frame into mConverted; false at the end or on a failure.
    bool decodeFrame();
    bool convert(const AVFrame* frame);
    int64_t frameIndexOf(const AVFrame* frame) const;

    AvioBridge mAvio;
    Container mContainer = Container::None;
    AVFormatContext* mFormatContext = nullptr;
    AVCodecContext* mCodec = nullptr;
    SwrContext* mResampler = nullptr;
    AVPacket* mPacket = nullptr;
    AVFrame* mFrame = nullptr;
    AVStream* mStream = nullptr;

    uint32_t mSampleRate = 0;
    uint32_t mChannels = 0;
    AVChannelLayout mLayout{};
    int mResamplerFormat = -1; // what the resampler converts from
    int mResamplerRate = 0;
    AVChannelLayout mResamplerLayout{};

    int64_t mBasePts = 0;                // MP4: timestamp in frames of the first output frame
    std::vector<int64_t> mPacketOffsets; // ADTS: byte offset of every packet
    int64_t mPacketFrames = 0;           // ADTS: frames per packet
    int64_t mNextPacket = 0;             // ADTS: number of the next packet read
    int64_t mLength = -1;
    std::vector<Mp4TrackTiming> mTracks; // MP4: the time lines of the file's tracks
    int64_t mSourceEnd = -1;             // MP4: frames from here on are padding, -1 when none is known

    bool mDraining = false;
    bool mEnded = false;
    bool mFailed = false;
    std::vector<float> mConverted; // the last decoded frame, interleaved
    int64_t mConvertedFrames = 0;
    int64_t mConvertedOffset = 0;
    int64_t mConvertedStart = 0; // output frame index of mConverted's first frame
};

} // namespace sonvia::bassaac
