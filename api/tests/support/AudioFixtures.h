#pragma once

// Audio files written for a test with libsndfile.
#include <functional>
#include <string>
#include <vector>

enum class AudioFormat { Wav, Flac, Mp3 };

// Writes `frames` frames; sample(frame, channel) gives each value. Returns
// false when the file could not be written.
bool WriteAudioFile(const std::string& path, AudioFormat format, int channels, int rate, long frames,
                    const std::function<float(long frame, int channel)>& sample);

// A sine tone of the given length on every channel.
bool WriteTone(const std::string& path, AudioFormat format, int channels, int rate, double seconds);

struct StereoSamples {
    int rate = 0;
    std::vector<float> left;
    std::vector<float> right;
};

// Reads a two-channel file (empty on failure).
StereoSamples ReadStereo(const std::string& path);
