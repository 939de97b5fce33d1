/*
 * Writes test audio through libsndfile and reads stereo files back as separate channels. WriteTone
 * supplies a sine to WriteAudioFile, which asks a callback for each sample and writes block by
 * block. Failures show as false or as empty samples, so callers must check the result.
 */
#include "AudioFixtures.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <sndfile.h>

namespace {

// unique_ptr skips the deleter for a null pointer, so a failed sf_open needs no special care, and
// early returns still close the file.
struct CloseFile {
    void operator()(SNDFILE* file) const { sf_close(file); }
};
using SoundFile = std::unique_ptr<SNDFILE, CloseFile>;

int FormatCode(AudioFormat format)
{
    switch (format) {
    case AudioFormat::Flac: return SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    case AudioFormat::Mp3: return SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    case AudioFormat::Wav: break;
    }
    return SF_FORMAT_WAV | SF_FORMAT_PCM_16;
}

}  // namespace

bool WriteAudioFile(const std::string& path, AudioFormat format, int channels, int rate, long frames,
                    const std::function<float(long frame, int channel)>& sample)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = FormatCode(format);
    SoundFile file(sf_open(path.c_str(), SFM_WRITE, &info));
    if (!file)
        return false;
    constexpr long kChunk = 4096;
    std::vector<float> buffer(static_cast<size_t>(kChunk * channels));
    for (long start = 0; start < frames; start += kChunk) {
        // The last block may be shorter. Ten seconds at 44100 make 441000 frames: 107 blocks of
        // 4096, then one of 2728.
        const long count = std::min(kChunk, frames - start);
        for (long n = 0; n < count; ++n) {
            for (int c = 0; c < channels; ++c)
                buffer[static_cast<size_t>(n * channels + c)] = sample(start + n, c);
        }
        if (sf_writef_float(file.get(), buffer.data(), count) != count)
            return false;
    }
    return true;
}

bool WriteTone(const std::string& path, AudioFormat format, int channels, int rate, double seconds)
{
    // Phase advance per frame for 440 Hz, about 0.0627 radians at 44100, or roughly 100 frames per
    // cycle.
    const double step = 2.0 * M_PI * 440.0 / rate;
    return WriteAudioFile(path, format, channels, rate, static_cast<long>(seconds * rate),
                          [&](long frame, int) { return static_cast<float>(0.25 * std::sin(step * frame)); });
}

StereoSamples ReadStereo(const std::string& path)
{
    SF_INFO info{};
    SoundFile file(sf_open(path.c_str(), SFM_READ, &info));
    StereoSamples samples;
    if (!file || info.channels != 2)
        return samples;
    std::vector<float> frames(static_cast<size_t>(info.frames * 2));
    const sf_count_t read = sf_readf_float(file.get(), frames.data(), info.frames);
    samples.rate = info.samplerate;
    // Bounded by the frames actually read, not the header's count, so a short read adds no silent
    // tail.
    for (sf_count_t n = 0; n < read; ++n) {
        samples.left.push_back(frames[static_cast<size_t>(2 * n)]);
        samples.right.push_back(frames[static_cast<size_t>(2 * n + 1)]);
    }
    return samples;
}
