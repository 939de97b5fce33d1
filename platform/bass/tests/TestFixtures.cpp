/*
 * Makes the audio files the decoder tests run on, together with the samples that decoding the
 * lossless ones must give. The first call of fixtures() generates the signals, encodes them in
 * every format and keeps the list in a static; later calls share it, so a test must not change the
 * files. All of them lie in one scratch folder, which is created on first use and deleted when its
 * static owner is destroyed at exit. The remaining functions read and write raw bytes, load the
 * add-ons and decode a stream to its end.
 */
#include "TestFixtures.h"

#include <FLAC/stream_encoder.h>
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <fstream>
#include <stdexcept>

#include "FfmpegEncoder.h"
#include "ReferenceDecoders.h"

namespace sonvia::bass::test {

namespace {

constexpr int64_t kFrames = 70001;   // 1.6 s at 44.1 kHz, not a whole number of any codec's frames
constexpr int64_t kFrames24 = 30011; // mono 48 kHz, 24-bit

// Owns the folder: the destructor deletes it with everything inside, so a copy of this object
// would delete it under the original.
class ScratchFolder {
public:
    ScratchFolder()
    {
        const char* base = std::getenv("TMPDIR");
        // An empty TMPDIR counts as unset. mkdtemp replaces the six X in place, so the path is
        // only known, and stored, after the call.
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/sonvia-bass-XXXXXX";
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a scratch folder");
        mPath = pattern;
    }
    ~ScratchFolder()
    {
        // The overload with an error code reports a failure here instead of throwing out of a
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(mPath, ignored);
    }
    const std::string& path() const { return mPath; }

private:
    std::string mPath;
};

ScratchFolder& scratch()
{
    static ScratchFolder folder;
    return folder;
}

// The divisor is a power of two, so the result is exact in a float and tests can compare for
// equality: 16384 becomes 0.5 and -32768 becomes -1.0.
std::vector<float> scaled(const std::vector<int16_t>& samples)
{
    std::vector<float> out(samples.size());
    for (size_t i = 0; i < samples.size(); ++i)
        out[i] = samples[i] / 32768.0f;
    return out;
}

// The caller passes one of the three sample pointers and null for the others. Vector sizes count
// samples over all channels, while the sf_writef calls take frames, hence the division by
// channels.
void writeSndfile(const std::string& path, int format, int rate, int channels, const std::vector<int16_t>* pcm16,
                  const std::vector<int32_t>* pcm32, const std::vector<float>* pcmFloat)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
        throw std::runtime_error("sndfile cannot write " + path + ": " + sf_strerror(nullptr));
    if (pcm16)
        sf_writef_short(file, pcm16->data(), static_cast<sf_count_t>(pcm16->size() / channels));
    if (pcm32)
        sf_writef_int(file, pcm32->data(), static_cast<sf_count_t>(pcm32->size() / channels));
    if (pcmFloat)
        sf_writef_float(file, pcmFloat->data(), static_cast<sf_count_t>(pcmFloat->size() / channels));
    sf_close(file);
}

// Searches the list it is given because makeFixtures() needs it while still running: fixture()
// would go through fixtures() and re-enter the initialization of its static.
std::string fixtureFolderPath(const std::vector<Fixture>& list, const std::string& name)
{
    for (const Fixture& f : list) {
        if (f.name == name)
            return f.path;
    }
    throw std::runtime_error("no fixture " + name);
}

// Ogg FLAC, which libsndfile does not write.
void writeOggFlac(const std::string& path, const std::vector<int16_t>& pcm, int rate, int channels)
{
    // The settings must come before the init call, since the encoder refuses changes once it is
    // initialized.
    FLAC__StreamEncoder* encoder = FLAC__stream_encoder_new();
    FLAC__stream_encoder_set_channels(encoder, static_cast<unsigned>(channels));
    FLAC__stream_encoder_set_bits_per_sample(encoder, 16);
    FLAC__stream_encoder_set_sample_rate(encoder, static_cast<unsigned>(rate));
    FLAC__stream_encoder_set_ogg_serial_number(encoder, 4711);
    if (FLAC__stream_encoder_init_ogg_file(encoder, path.c_str(), nullptr, nullptr) !=
        FLAC__STREAM_ENCODER_INIT_STATUS_OK)
        throw std::runtime_error("cannot write Ogg FLAC " + path);
    // The encoder takes 32-bit integers holding the plain 16-bit values, not shifted up as
    // libsndfile wants them for 24-bit files.
    const std::vector<FLAC__int32> wide(pcm.begin(), pcm.end());
    FLAC__stream_encoder_process_interleaved(encoder, wide.data(), static_cast<unsigned>(pcm.size() / channels));
    // Encodes the samples still waiting for a full block and completes the file, so it has to come
    // before the delete.
    FLAC__stream_encoder_finish(encoder);
    FLAC__stream_encoder_delete(encoder);
}

// The same FLAC file with the total sample count in its header cleared, as a
// streaming encoder leaves it.
void clearFlacLength(const std::string& from, const std::string& to)
{
    std::vector<unsigned char> bytes = readBytes(from);
    // "fLaC", the block header, then STREAMINFO: the count is the low 36 bits of bytes 13 to 17.
    bytes[8 + 13] &= 0xf0;
    // The mask above spared the upper four bits of byte 13, which belong to the sample size.
    // Together with these four bytes it clears 4 + 32 = 36 bits; a count of zero means an unknown
    // length in FLAC.
    std::fill(bytes.begin() + 8 + 14, bytes.begin() + 8 + 18, 0);
    writeBytes(to, bytes);
}

std::vector<Fixture> makeFixtures()
{
    const std::string folder = scratch().path();
    const std::vector<int16_t> stereo = makeSignal16(kFrames, 2, 1);
    const std::vector<int32_t> mono24 = makeSignal24(kFrames24, 1, 2);
    // libsndfile reads int samples as full-scale 32-bit values, so 24-bit samples move to the top
    // three bytes. 4194304 is written as 1073741824 and expected back as 0.5.
    std::vector<int32_t> mono24Shifted(mono24.size());
    std::vector<float> mono24Expected(mono24.size());
    for (size_t i = 0; i < mono24.size(); ++i) {
        mono24Shifted[i] = mono24[i] * 256;
        mono24Expected[i] = static_cast<float>(mono24[i] / 8388608.0);
    }
    // The remainder keeps the argument of the sine at about 100 or less, and the factor 0.9 keeps
    // the samples within full scale.
    std::vector<float> stereoFloat(stereo.size());
    for (size_t i = 0; i < stereoFloat.size(); ++i)
        stereoFloat[i] = 0.9f * std::sin(0.001f * static_cast<float>(i * i % 100003));

    std::vector<Fixture> list;
    // Records a fixture and returns the path its file is to have; the file itself does not exist
    // yet. The path is returned by value, so it survives the list growing. The add-on flags follow
    // from the channel type.
    const auto add = [&](const std::string& name, const std::string& file, int rate, int channels, DWORD ctype,
                         DWORD bits, std::vector<float> expected, int64_t frames) {
        Fixture f;
        f.name = name;
        f.path = folder + "/" + file;
        f.sampleRate = rate;
        f.channels = channels;
        f.ctype = ctype;
        f.originalBits = bits;
        f.expected = std::move(expected);
        f.sourceFrames = frames;
        f.needsFlacAddon = ctype == BASS_CTYPE_STREAM_FLAC || ctype == BASS_CTYPE_STREAM_FLAC_OGG;
        f.needsAacAddon = ctype == BASS_CTYPE_STREAM_MP4 || ctype == BASS_CTYPE_STREAM_AAC ||
                          ctype == BASS_CTYPE_STREAM_ALAC;
        list.push_back(std::move(f));
        return list.back().path;
    };
    // Encodes the 16-bit stereo signal, whatever the format. An error text ends makeFixtures()
    // with an exception, which leaves the static in fixtures() unset, so the next call starts
    // over.
    const auto encode = [&](const std::string& path, const char* muxer, const char* encoder, int64_t bitRate,
                            const std::map<std::string, std::string>& options = {}) {
        const std::string error = encodeWithFfmpeg(path, muxer, encoder, stereo, 44100, 2, bitRate, options);
        if (!error.empty())
            throw std::runtime_error("cannot encode " + path + ": " + error);
    };

    // add() is evaluated as an argument, so the fixture is listed before its file is written.
    writeSndfile(add("wav16", "pcm16.wav", 44100, 2, BASS_CTYPE_STREAM_WAV_PCM, 16, scaled(stereo), kFrames),
                 SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, &stereo, nullptr, nullptr);
    writeSndfile(add("wav24", "pcm24.wav", 48000, 1, BASS_CTYPE_STREAM_WAV_PCM, 24, mono24Expected, kFrames24),
                 SF_FORMAT_WAV | SF_FORMAT_PCM_24, 48000, 1, nullptr, &mono24Shifted, nullptr);
    writeSndfile(add("wavfloat", "float.wav", 44100, 2, BASS_CTYPE_STREAM_WAV_FLOAT, 32, stereoFloat, kFrames),
                 SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, 2, nullptr, nullptr, &stereoFloat);
    writeSndfile(add("aiff16", "pcm16.aiff", 44100, 2, BASS_CTYPE_STREAM_AIFF, 16, scaled(stereo), kFrames),
                 SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 44100, 2, &stereo, nullptr, nullptr);
    writeSndfile(add("flac16", "pcm16.flac", 44100, 2, BASS_CTYPE_STREAM_FLAC, 16, scaled(stereo), kFrames),
                 SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, 2, &stereo, nullptr, nullptr);
    writeSndfile(add("flac24", "pcm24.flac", 48000, 1, BASS_CTYPE_STREAM_FLAC, 24, mono24Expected, kFrames24),
                 SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 48000, 1, nullptr, &mono24Shifted, nullptr);
    // Needs the flac16 file written above. The order in which the two arguments are evaluated does
    // not matter: flac16 is already in the list, and both paths are strings of their own.
    clearFlacLength(fixtureFolderPath(list, "flac16"),
                    add("flacnolength", "nolength.flac", 44100, 2, BASS_CTYPE_STREAM_FLAC, 16, scaled(stereo), kFrames));
    writeOggFlac(add("oggflac", "flac.oga", 44100, 2, BASS_CTYPE_STREAM_FLAC_OGG, 16, scaled(stereo), kFrames), stereo,
                 44100, 2);
    // From here on the lossy formats have no expected samples and 0 as original bits, as their
    // output is not the source bit for bit.
    writeSndfile(add("vorbis", "vorbis.ogg", 44100, 2, BASS_CTYPE_STREAM_OGG, 0, {}, kFrames),
                 SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, 2, &stereo, nullptr, nullptr);
    encode(add("mp3", "lame.mp3", 44100, 2, BASS_CTYPE_STREAM_MP3, 0, {}, kFrames), "mp3", "libmp3lame", 128000);
    encode(add("mp2", "layer2.mp2", 44100, 2, BASS_CTYPE_STREAM_MP2, 0, {}, kFrames), "mp2", "mp2", 192000);
    // No perceptual noise substitution: its random noise differs after every seek by nature.
    encode(add("m4a", "aac.m4a", 44100, 2, BASS_CTYPE_STREAM_MP4, 0, {}, kFrames), "ipod", "aac", 128000,
           {{"aac_pns", "0"}});
    encode(add("adts", "adts.aac", 44100, 2, BASS_CTYPE_STREAM_AAC, 0, {}, kFrames), "adts", "aac", 128000,
           {{"aac_pns", "0"}});
    // Lossless although it comes from the same encoder helper, so it has expected samples again.
    encode(add("alac", "alac.m4a", 44100, 2, BASS_CTYPE_STREAM_ALAC, 16, scaled(stereo), kFrames), "ipod", "alac", 0);
    return list;
}

} // namespace

