// The output module in a running engine: a test source feeds libHesper.so
// directly, with the module id, port ids and parameter ids that the
// compiled-in graph pins for "sn_output".
#include "EngineEntryPoints.h"
#include "EngineFolders.h"
#include "IConfiguration.h"
#include "IParameterEditor.h"
#include "IPortInfo.h"
#include "IRenderGraphBuilder.h"
#include "ITransportControls.h"
#include "OutputTestSupport.h"
#include "TestSignal.h"
#include "support/StandInSoundSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <ostream>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kSourceMid = 1;
constexpr int kOutputMid = 6;
constexpr int kInputL = 19;
constexpr int kInputR = 20;
constexpr int kSaveOutputMode = 600;
constexpr int kOutputFileName = 601;
constexpr int kDeviceNames = 602;
constexpr int kOutputDevice = 603;
constexpr int kBlock = 2048;

// What the module receives: the test signal, with the fade-in that a port
// buffer gives its first block.
float received(long n, bool left)
{
    const float sample = left ? TestSignalLeft(n) : TestSignalRight(n);
    return n < kBlock ? sample * (static_cast<float>(n) / static_cast<float>(kBlock - 1)) : sample;
}

class OutputModule : public ::testing::Test {
protected:
    void SetUp() override
    {
        folders.CopyModule(EngineFolders::ExecutableFolder() + "/Modules/libHesper.so");
        folders.CopyModule(EngineFolders::ExecutableFolder() + "/outputtest/libOutputTestSource.so");
        const EnginePaths paths = folders.Paths();
        ASSERT_EQ(0, ConnectToAudioEngine(&engine, &paths));
        editor = engine->GetParameterEditor();
        transport = engine->GetTransportControls();
        stream = engine->GetAudioStream();

        ISerializer* pins = engine->GetSerializer();
        pins->LoadPort(kOutputMid, kInputL, L"InputL");
        pins->LoadPort(kOutputMid, kInputR, L"InputR");
        pins->LoadParameter(kOutputMid, kSaveOutputMode, L"Save Output Mode", L"", {L"0.0"});
        pins->LoadParameter(kOutputMid, kOutputFileName, L"Output FileName", L"", {L"output"});
        pins->LoadParameter(kOutputMid, kDeviceNames, L"DeviceNames", L"", {L""});
        pins->LoadParameter(kOutputMid, kOutputDevice, L"OutputDevice", L"", {L"0.0"});
        const int sourceFactory = pins->LoadModule(kSourceMid, L"libOutputTestSource.so");
        const int outputFactory = pins->LoadModule(kOutputMid, L"libHesper.so");

        graph = engine->GetGraphBuilder();
        ASSERT_EQ(0, graph->AddModule(sourceFactory, L"source"));
        ASSERT_EQ(0, graph->AddModule(outputFactory, L"sn_output"));
        graph->Connect(sourcePort(L"Left"), kInputL);
        graph->Connect(sourcePort(L"Right"), kInputR);
        ASSERT_EQ(0, graph->AddToRenderGroup(graph->CreateRenderGroup(30), kSourceMid));
        ASSERT_EQ(0, graph->AddToRenderGroup(graph->CreateRenderGroup(31), kOutputMid));
        player = std::make_unique<EnginePlayer>(engine);
    }

    void TearDown() override
    {
        if (engine != nullptr)
            transport->Stop(false);
        DisconnectFromAudioEngine();
    }

    int sourcePort(const wchar_t* name)
    {
        IInfoIterator<IPortInfo*>* ports = graph->GetOutputPorts(kSourceMid);
        for (ports->First(); !ports->IsDone(); ports->Next()) {
            if (ports->GetCurrent()->GetName() == std::wstring(name))
                return ports->GetCurrent()->GetPID();
        }
        ADD_FAILURE() << "the test source has no port " << Narrow(name);
        return 0;
    }

    // The file of the last play: every block it holds told its play time.
    Wav playedFile(const std::string& name = "output.wav")
    {
        Wav wav = ReadWav(fs::path(folders.Temp()) / name);
        EXPECT_EQ(0, wav.frames() % kBlock);
        EXPECT_EQ(static_cast<size_t>(wav.frames() / kBlock), player->BlocksPlayed());
        return wav;
    }

    int set(int id, float value) { return editor->SetParameterValueAndWait(id, value, 0, false); }
    float value(int id)
    {
        float result = -100.0f;
        editor->GetParameterValue(id, result, 0);
        return result;
    }

