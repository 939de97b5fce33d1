// A song ends where its decoder's data ends, whatever length the file
// reports: damaged and tiny files end with a short (or empty) output file and
// the usual request for the next file, instead of rendering silence for ever.
#include "InputGraph.h"
#include "TestFixtures.h"
#include "TestMedia.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>

namespace {

using namespace sonvia::input::test;
namespace fixtures = sonvia::bass::test;

constexpr int kRate = 44100;
constexpr int kLengthOut = 107;

using Bytes = std::vector<unsigned char>;

// The offset of the first box of that type, or npos.
size_t FindBox(const Bytes& bytes, const char* type)
{
    const auto found = std::search(bytes.begin(), bytes.end(), type, type + 4);
    return found == bytes.end() ? std::string::npos : static_cast<size_t>(found - bytes.begin());
}

struct Shape {
    const char* name;
    // Writes the file; returns its path (empty when it could not be made).
    std::function<std::string(const ScratchFolder&)> make;
    long maxFrames;  // the most the output may hold
    long exactFrames = -1;  // what it holds, where that is certain
};

std::ostream& operator<<(std::ostream& os, const Shape& shape)
{
    return os << shape.name;
}

std::string TinyWav(const ScratchFolder& folder, const std::string& name, long frames)
{
    const std::string path = folder.Path(name);
    return WriteWav(path, MakeSignal(frames, 2), 2, kRate).empty() ? path : std::string();
}

// A copy of a fixture, changed by `damage`.
std::string Damaged(const ScratchFolder& folder, const std::string& fixture, const std::string& name,
                    const std::function<void(Bytes&)>& damage)
{
    Bytes bytes = ReadBytes(fixtures::fixture(fixture).path);
    damage(bytes);
    const std::string path = folder.Path(name);
    WriteBytes(path, bytes);
    return path;
}

const Shape kShapes[] = {
    {"WavShorterThanAMillisecond", [](const ScratchFolder& f) { return TinyWav(f, "short.wav", 20); }, 20, 20},
    {"WavOfOneFrame", [](const ScratchFolder& f) { return TinyWav(f, "one.wav", 1); }, 1, 1},
    {"AiffWithAnInfiniteSampleRate",
     [](const ScratchFolder& f) {
         return Damaged(f, "aiff16", "infinite.aiff", [](Bytes& bytes) {
             // COMM: channels (2), frames (4), bits (2), then the 80-bit rate.
             const size_t rate = FindBox(bytes, "COMM") + 8 + 8;
             bytes[rate] = 0x7f;
             bytes[rate + 1] = 0xff;
             std::fill(bytes.begin() + static_cast<long>(rate) + 2, bytes.begin() + static_cast<long>(rate) + 10, 0);
         });
     },
     70001},
    {"OggVorbisCutShort",
     [](const ScratchFolder& f) {
         return Damaged(f, "vorbis", "cut.ogg", [](Bytes& bytes) { bytes.resize(bytes.size() * 2 / 5); });
     },
     70001},
    {"OggVorbisWithItsMiddleOverwritten",
     [](const ScratchFolder& f) {
         return Damaged(f, "vorbis", "damaged.ogg", [](Bytes& bytes) {
             std::fill(bytes.begin() + static_cast<long>(bytes.size() / 3), bytes.end() - 200, 0x5a);
         });
     },
     70001},
    {"M4aWithTheMiddleOfItsAudioOverwritten",
     [](const ScratchFolder& f) {
         return Damaged(f, "m4a", "garbled.m4a", [](Bytes& bytes) {
             const size_t data = FindBox(bytes, "mdat") + 4;
             const size_t third = (FindBox(bytes, "moov") - data) / 3;
             std::fill(bytes.begin() + static_cast<long>(data + third), bytes.begin() + static_cast<long>(data + 2 * third),
                       0xff);
         });
     },
     60000},  // well before the 1.6 s its index gives
    {"FlacWithoutALengthCutShort",
     [](const ScratchFolder& f) {
         return Damaged(f, "flacnolength", "cut.flac", [](Bytes& bytes) { bytes.resize(bytes.size() / 2); });
     },
     70001},
};

class InputModuleEnd : public ::testing::TestWithParam<Shape> {};

TEST_P(InputModuleEnd, TheSongEndsWithAShortOutput)
{
    const Shape& shape = GetParam();
    ScratchFolder folder;
    const std::string path = shape.make(folder);
    ASSERT_FALSE(path.empty());
    InputGraph graph;
    ASSERT_TRUE(graph.Ready());
    // Refusing the file at once is an end too; these files all load.
    ASSERT_EQ(0, graph.Load(0, path)) << Narrow(graph.LastError());
    ASSERT_TRUE(graph.Play()) << Narrow(graph.LastError());
    const bool ended = graph.WaitForSongEnd();
    graph.Transport().Stop(false);
    ASSERT_TRUE(ended) << "still playing; the file's reported length is " << graph.Value(kLengthOut) << " ms";
    const StereoSignal out = graph.ReadOutput();
    EXPECT_LE(static_cast<long>(out.left.size()), shape.maxFrames);
    if (shape.exactFrames >= 0) {
        EXPECT_EQ(shape.exactFrames, static_cast<long>(out.left.size()));
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, InputModuleEnd, ::testing::ValuesIn(kShapes),
                         [](const ::testing::TestParamInfo<Shape>& info) { return std::string(info.param.name); });

}  // namespace
