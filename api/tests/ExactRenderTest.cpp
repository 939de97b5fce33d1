// A song rendered to a file through the whole real graph holds exactly the
// song's frames, the same bytes every time, however long the render threads
// run on between the end of the song and the stop.
#include "AudioFixtures.h"
#include "CallbackLog.h"
#include "PlayableGraph.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <ostream>

namespace {

// Parameter id of the "Save Output Mode" that each RenderCase supplies as its mode.
constexpr int kSaveOutputMode = 600;

// An unreadable file gives an empty vector instead of an error, so two failed reads would compare
// equal. The frame count checked before it is what catches a file that is not there.
std::vector<char> FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Returns -1 when libsndfile cannot open the file. No song has that length, so a missing or broken
// render fails the comparison of frames.
long Frames(const std::string& path)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr)
        return -1;
    sf_close(file);
    return static_cast<long>(info.frames);
}

struct RenderCase {
    const char* name;
    float mode;   // "Save Output Mode"
    long frames;  // of the song, not a whole number of blocks
    int renders;
};

void PrintTo(const RenderCase& c, std::ostream* out)
{
    *out << c.name;
}

class ExactRender : public ::testing::TestWithParam<RenderCase> {};

TEST_P(ExactRender, EveryRenderHoldsTheSongsFramesAndTheSameBytes)
{
    REQUIRE_REAL_GRAPH();
    const RenderCase& c = GetParam();
    CallbackLog ends;  // outlives the engine and any late callback
    ApiEngine api(Playable());
    ASSERT_EQ(0, api.initializeResult) << Narrow(SNV_GetLastError());
    ASSERT_TRUE(ApiEngine::SelectOutputDevice(L"Null"));
    ASSERT_EQ(0, api.Editor().SetParameterValueAndWait(kSaveOutputMode, c.mode, 0, false));
    const std::string song = api.folders.Root() + "/song.wav";
    // The product is taken before the remainder, so channel 1 runs through the sine at twice the
    // pace of channel 0: frame 5000 of channel 1 gives 10000 % 9973 = 27, hence 0.5 * sin(0.27).
    // The two channels differ, so swapped channels would change the samples.
    ASSERT_TRUE(WriteAudioFile(song, AudioFormat::Wav, 2, 44100, c.frames, [](long frame, int channel) {
        return 0.5f * static_cast<float>(std::sin(0.01 * static_cast<double>(frame * (channel + 1) % 9973)));
    }));
    ASSERT_EQ(0, SNV_RegisterLoadFileCallback(CallbackLog::Record, &ends));

    std::vector<char> first;
    for (int render = 0; render < c.renders; ++render) {
        SCOPED_TRACE(render);
        SNV_AudioFileChannels record{};
        ASSERT_EQ(0, SNV_LoadPrimaryAudioFile(Wide(song).c_str(), &record)) << Narrow(SNV_GetLastError());
        ASSERT_EQ(0, SNV_Play());
        // The log is not emptied between renders, so the wait is for a running total: the third
        // pass, render 2, needs three calls.
        ASSERT_TRUE(ends.WaitForCalls(static_cast<size_t>(render) + 1));
        ASSERT_EQ(0, SNV_Stop());
        EXPECT_EQ(c.frames, Frames(api.OutputFile()));
        const std::vector<char> bytes = FileBytes(api.OutputFile());
        if (render == 0) {
            first = bytes;
            continue;
        }
        // With both ends given, the search stops at the shorter file. If one render is a prefix of
        // the other, the offset reported is the shorter length.
        const auto differs = std::mismatch(bytes.begin(), bytes.end(), first.begin(), first.end());
        EXPECT_TRUE(bytes == first) << "the render differs from the first at byte "
                                    << (differs.first - bytes.begin()) << " of " << bytes.size();
    }
    SNV_RemoveLoadFileCallback(CallbackLog::Record);
}

// At 44100 Hz the songs last 1.5 s plus 123 frames and 0.25 s plus 45 frames.
INSTANTIATE_TEST_SUITE_P(Modes, ExactRender,
                         ::testing::Values(RenderCase{"FileOnly", 2.0f, 66150 + 123, 10},
                                           RenderCase{"DeviceAndFile", 1.0f, 11025 + 45, 3}),
                         [](const ::testing::TestParamInfo<RenderCase>& info) { return info.param.name; });

}  // namespace