    std::vector<std::wstring> deviceNames()
    {
        // Item 1 asks the module for the list.
        EXPECT_EQ(0, editor->SetParameterStringAndWait(kDeviceNames, L"", 1, false));
        const std::vector<std::wstring>* names = nullptr;
        editor->GetParameterStringVector(kDeviceNames, names, 0);
        return names != nullptr ? *names : std::vector<std::wstring>();
    }

    float nullDevice()
    {
        const auto names = deviceNames();
        return static_cast<float>(std::find(names.begin(), names.end(), L"Null") - names.begin());
    }

    // Item 2 of "DeviceNames": why the list is "Null" alone, empty while the
    // sound system answers.
    std::wstring whyOnlyNull()
    {
        const wchar_t* text = nullptr;
        editor->GetParameterString(kDeviceNames, text, 2);
        return text != nullptr ? text : L"";
    }

    using Expect = std::function<void(bool holds, const char* what)>;

    // Runs body in a child process of its own with the stand-in sound system
    // in the given mode (its behaviour is the process's environment, and a
    // sound system that did not answer stays so for the process). The child
    // then disconnects the engine, removes the fixture's folders (it is not
    // torn down there) and ends with 0 when every expectation held.
    void InChild(const char* mode, const std::function<void(const Expect&)>& body)
    {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        const auto child = [&] {
            bool failed = false;
            const Expect expect = [&failed](bool holds, const char* what) {
                if (!holds) {
                    std::cerr << "failed: " << what << "\n";
                    failed = true;
                }
            };
            setenv("SONVIA_TEST_SOUND_SYSTEM", mode, 1);
            body(expect);
            expect(DisconnectFromAudioEngine() == 0, "the engine disconnects");
            fs::remove_all(folders.Root());
            std::_Exit(failed ? 1 : 0);
        };
        EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
    }

    EngineFolders folders;
    IAudioEngine* engine = nullptr;
    IParameterEditor* editor = nullptr;
    ITransportControls* transport = nullptr;
    IAudioStream* stream = nullptr;
    IRenderGraphBuilder* graph = nullptr;
    std::unique_ptr<EnginePlayer> player;
};

TEST_F(OutputModule, IsCreatedWithThePinnedPortsAndParametersWithoutSoundHardware)
{
    IInfoIterator<IPortInfo*>* ports = graph->GetInputPorts(kOutputMid);
    std::vector<std::pair<int, std::wstring>> found;
    for (ports->First(); !ports->IsDone(); ports->Next())
        found.emplace_back(ports->GetCurrent()->GetPID(), ports->GetCurrent()->GetName());
    std::sort(found.begin(), found.end());
    EXPECT_EQ((std::vector<std::pair<int, std::wstring>>{{kInputL, L"InputL"}, {kInputR, L"InputR"}}), found);

    EXPECT_EQ(0.0f, value(kSaveOutputMode));
    const wchar_t* fileName = nullptr;
    editor->GetParameterString(kOutputFileName, fileName, 0);
    EXPECT_EQ(L"output", std::wstring(fileName));
    EXPECT_EQ(0.0f, value(kOutputDevice));
    const auto names = deviceNames();
    EXPECT_EQ(1, std::count(names.begin(), names.end(), L"Null"));
    EXPECT_LT(nullDevice(), static_cast<float>(names.size()));
}

TEST_F(OutputModule, RefusesBadDevicesAndModesAndKeepsTheOldChoice)
{
    const float null = nullDevice();
    const float count = static_cast<float>(deviceNames().size());
    const struct {
        int id;
        float value;
        bool accepted;
    } cases[] = {
        {kOutputDevice, null, true},  {kOutputDevice, count, false}, {kOutputDevice, -2.0f, false},
        {kOutputDevice, 0.5f, false}, {kOutputDevice, 1e9f, false},  {kOutputDevice, -1.0f, true},
        {kSaveOutputMode, 2.0f, true},
        {kSaveOutputMode, 3.0f, false}, {kSaveOutputMode, -1.0f, false}, {kSaveOutputMode, 1.5f, false},
        {kSaveOutputMode, 1.0f, true},
    };
    float inEffect[] = {0.0f, 0.0f};  // mode, device
    for (const auto& c : cases) {
        float& kept = inEffect[c.id == kOutputDevice];
        const int result = set(c.id, c.value);
        if (c.accepted) {
            EXPECT_EQ(0, result) << c.id << " = " << c.value;
            kept = c.value;
        } else {
            EXPECT_NE(0, result) << c.id << " = " << c.value;
            const std::wstring reason = c.id == kOutputDevice ? L"no output device" : L"Save Output Mode";
            EXPECT_NE(std::wstring::npos, std::wstring(engine->GetLastError()).find(reason));
        }
        EXPECT_EQ(kept, value(c.id)) << c.id << " = " << c.value;
    }
}

