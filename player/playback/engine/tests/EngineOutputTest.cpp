// Output device and buffer size, kept in the "audio" options section, and the
// input module's file types.
#include "EngineTestSupport.h"

#include "helpers/Utf8Text.h"
#include "settings/PropertyEventArgs.h"

#include "IAudioEngine.h"
#include "IParameterEditor.h"
#include "support/StandInSoundSystem.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <ostream>
#include <string>
#include <vector>

namespace Sonvia::Testing {
namespace {

int EngineBufferSize()
{
    int size = 0;
    EXPECT_EQ(0, SNV_GetOutputBufferSize(&size));
    return size;
}

TEST_F(EngineTest, BufferStepsMeetTheEngineSizes)
{
    Start();
    const std::pair<int, int> steps[] = {{3, 4096}, {2, 2048}, {4, 8192}, {1, 1024}, {7, 2048}, {0, 2048}, {-1, 2048}};
    for (const auto& [step, size] : steps) {
        engine->SetOutputBufferSize(step);
        EXPECT_EQ(size, EngineBufferSize()) << "step " << step;
        EXPECT_EQ(step >= 1 && step <= 4 ? step : 2, engine->GetOutputBufferSize()) << "step " << step;
    }
    // A size set around the service reads as no step and is saved as such.
    ASSERT_EQ(0, SNV_SetOutputBufferSize(512));
    EXPECT_EQ(0, engine->GetOutputBufferSize());
    host.GetOptions().FireChanged(1);
    EXPECT_EQ(L"0", host.GetOptions().GetSection(L"audio")->Get(L"OutputBufferSize"));
    int min = 0;
    int max = 0;
    engine->GetOutputBufferSizeRange(&min, &max);
    EXPECT_EQ(2, min);
    EXPECT_EQ(3, max);
    EXPECT_TRUE(host.PlayCurrentEntryCalls().empty());
}

TEST_F(EngineTest, ANewBufferSizeWhilePlayingRestartsTheCurrentEntry)
{
    Start();
    engine->SetOutputBufferSize(2);
    engine->LoadFile(Helpers::FromUtf8(WriteWav("song.wav", 2, 30.0)));
    ASSERT_TRUE(engine->IsPlaying());
    engine->SetOutputBufferSize(2);
    EXPECT_TRUE(engine->IsPlaying());
    EXPECT_TRUE(host.PlayCurrentEntryCalls().empty());

    engine->SetOutputBufferSize(3);
    EXPECT_FALSE(engine->IsPlaying());
    EXPECT_EQ(4096, EngineBufferSize());
    EXPECT_EQ((std::vector<bool>{false}), host.PlayCurrentEntryCalls());
}

TEST(OutputDeviceName, TheLastExactMatchIsTheDevice)
{
    const std::vector<std::wstring> names = {L"Speakers", L"Null", L"USB", L"Speakers", L"speakers"};
    const std::pair<const wchar_t*, int> cases[] = {
        {L"Speakers", 3}, {L"speakers", 4}, {L"Null", 1}, {L"USB", 2}, {L"Headphones", -1}, {L"", -1}, {L"Null ", -1},
    };
    for (const auto& [name, index] : cases)
        EXPECT_EQ(index, Services::Engine::FindOutputDevice(names, name)) << Helpers::ToUtf8(name);
    EXPECT_EQ(-1, Services::Engine::FindOutputDevice({}, L"Null"));
}

class EngineDevicesTest : public EngineTest {
public:
    bool Pump(const std::function<bool()>& condition) { return PumpUntil(condition); }

    using Expect = std::function<void(bool holds, const std::string& what)>;

