/*
 * Produces the benchmark's input files from a computed signal and reads audio files back as
 * interleaved floats. MakeMedia derives a file name from the spec and reuses a file already there;
 * otherwise it renders the signal and passes it to libsndfile or, for MP3, to the separate
 * encoder. Errors surface as runtime_error with the path in the text.
 */
#include "BenchMedia.h"

#include "Mp3Encoder.h"

#include <sndfile.h>

#include <cmath>
#include <stdexcept>
#include <sys/stat.h>

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr long kMp3BitRate = 192000;

bool Exists(const std::string& path)
{
    struct stat info {};
    // An empty file counts as absent, so MakeMedia writes it anew.
    return stat(path.c_str(), &info) == 0 && info.st_size > 0;
}

void WriteWithSndfile(const std::string& path, int format, const std::vector<float>& samples, int channels,
                      int rate)
{
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = rate;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr)
        throw std::runtime_error("cannot write " + path + ": " + sf_strerror(nullptr));
    const sf_count_t frames = static_cast<sf_count_t>(samples.size() / static_cast<std::size_t>(channels));
    const sf_count_t written = sf_writef_float(file, samples.data(), frames);
    // Closed before the count is checked, so the throw below does not leave the file open.
    sf_close(file);
    if (written != frames)
        throw std::runtime_error("short write to " + path);
}

}  // namespace

const char* FormatName(MediaFormat format)
{
    switch (format) {
    case MediaFormat::Wav: return "wav";
    case MediaFormat::Flac: return "flac";
    case MediaFormat::Mp3: return "mp3";
    }
    return "?";
}

std::vector<float> MediaSignal(int channels, int rate, long frames)
{
    std::vector<float> samples(static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels));
    // The fixed start value makes the noise, and so the whole signal, repeatable for the same
    // arguments.
    unsigned noise = 12345u;
    for (long i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        for (int c = 0; c < channels; ++c) {
            // Channels differ in pitch so they can be told apart: the first mixes 110 and 1250 Hz,
            // the second 220 and 1560 Hz.
            const double low = 110.0 * (c + 1);
            const double high = 1250.0 + 310.0 * c;
            // Swings between 0.5 and 1, at 0.5 Hz on the first channel and 0.6 Hz on the second.
            const double tremolo = 0.75 + 0.25 * std::sin(kTwoPi * (0.5 + 0.1 * c) * t);
            // Relies on unsigned arithmetic wrapping around. It advances once per sample, not per
            // frame, so channels get different noise.
            noise = noise * 1664525u + 1013904223u;
            // The upper 24 bits divided by 2^24 give 0 up to just under 1, which becomes -0.01 to
            // 0.01. With tone peaks of 0.25 and 0.1 the sum stays within about 0.36, clear of
            // clipping.
            const double hiss = (static_cast<double>(noise >> 8) / 16777216.0 - 0.5) * 0.02;
            const double value = tremolo * (0.25 * std::sin(kTwoPi * low * t) + 0.1 * std::sin(kTwoPi * high * t)) + hiss;
            samples[static_cast<std::size_t>(i) * channels + c] = static_cast<float>(value);
        }
    }
    return samples;
}

std::string MakeMedia(const std::string& folder, const MediaSpec& spec)
{
    // Half a second of stereo FLAC at 44100 becomes input-2ch-44100-500ms.flac. Whatever changes
    // the content must show in this name, or an existing file would be reused for a different
    // signal.
    const std::string path = folder + "/input-" + std::to_string(spec.channels) + "ch-" + std::to_string(spec.rate) +
                             "-" + std::to_string(static_cast<long>(spec.seconds * 1000)) + "ms." +
                             FormatName(spec.format);
    if (Exists(path))
        return path;
    const long frames = static_cast<long>(spec.seconds * spec.rate);
    const std::vector<float> samples = MediaSignal(spec.channels, spec.rate, frames);
    switch (spec.format) {
    case MediaFormat::Wav:
        WriteWithSndfile(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, samples, spec.channels, spec.rate);
        break;
    case MediaFormat::Flac:
        WriteWithSndfile(path, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, samples, spec.channels, spec.rate);
        break;
    case MediaFormat::Mp3:
        // EncodeMp3 answers with an error text; an empty one means success.
        if (const std::string error = EncodeMp3(path, samples, spec.channels, spec.rate, kMp3BitRate); !error.empty())
            throw std::runtime_error("cannot encode " + path + ": " + error);
        break;
    }
    return path;
}

DecodedAudio ReadMedia(const std::string& path)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr)
        throw std::runtime_error("cannot read " + path + ": " + sf_strerror(nullptr));
    DecodedAudio audio;
    audio.channels = info.channels;
    audio.rate = info.samplerate;
    audio.interleaved.resize(static_cast<std::size_t>(info.frames) * static_cast<std::size_t>(info.channels));
    const sf_count_t read = sf_readf_float(file, audio.interleaved.data(), info.frames);
    sf_close(file);
    // Trims the buffer, first sized from the header, to what was decoded. If the header says 1000
    // stereo frames and 990 are read, 1980 of the 2000 values remain.
    audio.interleaved.resize(static_cast<std::size_t>(read) * static_cast<std::size_t>(info.channels));
    return audio;
}