TEST_F(OutputModule, FileOnlyModeSavesTheSignalSampleForSampleAndKeepsTheClock)
{
    ASSERT_EQ(0, set(kSaveOutputMode, 2.0f));
    stream->SetSampleRate(48000);
    stream->SetTotalPlayTime(-1);
    ASSERT_TRUE(player->Play(20));

    const Wav wav = playedFile();
    EXPECT_EQ(48000, wav.info.samplerate);
    EXPECT_EQ(2, wav.info.channels);
    EXPECT_EQ(SF_FORMAT_WAV | SF_FORMAT_FLOAT, wav.info.format);
    ASSERT_GE(wav.frames(), 20 * kBlock);
    long mismatches = 0;
    for (long n = 0; n < wav.frames(); ++n) {
        mismatches += wav.samples[static_cast<size_t>(2 * n)] != received(n, true);
        mismatches += wav.samples[static_cast<size_t>(2 * n + 1)] != received(n, false);
    }
    EXPECT_EQ(0, mismatches);

    // One play-time change per block, ending at the time of every frame played.
    const std::vector<float> times = player->Recorded(kPlayTimeParameter);
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
    EXPECT_EQ(static_cast<float>(wav.frames() * 1000 / 48000), times.back());
    EXPECT_TRUE(player->Recorded(kLoadFileParameter).empty());
}

TEST_F(OutputModule, MasterVolumeAndMuteScaleWhatIsSaved)
{
    ASSERT_EQ(0, set(kSaveOutputMode, 2.0f));
    transport->SetVolume(-6.0f);
    ASSERT_TRUE(player->Play(4));
    Wav wav = playedFile();
    ASSERT_GE(wav.frames(), 4 * kBlock);
    for (long n = kBlock; n < 4 * kBlock; ++n) {
        if (received(n, true) != 0.0f) {
            ASSERT_NEAR(0.501, wav.samples[static_cast<size_t>(2 * n)] / received(n, true), 0.0005) << n;
        }
    }

    ASSERT_EQ(0, set(kMuteParameter, 1.0f));
    ASSERT_TRUE(player->Play(4));
    wav = playedFile();
    ASSERT_GE(wav.frames(), 4 * kBlock);
    EXPECT_TRUE(std::all_of(wav.samples.begin(), wav.samples.end(), [](float s) { return s == 0.0f; }));
}

TEST_F(OutputModule, EndsTheSongOnceWhereItsDataEndsAndSavesNothingAfter)
{
    struct Case {
        int total;
        long long end;  // frames
    };
    // Where the length says, part-way through a block; a length of 0 with
    // data (a damaged file); no data at all.
    ASSERT_EQ(0, set(kSaveOutputMode, 2.0f));
    for (const Case& c : {Case{300, 13230}, Case{0, 5}, Case{0, 0}}) {
        SCOPED_TRACE(c.end);
        // Known before the first block, as the decoder would know it.
        stream->SetTotalPlayTime(c.total);
        stream->SetEndFrame(c.end);
        ASSERT_TRUE(player->Play(40));
        const Wav wav = ReadWav(fs::path(folders.Temp()) / "output.wav");
        ASSERT_EQ(c.end, wav.frames());
        for (long n = 0; n < wav.frames(); ++n)
            ASSERT_EQ(received(n, true), wav.samples[static_cast<size_t>(2 * n)]) << n;
        EXPECT_EQ(std::vector<float>{1.0f}, player->Recorded(kLoadFileParameter));
        EXPECT_EQ(static_cast<float>(c.total), player->Recorded(kPlayTimeParameter).back());
    }
}

TEST_F(OutputModule, ALengthAloneEndsNothing)
{
    ASSERT_EQ(0, set(kSaveOutputMode, 2.0f));
    stream->SetTotalPlayTime(100);
    ASSERT_TRUE(player->Play(20));
    EXPECT_LE(20 * kBlock, playedFile().frames()) << "every block saved";
    EXPECT_TRUE(player->Recorded(kLoadFileParameter).empty());
    EXPECT_EQ(100.0f, player->Recorded(kPlayTimeParameter).back());
}

