#pragma once

#include <string>
#include <vector>

// Encodes interleaved float samples (-1..1) to an MP3 file with FFmpeg's
// libavcodec and libavformat. Returns an error text, empty on success.
std::string EncodeMp3(const std::string& path, const std::vector<float>& interleaved, int channels, int sampleRate,
                      long bitRate);
