// Output device and buffer size, kept in the "audio" options section, and the
// input module's file types.
#include "EngineTestSupport.h"

#include "helpers/Utf8Text.h"
#include "settings/PropertyEventArgs.h"

#include <algorithm>
#include <cstring>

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

TEST_F(EngineTest, DevicesAreChosenByNameAndUnknownOnesChangeNothing)
{
    Start();
    std::vector<std::wstring> names;
    engine->GetOutputDeviceNames(names);
    ASSERT_FALSE(names.empty());
    const int null = Services::Engine::FindOutputDevice(names, L"Null");
    ASSERT_GE(null, 0);
    EXPECT_EQ(null, engine->GetOutputDevice());

    engine->SetOutputDevice(L"No Such Device");
    engine->SetOutputDeviceIndex(static_cast<int>(names.size()));
    engine->SetOutputDeviceIndex(-1);
    EXPECT_EQ(null, engine->GetOutputDevice());
    EXPECT_EQ(L"Null", engine->GetOutputDeviceName());
    engine->SetOutputDeviceIndex(null);
    EXPECT_EQ(null, engine->GetOutputDevice());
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

TEST_F(EngineTest, ASavedDeviceMissingAtStartIsKeptUntilTheUserChoosesAnother)
{
    Start();
    PropertyMap* audio = host.GetOptions().GetSection(L"audio");
    audio->Set(L"OutputDevice", L"USB Headset (unplugged)");
    host.GetOptions().FireChanged(0);
    EXPECT_EQ(L"Null", engine->GetOutputDeviceName()) << "it plays on a device there is";

    // Saved twice (the options dialog's OK, then the exit).
    for (int save = 0; save < 2; ++save) {
        host.GetOptions().FireChanged(1);
        EXPECT_EQ(L"USB Headset (unplugged)", audio->Get(L"OutputDevice")) << "save " << save;
    }
    // A name the list lacks is no choice either.
    engine->SetOutputDevice(L"No Such Device");
    host.GetOptions().FireChanged(1);
    EXPECT_EQ(L"USB Headset (unplugged)", audio->Get(L"OutputDevice"));

    std::vector<std::wstring> names;
    engine->GetOutputDeviceNames(names);
    engine->SetOutputDeviceIndex(Services::Engine::FindOutputDevice(names, L"Null"));
    host.GetOptions().FireChanged(1);
    EXPECT_EQ(L"Null", audio->Get(L"OutputDevice")) << "the user's choice replaces it";
}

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
