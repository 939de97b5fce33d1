#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bass.h"

namespace sonvia::bass::test {

// One fixture file with what decoding it must give.
struct Fixture {
    std::string name;
    std::string path;
    int sampleRate = 0;
    int channels = 0;
    DWORD ctype = 0;
    DWORD originalBits = 0;
    bool needsFlacAddon = false;
    bool needsAacAddon = false;
    // Lossless fixtures: the exact samples; otherwise empty.
    std::vector<float> expected;
    // Frames of the PCM the fixture was made from.
    int64_t sourceFrames = 0;
};

// Every fixture, written once per process into a private folder that is
// removed at exit: WAV (16-bit, 24-bit, float), AIFF, FLAC (16, 24, without
// a length in its header, in Ogg), Ogg Vorbis, MP3, MP2, AAC in MP4, ADTS AAC
// and ALAC.
const std::vector<Fixture>& fixtures();
// Their names, known without making the files (for test registration).
std::vector<std::string> fixtureNames();
const Fixture& fixture(const std::string& name);
// A path in the private folder, for files a test makes itself.
std::string scratchPath(const std::string& name);

std::vector<unsigned char> readBytes(const std::string& path);
void writeBytes(const std::string& path, const std::vector<unsigned char>& bytes);

// Deterministic stereo or mono test signals.
std::vector<int16_t> makeSignal16(int64_t frames, int channels, uint32_t seed);
std::vector<int32_t> makeSignal24(int64_t frames, int channels, uint32_t seed);

// Paths of the built add-ons and of two libraries that are not add-ons.
std::string flacAddonPath();
std::string aacAddonPath();
std::string notAnAddonPath();
std::string wrongVersionAddonPath();

// Loads both add-ons (already loaded is fine); false when one fails.
bool loadAddons();

// The whole rest of a stream in chunks of chunkBytes (whole frames).
std::vector<float> decodeRest(HSTREAM stream, DWORD chunkBytes = 65536);

} // namespace sonvia::bass::test
