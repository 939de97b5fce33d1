#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace sonvia::bass::test {

// Encodes 16-bit PCM into a file with FFmpeg's encoders and muxers, to make
// MP3, MP2, AAC and ALAC fixtures at test time. Returns an error text, empty
// on success.
std::string encodeWithFfmpeg(const std::string& path, const char* muxer, const char* encoder,
                             const std::vector<int16_t>& interleaved, int sampleRate, int channels, int64_t bitRate,
                             const std::map<std::string, std::string>& options = {});

} // namespace sonvia::bass::test
