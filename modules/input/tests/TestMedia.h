#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Audio files made at test time: WAV and FLAC with libsndfile, MP3 with
// FFmpeg's encoder, ID3 tags with id3lib or byte by byte.
namespace sonvia::input::test {

// A deterministic test signal: frame-major interleaved floats in [-0.5, 0.5],
// distinct from one frame to the next over long stretches.
std::vector<float> MakeSignal(int64_t frames, int channels, uint32_t seed = 1);

enum class SampleFormat { kFloat, kPcm16 };

// Returns an error text, empty on success.
std::string WriteWav(const std::string& path, const std::vector<float>& interleaved, int channels, int sampleRate,
                     SampleFormat format = SampleFormat::kFloat);
// lengthInHeader false: STREAMINFO claims an unknown length.
std::string WriteFlac(const std::string& path, const std::vector<float>& interleaved, int channels, int sampleRate,
                      bool lengthInHeader = true);
// MP3 without any tag, or with the ID3v2 tag of that version (3 or 4) that
// FFmpeg's muxer writes for these metadata ("title", "artist", "date" ...).
std::string WriteMp3(const std::string& path, const std::vector<float>& interleaved, int channels, int sampleRate,
                     const std::map<std::string, std::string>& metadata = {}, int id3v2Version = 0);

// Frames written with id3lib: frame id (id3lib's number) and its Latin-1 text.
using Id3Frames = std::vector<std::pair<int, std::string>>;
enum class Id3Kind { kV2, kV1, kBoth };
std::string WriteId3WithId3lib(const std::string& path, const Id3Frames& frames, Id3Kind kind);
// A text frame written by id3lib in UTF-16 (id3lib's own byte order).
std::string WriteUnicodeTitleWithId3lib(const std::string& path, const std::u16string& title);

// One raw ID3v2 frame: id, encoding byte, the stored text field, and in
// version 2.4 its format flags (0x40 grouped, 0x02 unsynchronised, 0x01
// with its data length), whose extra bytes and unsynchronisation are made.
struct RawFrame {
    std::string id;
    int encoding;
    std::string text;
    int formatFlags = 0;
};
// An ID3v2.3 tag (v2.2 or v2.4 by major) with these frames and padding;
// comment frames get a language and an empty description in front of their
// text. Tag flag 0x80 unsynchronises every frame, 0x40 adds an empty extended
// header. Version 2.4 frame sizes are synchsafe unless plainSizes.
std::string RawId3Tag(const std::vector<RawFrame>& frames, int major = 3, int tagFlags = 0, bool plainSizes = false);

std::vector<unsigned char> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes);
void WriteText(const std::string& path, const std::string& text);
// Puts bytes in front of the file's content.
void Prepend(const std::string& path, const std::string& bytes);

}  // namespace sonvia::input::test

namespace sonvia::input::test {

// A private folder under the system's temporary folder, removed with the object.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    std::string Path(const std::string& name) const { return mRoot + "/" + name; }
    const std::string& Root() const { return mRoot; }

private:
    std::string mRoot;
};

}  // namespace sonvia::input::test