TEST_F(OutputModule, DeviceModesPlayOnTheNullDevice)
{
    ASSERT_EQ(0, set(kOutputDevice, nullDevice()));
    for (float mode : {0.0f, 1.0f}) {
        std::error_code ignored;
        fs::remove(fs::path(folders.Temp()) / "output.wav", ignored);
        ASSERT_EQ(0, set(kSaveOutputMode, mode));
        ASSERT_TRUE(player->Play(3));
        if (mode == 0.0f) {
            EXPECT_FALSE(fs::exists(fs::path(folders.Temp()) / "output.wav"));
            continue;
        }
        const Wav wav = playedFile();
        ASSERT_GE(wav.frames(), 3 * kBlock);
        for (long n = 0; n < 3 * kBlock; ++n)
            ASSERT_EQ(received(n, false), wav.samples[static_cast<size_t>(2 * n + 1)]) << n;
    }
}

// A seek lands while the device takes a block, nearly always: the time
// published when that block has been played is already the new position,
// never the one the block was counted at before the seek.
TEST_F(OutputModule, ASeekWhileTheDeviceTakesABlockIsPublishedWhenTheBlockEnds)
{
    ASSERT_EQ(0, set(kOutputDevice, nullDevice()));
    ASSERT_EQ(0, set(kSaveOutputMode, 0.0f));
    stream->SetTotalPlayTime(-1);
    float before = -1.0f;
    ASSERT_TRUE(player->Play(6, [&] {
        // The parameter itself: the callbacks may be blocks behind the module.
        ASSERT_TRUE(WaitFor([&] { return value(kPlayTimeParameter) >= 92.0f; }));
        stream->SetCurrentPlayTime(60000);
        // The last time published before the seek (or already the seek's):
        // the block under way was counted after it and ends after the seek.
        before = value(kPlayTimeParameter);
        ASSERT_TRUE(WaitFor([&] { return value(kPlayTimeParameter) >= 60000.0f; }));
    }));
    // A callback reads the time when it runs, so it may skip one; none
    // delivers a time between the last before the seek and the seek's.
    for (float time : player->Recorded(kPlayTimeParameter))
        EXPECT_TRUE(time <= before || time >= 60000.0f) << time << " published after " << before;
}

TEST_F(OutputModule, TheFileNeverLandsOutsideTheTempFolder)
{
    ASSERT_EQ(0, set(kSaveOutputMode, 2.0f));
    ASSERT_EQ(0, editor->SetParameterStringAndWait(kOutputFileName, L"../escape/take", 0, false));
    ASSERT_TRUE(player->Play(2));
    EXPECT_GE(playedFile("take.wav").frames(), 2 * kBlock);
    std::vector<std::string> top;
    for (const auto& entry : fs::directory_iterator(folders.Root()))
        top.push_back(entry.path().filename().string());
    std::sort(top.begin(), top.end());
    EXPECT_EQ((std::vector<std::string>{"App", "Log", "Temp"}), top);
}


// A device that opens and then takes no sound (its server hung): the play
// fails within the stall limit instead of holding the render thread, so the
// stop and the disconnect that wait for it end.
TEST_F(OutputModule, ADeviceThatStopsTakingSoundFailsThePlayInsteadOfHoldingIt)
{
    InChild("stall", [&](const Expect& expect) {
        expect(deviceNames().front() == L"" SONVIA_TEST_SOUND_SYSTEM_DEVICE, "the stand-in's device is the default");
        expect(editor->SetParameterValueAndWait(kOutputDevice, 0.0f, 0, true) == 0, "it opens");
        float runtimeError = 0.0f;
        transport->Play(false);
        expect(WaitFor([&] {
                   editor->GetParameterValue(13, runtimeError, 0);
                   return runtimeError != 0.0f;
               }),
               "the play fails");
        transport->Stop(false);
    });
}