    // Runs body in a child process of its own with the stand-in sound system
    // in the given mode (a sound system that did not answer stays so for the
    // process). The child then closes the engine, removes the fixture's home
    // (it is not torn down there) and ends with 0 when every expectation held.
    void InChild(const char* mode, const std::function<void(const Expect&)>& body)
    {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        const auto child = [&] {
            bool failed = false;
            const Expect expect = [&failed](bool holds, const std::string& what) {
                if (!holds) {
                    std::cerr << "failed: " << what << "\n";
                    failed = true;
                }
            };
            setenv("SONVIA_TEST_SOUND_SYSTEM", mode, 1);
            body(expect);
            engine->Close();
            started = false;
            std::filesystem::remove_all(home.Root());
            std::_Exit(failed ? 1 : 0);
        };
        EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
    }
};

// The device thread's jobs: each ends by telling OutputDevicesChanged on the
// GUI thread (here the test's, which runs what the marshaller queued).
class DeviceJobs {
public:
    DeviceJobs(EngineDevicesTest& test, Services::Engine& engine)
        : mTest(test), mEngine(engine), mChanges(engine.OutputDevicesChanged)
    {
    }

    // Runs `post` (which posts one job) and waits for that job's end.
    ::testing::AssertionResult Settle(const std::function<void()>& post)
    {
        const int before = mChanges.Count();
        post();
        if (mTest.Pump([&] { return mChanges.Count() > before; }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the device job did not end";
    }

    std::vector<std::wstring> Names()
    {
        std::vector<std::wstring> names;
        mEngine.GetOutputDeviceNames(names);
        return names;
    }

    int Changes() { return mChanges.Count(); }

private:
    EngineDevicesTest& mTest;
    Services::Engine& mEngine;
    EventRecorder mChanges;
};

using Devices = Services::Engine::OutputDevices;

TEST_F(EngineDevicesTest, DevicesAreChosenByNameAndUnknownOnesChangeNothing)
{
    Start();
    DeviceJobs jobs(*this, *engine);
    EXPECT_EQ(Devices::Unknown, engine->GetOutputDevicesState()) << "Null needs no list";
    ASSERT_TRUE(jobs.Settle([&] { engine->RequestOutputDevices(); }));
    EXPECT_EQ(Devices::Listed, engine->GetOutputDevicesState());
    const std::vector<std::wstring> names = jobs.Names();
    ASSERT_FALSE(names.empty());
    const int null = Services::Engine::FindOutputDevice(names, L"Null");
    ASSERT_GE(null, 0);
    EXPECT_EQ(null, engine->GetOutputDevice());

    ASSERT_TRUE(jobs.Settle([&] { engine->SetOutputDevice(L"No Such Device"); }));
    engine->SetOutputDeviceIndex(static_cast<int>(names.size()));
    engine->SetOutputDeviceIndex(-1);
    EXPECT_EQ(null, engine->GetOutputDevice());
    EXPECT_EQ(L"Null", engine->GetOutputDeviceName());
    engine->SetOutputDeviceIndex(null);
    EXPECT_EQ(null, engine->GetOutputDevice());
    EXPECT_TRUE(host.Messages().empty());
}

TEST_F(EngineTest, TheAudioOptionsAreReadWhenLoadedAndWrittenBeforeSaving)
{
    Start();
    PropertyMap* audio = host.GetOptions().GetSection(L"audio");
    audio->Set(L"OutputDevice", L"Null");
    audio->Set(L"OutputBufferSize", L"3");
    audio->Set(L"Stale", L"x");
    host.GetOptions().FireChanged(0);
    EXPECT_EQ(L"Null", engine->GetOutputDeviceName());
    EXPECT_EQ(4096, EngineBufferSize());

    engine->SetOutputBufferSize(2);
    host.GetOptions().FireChanged(1);
    EXPECT_EQ((PropertyMap::Entries{{L"OutputBufferSize", L"2"}, {L"OutputDevice", L"Null"}}), audio->GetEntries());

    // Missing values: no device change, the default buffer.
    audio->Clear();
    engine->SetOutputBufferSize(3);
    host.GetOptions().FireChanged(0);
    EXPECT_EQ(2048, EngineBufferSize());
    EXPECT_EQ(L"Null", engine->GetOutputDeviceName());
}

TEST_F(EngineDevicesTest, ASavedDeviceMissingAtStartIsKeptUntilTheUserChoosesAnother)
{
    Start();
    DeviceJobs jobs(*this, *engine);
    PropertyMap* audio = host.GetOptions().GetSection(L"audio");
    audio->Set(L"OutputDevice", L"USB Headset (unplugged)");
    host.GetOptions().FireChanged(0);
    // The window is up: the saved device is looked for on the device thread.
    ASSERT_TRUE(jobs.Settle([&] { engine->StartOutputDevice(); }));
    EXPECT_EQ(L"Null", engine->GetOutputDeviceName()) << "it plays on a device there is";

    // Saved twice (the options dialog's OK, then the exit).
    for (int save = 0; save < 2; ++save) {
        host.GetOptions().FireChanged(1);
        EXPECT_EQ(L"USB Headset (unplugged)", audio->Get(L"OutputDevice")) << "save " << save;
    }
    // A name the list lacks is no choice either.
    ASSERT_TRUE(jobs.Settle([&] { engine->SetOutputDevice(L"No Such Device"); }));
    host.GetOptions().FireChanged(1);
    EXPECT_EQ(L"USB Headset (unplugged)", audio->Get(L"OutputDevice"));

    engine->SetOutputDeviceIndex(Services::Engine::FindOutputDevice(jobs.Names(), L"Null"));
    host.GetOptions().FireChanged(1);
    EXPECT_EQ(L"Null", audio->Get(L"OutputDevice")) << "the user's choice replaces it";
}

// A device chosen while an earlier choice's job is under way wins: that job
// does not open its device after it. (The stand-in's device is listed in a
// child of its own, so the process's sound system stays the quiet one.)
TEST_F(EngineDevicesTest, TheLastChoiceWinsOverAJobStillUnderWay)
{
    InChild("devices", [&](const Expect& expect) {
        Start();
        DeviceJobs jobs(*this, *engine);
        bool listed = jobs.Settle([&] { engine->RequestOutputDevices(); });
        listed = listed && jobs.Names() == std::vector<std::wstring>{L"" SONVIA_TEST_SOUND_SYSTEM_DEVICE, L"Null"};
        const int before = jobs.Changes();
        engine->SetOutputDevice(L"" SONVIA_TEST_SOUND_SYSTEM_DEVICE);
        engine->SetOutputDevice(L"Null");
        const bool ended = Pump([&] { return jobs.Changes() > before; });
        host.GetOptions().FireChanged(1);
        const bool kept = engine->GetOutputDeviceName() == L"Null" &&
                          host.GetOptions().GetSection(L"audio")->Get(L"OutputDevice") == L"Null";
        std::cerr << "listed " << listed << ", the job ended " << ended << ", Null kept " << kept << "\n";
        expect(listed && ended && kept, "listed, the job ended and Null kept");
    });
}

// The user chooses the stand-in's device, and "Null" while its open waits
// (for the stand-in's word, or for ever): that choice returns at once, and
// "Null" is what plays and what the options keep, whether the open then
// succeeds, is refused or never answers; the song stopped for the first
// choice plays again once, and only a sound system that did not answer is
// told, naming the device it did not open.
struct EarlierOpen {
    const char* name;
    // The stand-in's word: 0 opens, 1 refuses, -1 none (it never answers).
    int word;
};

void PrintTo(const EarlierOpen& c, std::ostream* os)
{
    *os << c.name;
}

class EngineChoiceTest : public EngineDevicesTest, public ::testing::WithParamInterface<EarlierOpen> {
protected:
    static std::wstring WhyOnlyNull()
    {
        const wchar_t* text = nullptr;
        SNV_GetEngineInstance()->GetParameterEditor()->GetParameterString(602, text, 2);
        return text != nullptr ? text : L"";
    }
};

TEST_P(EngineChoiceTest, ALaterChoiceReturnsAtOnceAndWinsWhateverTheOpenBeforeItMeets)
{
    const EarlierOpen& c = GetParam();
    InChild("wait-open", [&](const Expect& expect) {
        Start();
        DeviceJobs jobs(*this, *engine);
        expect(jobs.Settle([&] { engine->RequestOutputDevices(); }), "listed");
        engine->LoadFile(Helpers::FromUtf8(WriteWav("song.wav", 2, 30.0)));
        expect(Pump([&] { return engine->IsPlaying(); }), "a song plays on Null");
        const int before = jobs.Changes();
        engine->SetOutputDevice(L"" SONVIA_TEST_SOUND_SYSTEM_DEVICE);
        expect(Pump([] { return sonvia_test_sound_system_waiting_now() == 1; }), "its open waits");
        engine->SetOutputDevice(L"Null");
        expect(sonvia_test_sound_system_waiting_now() == 1 && WhyOnlyNull().empty(),
               "the later choice returned while the open still waited");
        if (c.word >= 0)
            sonvia_test_sound_system_let_go_now(c.word);
        expect(Pump([&] { return jobs.Changes() >= before + 2; }), "both jobs end");
        int device = 0;
        SNV_GetOutputDevice(&device);
        expect(device == -1 && engine->GetOutputDeviceName() == L"Null", "Null plays");
        host.GetOptions().FireChanged(1);
        expect(host.GetOptions().GetSection(L"audio")->Get(L"OutputDevice") == L"Null", "Null is kept");
        expect(host.PlayCurrentEntryCalls() == std::vector<bool>{false}, "the song plays again, once");
        const std::vector<std::wstring> told = host.Messages();
        expect(c.word >= 0 ? told.empty()
                           : told == std::vector<std::wstring>{L"The sound system did not answer when Sonvia asked "
                                                               L"for the output device \"" SONVIA_TEST_SOUND_SYSTEM_DEVICE
                                                               L"\". Sonvia plays to no device until it is started again."},
               "told: " + (told.empty() ? std::string("nothing") : Helpers::ToUtf8(told[0])));
    });
}

INSTANTIATE_TEST_SUITE_P(EarlierOpens, EngineChoiceTest,
                         ::testing::Values(EarlierOpen{"Opens", 0}, EarlierOpen{"IsRefused", 1},
                                           EarlierOpen{"NeverAnswers", -1}),
                         [](const ::testing::TestParamInfo<EarlierOpen>& info) { return std::string(info.param.name); });

// With "Null" chosen a sound system that does not answer is found only by
// the options dialog's listing, and the box names that.
TEST_F(EngineDevicesTest, WithNullChosenTheBoxNamesTheListingThatDidNotAnswer)
{
    InChild("hang-start", [&](const Expect& expect) {
        Start();
        DeviceJobs jobs(*this, *engine);
        host.GetOptions().GetSection(L"audio")->Set(L"OutputDevice", L"Null");
        host.GetOptions().FireChanged(0);
        const bool ended = jobs.Settle([&] { jobs.Names(); });
        const std::vector<std::wstring> told = host.Messages();
        const bool named = told == std::vector<std::wstring>{L"The sound system did not answer when Sonvia asked for "
                                                             L"the list of output devices. Sonvia plays to no device "
                                                             L"until it is started again."};
        std::cerr << "the job ended " << ended << ", told: " << (told.empty() ? "nothing" : Helpers::ToUtf8(told[0]))
                  << "\n";
        expect(ended && named, "the job ended and the box named the listing");
    });
}

// The sound system that never answers (the stand-in holds its start, or the
// opening of its device): the start's device job gives up within the output
// module's time limit, the user is told once, with the device's name, that
// nothing plays on a device until the next start; the list holds "Null"
// alone where nothing was listed; a song plays on, and the service closes.
// Not answering lasts for the process: each case runs in a child of its own.
struct NotAnsweringCase {
    const char* mode;
    const wchar_t* saved;
    const wchar_t* told;
    std::vector<std::wstring> listed;
    // Else at the first song: the device in use already is opened only to play.
    bool toldAtStart;
};

void PrintTo(const NotAnsweringCase& c, std::ostream* os)
{
    *os << c.mode << " " << Helpers::ToUtf8(c.saved);
}

class EngineNotAnsweringTest : public EngineDevicesTest, public ::testing::WithParamInterface<NotAnsweringCase> {};

TEST_P(EngineNotAnsweringTest, IsToldOnceAndASongPlaysToNoDevice)
{
    const NotAnsweringCase& c = GetParam();
    InChild(c.mode, [&](const Expect& expect) {
        engine->Initialize();
        started = true;
        DeviceJobs jobs(*this, *engine);
        host.GetOptions().GetSection(L"audio")->Set(L"OutputDevice", c.saved);
        host.GetOptions().FireChanged(0);
        expect(jobs.Settle([&] { engine->StartOutputDevice(); }), "the start's device job ends");
        const std::wstring box = std::wstring(L"The sound system did not answer when Sonvia asked for ") + c.told +
                                 L". Sonvia plays to no device until it is started again.";
        auto toldOnce = [&] {
            const std::vector<std::wstring> told = host.Messages();
            return told.size() == 1 && told[0] == box;
        };
        expect(toldOnce() == c.toldAtStart, "told at start, or else not yet");
        engine->LoadFile(Helpers::FromUtf8(WriteWav("song.wav", 2, 30.0)));
        expect(Pump([&] { return engine->IsPlaying() && engine->GetCurrentTime() > 0; }), "a song plays");
        expect(Pump([&] { return engine->GetOutputDevicesState() == Devices::NotAnswering; }), "the state");
        expect(jobs.Names() == c.listed, "the list");
        expect(toldOnce(), "the box: " + (host.Messages().empty() ? std::string("none")
                                                                  : Helpers::ToUtf8(host.Messages()[0])));
        expect(jobs.Settle([&] { engine->SetOutputDevice(L"" SONVIA_TEST_SOUND_SYSTEM_DEVICE); }),
               "a later choice's job ends");
        host.GetOptions().FireChanged(1);
        expect(host.GetOptions().GetSection(L"audio")->Get(L"OutputDevice") == c.saved,
               "the saved choice is kept for the next start");
        expect(host.Messages().size() == 1, "told once");
    });
}

INSTANTIATE_TEST_SUITE_P(
    SoundSystems, EngineNotAnsweringTest,
    ::testing::Values(
        NotAnsweringCase{"hang-start", L"" SONVIA_TEST_SOUND_SYSTEM_DEVICE,
                         L"the output device \"" SONVIA_TEST_SOUND_SYSTEM_DEVICE "\"", {L"Null"}, true},
        NotAnsweringCase{"hang-start", L"", L"the default output device", {L"Null"}, true},
        NotAnsweringCase{"hang-open", L"" SONVIA_TEST_SOUND_SYSTEM_DEVICE,
                         L"the output device \"" SONVIA_TEST_SOUND_SYSTEM_DEVICE "\"",
                         {L"" SONVIA_TEST_SOUND_SYSTEM_DEVICE, L"Null"}, false}),
    [](const ::testing::TestParamInfo<NotAnsweringCase>& info) {
        std::string name = std::string(info.param.mode) + (*info.param.saved != L'\0' ? "_saved" : "_default");
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

TEST_F(EngineTest, FileTypesComeFromTheInputModule)
{
    Start();
    std::vector<std::wstring> import;
    std::vector<std::wstring> links;
    engine->GetImportFileTypes(import);
    engine->GetLinkFileTypes(links);
    for (const wchar_t* type : {L"mp3", L"wav", L"ogg"}) {
        EXPECT_NE(import.end(), std::find(import.begin(), import.end(), type)) << Helpers::ToUtf8(type);
        EXPECT_NE(links.end(), std::find(links.begin(), links.end(), type)) << Helpers::ToUtf8(type);
    }
    EXPECT_NE(import.end(), std::find(import.begin(), import.end(), L"mp2"));
    EXPECT_EQ(links.end(), std::find(links.begin(), links.end(), L"mp2"));
}

TEST_F(EngineTest, ThePrimarySourceNameIsCutToTheBuffer)
{
    Start();
    const std::string song = WriteWav("a-song-with-a-long-name.wav", 2, 1.0);
    engine->LoadFile(Helpers::FromUtf8(song));
    char buffer[8];
    std::memset(buffer, 'x', sizeof buffer);
    engine->GetPrimarySourceName(buffer, 8);
    EXPECT_EQ(song.substr(0, 7), std::string(buffer));
    std::memset(buffer, 'x', sizeof buffer);
    engine->GetPrimarySourceName(buffer, 0);
    engine->GetPrimarySourceName(buffer, -4);
    EXPECT_EQ('x', buffer[0]);
    engine->GetPrimarySourceName(buffer, 1);
    EXPECT_EQ('\0', buffer[0]);
    char whole[4096];
    engine->GetPrimarySourceName(whole, sizeof whole);
    EXPECT_EQ(song, std::string(whole));
}

}  // namespace
}  // namespace Sonvia::Testing
