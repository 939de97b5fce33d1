// Loading sources through "Source FullName" in the running engine: results,
// messages, what the host is told, the total play time and the checks at play.
#include "InputGraph.h"
#include "KdxPorts.h"
#include "TestMedia.h"

#include <gtest/gtest.h>

namespace {

using namespace sonvia::input::test;
using List = std::vector<std::wstring>;

// Parameter ids as the tests pass them to Value, Watch, Set and Texts; the second argument there
// is the source slot.
constexpr int kChannelsOut = 106;
constexpr int kLengthOut = 107;
constexpr int kSourceDelay = 103;
constexpr int kAudioFileInfo = 108;
// The decoder's "Source Out" and the room's "AudioIn" that reads it.
constexpr int kSourceOut = 1;
constexpr int kAudioIn = 3;

// Writes a 16-bit PCM WAV whatever extension the name has, and returns its path. The length is
// seconds times rate, cut to whole frames: 2.5 s at 44100 Hz gives 110250. A failed write is
// reported with EXPECT, because ASSERT cannot be used in a function that returns a value.
std::string Wav(InputGraph& graph, const std::string& name, double seconds, int channels, int rate)
{
    const std::string path = graph.Media(name);
    EXPECT_EQ("", WriteWav(path, MakeSignal(static_cast<int64_t>(seconds * rate), channels), channels, rate,
                           SampleFormat::kPcm16));
    return path;
}

TEST(InputModuleLoad, EveryLoadReportsChannelsAndLengthToTheHost)
{
    InputGraph graph;
    ASSERT_TRUE(graph.Ready());
    graph.Watch(kChannelsOut);
    graph.Watch(kLengthOut);
    // The extension counts in lower case; the content decides the format.
    const std::string path = Wav(graph, "Song.MP3", 2.5, 2, 44100);
    // The counts run on across both loads, so they must reach 2 after the second one: loading the
    // same file again is reported even though neither value changed.
    for (int load = 1; load <= 2; ++load) {
        EXPECT_EQ(0, graph.Load(1, path));
        EXPECT_EQ(2.0f, graph.Value(kChannelsOut, 1));
        EXPECT_EQ(2500.0f, graph.Value(kLengthOut, 1));
        EXPECT_TRUE(InputGraph::WaitFor(
            [&] { return graph.CallbacksFor(kChannelsOut, 1) == load && graph.CallbacksFor(kLengthOut, 1) == load; }))
            << "load " << load;
    }
    // Slot 0 is empty here, so a source in slot 1 alone sets the total.
    EXPECT_EQ(2500, graph.Stream().GetTotalPlayTime());
}

TEST(InputModuleLoad, ChannelsBeyondWhatTheRoomTakesAreNamedAndNeitherKeptNorSent)
{
    InputGraph graph;
    ASSERT_TRUE(graph.Ready());
    // As the room says when it has two sources.
    ASSERT_EQ(0, KDX_LimitInputPortChannels(kAudioIn, 2));
    // The limit set on the room's input can be read at the output that feeds it, which is how the
    // loading side can learn it.
    ASSERT_EQ(2, KDX_GetOutputPortChannelLimit(kSourceOut));

    const std::string five = Wav(graph, "five.wav", 1.0, 5, 44100);
    // The result is 0 although LastError gets a text: lost channels are a warning, not a failed
    // load.
    EXPECT_EQ(0, graph.Load(0, five)) << "the file plays, without its last channels";
    // Still the file's own channel count, not the two that can be heard.
    EXPECT_EQ(5.0f, graph.Value(kChannelsOut, 0));
    const std::wstring unheard = L"Channels 3 to 5 of " + Wide(five) + L" will not be heard: the room has 2 sources.";
    EXPECT_EQ(unheard, graph.LastError());
    EXPECT_NE(std::string::npos, graph.EngineLog().find(Narrow(unheard))) << graph.EngineLog();

    // A second file comes after the first one's channels.
    const std::string stereo = Wav(graph, "stereo.wav", 1.0, 2, 44100);
    // Slot 0 already takes channels 1 to 5, so these two become 6 and 7, both past the limit of 2.
    // The message numbers them within their own file, as 1 to 2.
    EXPECT_EQ(0, graph.Load(1, stereo));
    EXPECT_EQ(L"Channels 1 to 2 of " + Wide(stereo) + L" will not be heard: the room has 2 sources.",
              graph.LastError());

    ASSERT_TRUE(graph.Play()) << Narrow(graph.LastError());
    EXPECT_TRUE(graph.WaitForPlayTime(1000));
    // Seven channels are loaded, yet the port carries two.
    EXPECT_EQ(2, KDX_GetInputPortChannels(kAudioIn)) << "only the heard channels are sent";
    // 13 is the parameter that WaitForRuntimeError polls; zero means the dropped channels did not
    // count as an error during play.
    EXPECT_EQ(0.0f, graph.Value(13)) << Narrow(graph.LastError());
    graph.Transport().Stop(false);

    // A higher limit shows in the message of the next load. With four sources only one of five
    // channels is left over, so the wording changes to the singular.
    ASSERT_EQ(0, KDX_LimitInputPortChannels(kAudioIn, 4));
    EXPECT_EQ(0, graph.Load(0, five));
    EXPECT_EQ(L"Channel 5 of " + Wide(five) + L" will not be heard: the room has 4 sources.", graph.LastError());
}

// Covers names refused by their form. None of these files is created, yet the message is not the
// one for a file that cannot be opened, so the refusal does not depend on opening it.
TEST(InputModuleLoad, AnUnknownTypeIsRefusedAndTheSlotKeepsItsSource)
{
    InputGraph graph;
    ASSERT_TRUE(graph.Ready());
    ASSERT_EQ(0, graph.Load(0, Wav(graph, "kept.wav", 2.0, 1, 8000)));
    // No extension, a playlist extension and a scheme that is not taken.
    for (const std::string& name : {graph.Media("readme"), graph.Media("list.m3u"), std::string("ftp://host/dir/stream")}) {
        EXPECT_EQ(1, graph.Load(0, name)) << name;
        EXPECT_EQ(L"Could not play the file, " + Wide(name), graph.LastError());
    }
    // Still the 2 s of kept.wav, which the three refusals left in slot 0.
    EXPECT_EQ(2000, graph.Stream().GetTotalPlayTime());
    EXPECT_TRUE(graph.Play()) << Narrow(graph.LastError());
    EXPECT_TRUE(graph.WaitForPlayTime(2000));
    EXPECT_EQ(0.0f, graph.Value(13));
}

// Here the names are acceptable and the content or the opening fails. The message puts the reason
// first and the name on a second line, unlike the one for an unknown type.
TEST(InputModuleLoad, BadFilesAndStreamsAreReportedAndTheEnginePlaysOn)
{
    InputGraph graph;
    ASSERT_TRUE(graph.Ready());
    const std::string empty = graph.Media("empty.wav");
    WriteText(empty, "");
    const std::string garbage = graph.Media("garbage.mp3");
    WriteText(garbage, std::string(20000, '\x33'));
    const std::string truncated = Wav(graph, "truncated.wav", 1.0, 2, 44100);
    std::vector<unsigned char> bytes = ReadBytes(truncated);
    // 40 bytes are fewer than the 44 that even the plainest PCM WAV needs before its first sample,
    // so no audio is left.
    bytes.resize(40);
    WriteBytes(truncated, bytes);
    const std::pair<std::wstring, std::wstring> cases[] = {
        {Wide(graph.Media("missing.ogg")), L"The file could not be opened"},
        {Wide(empty), L"The file format is not recognized"},
        {Wide(garbage), L"The file format is not recognized"},
        {Wide(truncated), L"The file format is not recognized"},
        // A web scheme inside a path names a file.
        {Wide(graph.Media("HTTP://HOST/live.mp3")), L"The file could not be opened"},
    };
    for (const auto& [name, message] : cases) {
        EXPECT_EQ(1, graph.LoadName(0, name)) << Narrow(name);
        EXPECT_EQ(message + L",\n" + name, graph.LastError());
    }
    // Uses the slot that has just failed five times, to show that a failure leaves it usable.
    EXPECT_EQ(0, graph.Load(0, Wav(graph, "good.wav", 1.0, 2, 44100)));
    EXPECT_TRUE(graph.Play()) << Narrow(graph.LastError());
    EXPECT_TRUE(graph.WaitForPlayTime(1000));
    EXPECT_EQ(0.0f, graph.Value(13));
}

TEST(InputModuleLoad, TotalPlayTimeIsTheLongestSourceWithItsLeadIn)
{
    InputGraph graph;
    ASSERT_TRUE(graph.Ready());
    // Mono at 8000 Hz keeps these minutes-long files small.
    ASSERT_EQ(0, graph.Load(0, Wav(graph, "long.wav", 180.0, 1, 8000)));
    ASSERT_EQ(0, graph.Load(1, Wav(graph, "short.wav", 120.0, 1, 8000)));
    EXPECT_EQ(180000, graph.Stream().GetTotalPlayTime());
    // The lead-in is in milliseconds and adds to its own source: 90 s + 120 s = 210 s, which now
    // exceeds the 180 s of slot 0.
    EXPECT_EQ(0, graph.Set(kSourceDelay, 90000.0f, 1));
    EXPECT_EQ(210000, graph.Stream().GetTotalPlayTime());

    // Emptying a slot leaves the total as it was, the next change sets it again.
    EXPECT_EQ(0, graph.LoadName(0, L""));
    EXPECT_EQ(210000, graph.Stream().GetTotalPlayTime());
    EXPECT_EQ(0, graph.Set(kSourceDelay, 30000.0f, 1));
    // 30 s + 120 s = 150 s. The emptied slot 0 no longer counts, or its 180 s would still be the
    // longest.
    EXPECT_EQ(150000, graph.Stream().GetTotalPlayTime());
}

// One way to make a start fail. The error is a part of the text expected in the engine's log, not
// the whole message.
struct RefusedPlay {
    const char* what;
    std::vector<std::pair<int, int>> sources;  // (slot, sample rate; 0: emptied again)
    std::string error;
};

TEST(InputModuleLoad, PlayIsRefusedWithoutSourcesOrWithMixedRates)
{
    const RefusedPlay cases[] = {
        {"no source", {}, "There are no sources loaded.  Cannot start playback."},
        {"emptied slot", {{0, 0}}, "There are no sources loaded.  Cannot start playback."},
        {"mixed rates", {{0, 44100}, {1, 48000}}, "has a sample rate of 48000 Hz, but playback runs at 44100 Hz."},
    };
    for (const RefusedPlay& c : cases) {
        // A new graph for each case, so that no slot, error value or log line carries over into
        // the next.
        InputGraph graph;
        ASSERT_TRUE(graph.Ready());
        for (const auto& [slot, rate] : c.sources) {
            // Rate 0 still needs a real file to load before the slot is emptied, so it is written
            // at 8000 Hz.
            ASSERT_EQ(0, graph.Load(slot, Wav(graph, "s" + std::to_string(slot) + ".wav", 1.0, 2, rate > 0 ? rate : 8000)));
            if (rate == 0) {
                ASSERT_EQ(0, graph.LoadName(slot, L""));
            }
        }
        // The result is not checked here; the refusal is awaited in the runtime error value, and
        // the transport must then come to a stop.
        graph.Play();
        EXPECT_EQ(1.0f, graph.WaitForRuntimeError()) << c.what;
        EXPECT_TRUE(InputGraph::WaitFor([&] { return graph.Transport().IsStopped(); })) << c.what;
        // The engine's own report of the failed start follows the module's.
        EXPECT_NE(std::string::npos, graph.EngineLog().find(c.error)) << c.what << ": " << graph.EngineLog();
    }
}

// One load tried while a song is active. Result 0 means the file was taken and plays on; 2 means
// its slot or format does not fit what is playing.
struct FormatCase {
    const char* what;
    int slot;
    int channels;
    int rate;
    int result;
};

// The parameter is true for the paused run.
class InputModuleLoadActive : public ::testing::TestWithParam<bool> {};

// Paused counts as playing.
TEST_P(InputModuleLoadActive, ANewFileMustFillTheSameChannelsAtTheSameRate)
{
    const bool paused = GetParam();
    InputGraph graph;
    ASSERT_TRUE(graph.Ready());
    // Ten seconds, so the song is still active while the cases below run, and so its length is
    // easily told from the 1 s files that replace it.
    ASSERT_EQ(0, graph.Load(0, Wav(graph, "playing.wav", 10.0, 2, 44100)));
    ASSERT_TRUE(graph.Play()) << Narrow(graph.LastError());
    ASSERT_TRUE(graph.WaitForPlayTime(100));
    if (paused) {
        // Pause works as a toggle: the same call further down resumes play.
        graph.Transport().Pause(false);
        ASSERT_TRUE(graph.Transport().IsPaused());
    }
    // A refused file has still taken the old one's place.
    const FormatCase cases[] = {
        {"a second source", 1, 2, 44100, 2},
        {"mono", 0, 1, 44100, 2},
        {"another rate", 0, 2, 48000, 2},
        {"the same format", 0, 2, 44100, 0},
    };
    // Numbers the files, so that no case overwrites one that a slot may still have open.
    int file = 0;
    for (const FormatCase& c : cases) {
        const std::string path = Wav(graph, "new" + std::to_string(file++) + ".wav", 1.0, c.channels, c.rate);
        EXPECT_EQ(c.result, graph.Load(c.slot, path)) << c.what;
        // Holds for refused files too: the slot already describes the new file.
        EXPECT_EQ(static_cast<float>(c.channels), graph.Value(kChannelsOut, c.slot)) << c.what;
    }
    // Slots 0 and 1 each hold a 1 s file by now; the 10 s one no longer counts.
    EXPECT_EQ(1000, graph.Stream().GetTotalPlayTime());
    if (paused) {
        // The new file starts the song again.
        EXPECT_EQ(0, graph.Stream().GetCurrentPlayTime());
        graph.Transport().Pause(false);
    }
    // Reaches the end of the new file, so it really plays after the three refusals.
    EXPECT_TRUE(graph.WaitForPlayTime(1000));
    EXPECT_EQ(0.0f, graph.Value(13));
}

INSTANTIATE_TEST_SUITE_P(PlayingOrPaused, InputModuleLoadActive, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Paused" : "Playing"; });

// The streaming decoder names a source in "AsyncLoadResult" once it has
// connected; the module then reports it as it reports a file at its load.
TEST(InputModuleLoad, ASourceNamedAsConnectedIsReportedToTheHost)
{
    InputGraph graph;
    ASSERT_TRUE(graph.Ready());
    graph.Watch(kChannelsOut);
    ASSERT_EQ(0, graph.Load(0, Wav(graph, "Connected.wav", 3.0, 2, 44100)));
    const List before = graph.Texts(kAudioFileInfo, 0);
    // An empty name must change nothing, which the comparison with the earlier list shows.
    EXPECT_EQ(0, graph.Editor().SetParameterStringAndWait(10, L"", 0, false));
    EXPECT_EQ(before, graph.Texts(kAudioFileInfo, 0));
    EXPECT_EQ(0, graph.Editor().SetParameterStringAndWait(10, L"Connected.wav", 0, false));
    const List list = graph.Texts(kAudioFileInfo, 0);
    ASSERT_GE(list.size(), 2u);
    // Entries alternate between key and value, and the name loses its extension.
    EXPECT_EQ((List{L"NAME", L"Connected"}), List(list.begin(), list.begin() + 2));
    // One callback comes from the load and one from the named source.
    EXPECT_TRUE(InputGraph::WaitFor([&] { return graph.CallbacksFor(kChannelsOut, 0) == 2; }));
    EXPECT_EQ(3000, graph.Stream().GetTotalPlayTime());
}

TEST(InputModuleLoad, AudioFileInfoDescribesAFileOrAUrl)
{
    InputGraph graph;
    ASSERT_TRUE(graph.Ready());
    const std::string path = Wav(graph, "Described.wav", 2.0, 2, 22050);
    // Setting this parameter describes a file without loading it as a source; the result is read
    // back from the same id and item.
    EXPECT_EQ(0, graph.Editor().SetParameterStringAndWait(kAudioFileInfo, Wide(path).c_str(), 0, false));
    const List list = graph.Texts(kAudioFileInfo, 0);
    // Seven pairs of key and value. The first four and the last are compared; the two between them
    // are only counted.
    ASSERT_EQ(14u, list.size());
    EXPECT_EQ((List{L"NAME", L"Described", L"SAMPLE_RATE", L"22050", L"CHANNELS", L"2", L"TIME", L"2000"}),
              List(list.begin(), list.begin() + 8));
    EXPECT_EQ((List{L"TYPE", L"WAV audio file"}), List(list.end() - 2, list.end()));

    const std::wstring url = L"https://host/radio.mp3";
    EXPECT_EQ(0, graph.Editor().SetParameterStringAndWait(kAudioFileInfo, url.c_str(), 0, false));
    // A URL keeps its full text as the name, extension included, and has no audio properties.
    EXPECT_EQ((List{L"NAME", url, L"LOCATION", url}), graph.Texts(kAudioFileInfo, 0));
}

}  // namespace