// Must be kept in step with makeFixtures(): a name that is listed here but not made there lets
// fixture() throw in the test that uses it.
std::vector<std::string> fixtureNames()
{
    return {"wav16", "wav24",  "wavfloat", "aiff16", "flac16", "flac24", "flacnolength",
            "oggflac", "vorbis", "mp3", "mp2", "m4a", "adts", "alac"};
}

const std::vector<Fixture>& fixtures()
{
    static const std::vector<Fixture> list = makeFixtures();
    return list;
}

// The first call makes all the fixtures, not just the one asked for. The reference points into the
// static list and stays valid until exit.
const Fixture& fixture(const std::string& name)
{
    for (const Fixture& f : fixtures()) {
        if (f.name == name)
            return f;
    }
    throw std::runtime_error("no fixture " + name);
}

std::string scratchPath(const std::string& name)
{
    return scratch().path() + "/" + name;
}

// A file that cannot be opened gives an empty vector, not an error.
std::vector<unsigned char> readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

void writeBytes(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The noise generator relies on unsigned arithmetic wrapping at 32 bits and steps once per sample,
// so the seed fixes the whole signal. Its top ten bits minus 512 give -512 to 511; with tones of
// 9000 and 5000 the sum stays within about 14512, well inside 16 bits.
std::vector<int16_t> makeSignal16(int64_t frames, int channels, uint32_t seed)
{
    std::vector<int16_t> samples(static_cast<size_t>(frames * channels));
    uint32_t noise = seed;
    for (int64_t i = 0; i < frames; ++i) {
        for (int c = 0; c < channels; ++c) {
            noise = noise * 1664525u + 1013904223u;
            const double tone = 9000.0 * std::sin(0.0317 * i * (c + 1)) + 5000.0 * std::sin(0.00231 * i + c);
            samples[static_cast<size_t>(i * channels + c)] =
                static_cast<int16_t>(tone + static_cast<int>(noise >> 22) - 512);
        }
    }
    return samples;
}

// The top 20 bits of the noise minus 2^19 give at most 524288 either way. With the tone of 3000000
// that makes 3524288, below the 24-bit limit of 8388608, so the shift in makeFixtures() cannot
// overflow.
std::vector<int32_t> makeSignal24(int64_t frames, int channels, uint32_t seed)
{
    std::vector<int32_t> samples(static_cast<size_t>(frames * channels));
    uint32_t noise = seed;
    for (int64_t i = 0; i < frames; ++i) {
        for (int c = 0; c < channels; ++c) {
            noise = noise * 1664525u + 1013904223u;
            const double tone = 3.0e6 * std::sin(0.0213 * i * (c + 1));
            samples[static_cast<size_t>(i * channels + c)] = static_cast<int32_t>(tone) + static_cast<int32_t>(noise >> 12) - (1 << 19);
        }
    }
    return samples;
}

std::string flacAddonPath()
{
    return BASS_TEST_FLAC_ADDON;
}

std::string aacAddonPath()
{
    return BASS_TEST_AAC_ADDON;
}

std::string notAnAddonPath()
{
    return BASS_TEST_NOT_AN_ADDON;
}

std::string wrongVersionAddonPath()
{
    return BASS_TEST_WRONG_VERSION_ADDON;
}

// The error code belongs to the latest BASS call, so it is read directly after the failed load.
// The first real failure ends the loop without trying the other add-on.
bool loadAddons()
{
    for (const std::string& path : {flacAddonPath(), aacAddonPath()}) {
        if (!BASS_PluginLoad(path.c_str(), 0) && BASS_ErrorGetCode() != BASS_ERROR_ALREADY)
            return false;
    }
    return true;
}

// For streams that always have data ready, such as files: a stalled stream ends the loop like a
// finished one, whereas readStream() waits for it. The default 65536 bytes are 16384 floats, or
// 8192 stereo frames.
std::vector<float> decodeRest(HSTREAM stream, DWORD chunkBytes)
{
    std::vector<float> samples;
    std::vector<float> buffer(chunkBytes / sizeof(float));
    while (BASS_ChannelIsActive(stream) == BASS_ACTIVE_PLAYING) {
        const DWORD got = BASS_ChannelGetData(stream, buffer.data(), chunkBytes | BASS_DATA_FLOAT);
        // The error value must not reach the insert below, where it would count as a huge length.
        // Zero bytes from a playing stream would repeat without end, so that too is a test failure
        // and stops the loop.
        if (got == static_cast<DWORD>(-1) || got == 0) {
            ADD_FAILURE() << "active stream delivered nothing, error " << BASS_ErrorGetCode();
            break;
        }
        samples.insert(samples.end(), buffer.begin(), buffer.begin() + got / sizeof(float));
    }
    return samples;
}

} // namespace sonvia::bass::test
