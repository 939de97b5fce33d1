#pragma once

#include <string>
#include <vector>

enum class MediaFormat { Wav, Flac, Mp3 };

struct MediaSpec {
    MediaFormat format = MediaFormat::Wav;
    int channels = 2;
    int rate = 44100;
    double seconds = 10.0;
};

const char* FormatName(MediaFormat format);

// The benchmark's input signal: per channel two partials, a slow tremolo and
// a little noise, different on every channel, interleaved.
std::vector<float> MediaSignal(int channels, int rate, long frames);

// Writes the input described by spec into folder (once; a second call returns
// the same file) and returns its path. WAV (16-bit) and FLAC with libsndfile,
// MP3 with FFmpeg. Throws std::runtime_error when it cannot.
std::string MakeMedia(const std::string& folder, const MediaSpec& spec);

// Every channel of an audio file, read with libsndfile: channel c of frame i
// is at [i * channels + c]. Throws std::runtime_error when it cannot.
struct DecodedAudio {
    int channels = 0;
    int rate = 0;
    std::vector<float> interleaved;
    long Frames() const { return channels > 0 ? static_cast<long>(interleaved.size()) / channels : 0; }
};
DecodedAudio ReadMedia(const std::string& path);