// A choice set while an earlier one's open waits (its delivery waits behind
// it) is not undone when that open is refused: the earlier one fails, the
// later one is the choice in effect, and neither is told otherwise.
TEST_F(OutputModule, AChoiceSetWhileAnEarlierOpenWaitsIsNotUndoneByItsRefusal)
{
    InChild("wait-open", [&](const Expect& expect) {
        expect(deviceNames() == std::vector<std::wstring>{L"" SONVIA_TEST_SOUND_SYSTEM_DEVICE, L"Null"}, "the list");
        expect(set(kOutputDevice, 1.0f) == 0, "the listed Null is the device in use");
        int earlier = -1;
        int later = -1;
        std::thread first([&] { earlier = set(kOutputDevice, 0.0f); });
        expect(WaitFor([] { return sonvia_test_sound_system_waiting_now() == 1; }), "the stand-in's open waits");
        std::thread second([&] { later = set(kOutputDevice, -1.0f); });
        expect(WaitFor([&] { return value(kOutputDevice) == -1.0f; }), "the later choice is set");
        sonvia_test_sound_system_let_go_now(1);
        first.join();
        second.join();
        expect(earlier == 1, "the refused open fails");
        expect(later == 0, "the later choice succeeds");
        expect(value(kOutputDevice) == -1.0f, "the later choice is in effect");
    });
}

// A stop (or a choice) that closes a stream whose abort waits returns without
// waiting for it: the next open waits behind it instead, each call timed from
// its own start, so the sound system still answers.
TEST_F(OutputModule, AStopNeverWaitsForItsStreamsAbort)
{
    InChild("wait-abort", [&](const Expect& expect) {
        auto abortWaits = [] { return WaitFor([] { return sonvia_test_sound_system_waiting_now() == 1; }); };
        expect(deviceNames().front() == L"" SONVIA_TEST_SOUND_SYSTEM_DEVICE, "the stand-in's device is the default");
        // Only tried: it opens and is closed again.
        expect(editor->SetParameterValueAndWait(kOutputDevice, 0.0f, 0, true) == 0, "it opens");
        expect(abortWaits(), "the tried stream's abort waits");
        for (int play = 0; play < 2; ++play) {
            // The play's open waits behind that abort until it is let go.
            expect(static_cast<bool>(player->Play(2, [] { sonvia_test_sound_system_let_go_now(0); })),
                   "a song plays and stops");
            expect(abortWaits(), "the stop's abort waits");
        }
        expect(whyOnlyNull().empty(), "the sound system still answers");
        sonvia_test_sound_system_let_go_now(0);
    });
}

// The sound system as the stand-in plays it: one that answers, one whose
// start never returns and one whose device never opens. The module lists
// and opens within its time limit, and where the sound system did not answer
// it says why in "DeviceNames" item 2 and plays on the Null device: a song
// still plays, and the engine stops and disconnects. A sound system that did
// not answer stays so for the process, so each case runs in a child of its own.
struct SoundSystemCase {
    const char* mode;
    bool answers;
    std::vector<std::wstring> listed;
    bool deviceOpens;
};

void PrintTo(const SoundSystemCase& c, std::ostream* os)
{
    *os << c.mode;
}

class OutputModuleSoundSystem : public OutputModule, public ::testing::WithParamInterface<SoundSystemCase> {};

TEST_P(OutputModuleSoundSystem, ListsAndOpensWithinTheTimeLimitElsePlaysOnTheNullDevice)
{
    const SoundSystemCase& c = GetParam();
    InChild(c.mode, [&](const Expect& expect) {
        expect(deviceNames() == c.listed, "the list");
        // Forced: the first device is the choice already, and is only tried when chosen.
        expect(editor->SetParameterValueAndWait(kOutputDevice, 0.0f, 0, true) == (c.deviceOpens ? 0 : 1),
               "choosing the first device");
        expect(value(kOutputDevice) == 0.0f, "the first device is the choice in effect");
        expect(whyOnlyNull().empty() == c.answers, "item 2 says whether the sound system answered");
        expect(static_cast<bool>(player->Play(3)), "a song plays");
        expect(deviceNames() == c.listed, "the list again, at once");
        transport->Stop(false);
    });
}

INSTANTIATE_TEST_SUITE_P(
    SoundSystems, OutputModuleSoundSystem,
    ::testing::Values(SoundSystemCase{"devices", true, {L"" SONVIA_TEST_SOUND_SYSTEM_DEVICE, L"Null"}, true},
                      SoundSystemCase{"hang-start", false, {L"Null"}, true},
                      SoundSystemCase{"hang-open", false, {L"" SONVIA_TEST_SOUND_SYSTEM_DEVICE, L"Null"}, false}),
    [](const ::testing::TestParamInfo<SoundSystemCase>& info) {
        std::string name = info.param.mode;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

}  // namespace
