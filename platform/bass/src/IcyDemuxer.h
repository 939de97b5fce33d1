#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace sonvia::bass {

// Takes the metadata blocks out of an ICY stream: after every `interval`
// audio bytes comes a length byte n, then n * 16 bytes of text padded with
// zeros. Blocks may be split anywhere between network pieces.
class IcyDemuxer {
public:
    using AudioSink = std::function<void(const unsigned char* data, size_t size)>;
    using MetadataSink = std::function<void(const std::string& text)>;

    // interval 0: the stream carries no metadata.
    explicit IcyDemuxer(size_t interval) : mInterval(interval), mAudioLeft(interval) {}

    // Audio runs go to audio; each complete, non-empty text to metadata.
    void push(const unsigned char* data, size_t size, const AudioSink& audio, const MetadataSink& metadata);

private:
    enum class Part { Audio, Length, Text };

    const size_t mInterval;
    Part mPart = Part::Audio;
    size_t mAudioLeft;
    size_t mTextLeft = 0;
    std::string mText;
};

} // namespace sonvia::bass
