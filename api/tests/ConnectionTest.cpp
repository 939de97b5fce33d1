// Connecting and disconnecting, the calls without an engine, the last error,
// and what crosses the C boundary when things go wrong.
#include "ApiEngine.h"

#include "KovaErrors.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

void CallbackLogStub(int, int, void*) {}

TEST(WithoutEngine, EveryCallDoesNothingAndAnswersZero)
{
    ASSERT_EQ(nullptr, SNV_GetEngineInstance());
    EXPECT_EQ(1, SNV_Initialize());
    EXPECT_EQ(0, SNV_Disconnect());
    ASSERT_NE(nullptr, SNV_GetLastError());
    EXPECT_STREQ(L"", SNV_GetLastError());

    SNV_AudioFileChannels record{};
    record.count = -7;
    bool flag = true;
    float value = -7.0f;
    int number = -7;
    const float* block = nullptr;
    const float samples[] = {1.0f, 2.0f};
    const std::vector<std::function<int()>> calls = {
        SNV_Play, SNV_Pause, SNV_Stop, SNV_IsPlaying, SNV_IsPaused, SNV_GetRuntimeError, SNV_GetLogLevel,
        [] { return SNV_Seek(500); },
        [] { return SNV_SetMasterVolume(-3.0f); },
        [] { return SNV_Mute(true); },
        [] { return SNV_SetOutputDevice(1); },
        [] { return SNV_SetOutputBufferSize(1000); },
        [] { return SNV_SetLogLevel(1); },
        [&] { return SNV_GetTotalPlayTime(&number); },
        [&] { return SNV_GetMasterVolume(&value); },
        [&] { return SNV_GetMasterMute(&flag); },
        [&] { return SNV_GetOutputDeviceNamesSize(&number); },
        [&] { return SNV_LoadPrimaryAudioFile(L"/nowhere/song.wav", &record); },
        [&] { return SNV_LoadSecondaryAudioFile(L"/nowhere/song.wav", &record); },
        [] { return SNV_SetPrimaryVolume(-6.0f); },
        [&] { return SNV_GetCommentaryLoop(&flag); },
        [] { return SNV_SetRoomEnvironment(2); },
        [] { return SNV_RotateListener(90.0f, false); },
        [&] { return SNV_GetListenerRotation(&value); },
        [&] { return SNV_TranslateSource(&record, 0, 0.1f, 0.1f, true); },
        [] { return SNV_SetPlayMotion(-1, true); },
        [] { return SNV_ResetMotionData(-1, 1); },
        [&] { return SNV_GetListenerRotationDataSize(&number); },
        [&] { return SNV_GetListenerRotationData2(&block, &number); },
        [&] { return SNV_LoadListenerRotationData(samples, 2); },
        [] { return SNV_SetAudioStateCallback(CallbackLogStub, nullptr); },
        [] { return SNV_RemoveAudioStateCallback(CallbackLogStub); },
    };
    for (size_t i = 0; i < calls.size(); ++i)
        EXPECT_EQ(0, calls[i]()) << "call " << i;
    EXPECT_EQ(-7, record.count) << "the record is left as it was";
    EXPECT_EQ(-7, number);
    EXPECT_EQ(-7.0f, value);
    EXPECT_TRUE(flag);
    EXPECT_EQ(nullptr, block);

    number = -7;
    EXPECT_EQ(0, SNV_GetCurrentPlayTime(&number));
    EXPECT_EQ(0, number) << "the play time reads 0 without an engine";
    number = -7;
    EXPECT_EQ(0, SNV_GetOutputDevice(&number));
    EXPECT_EQ(0, number);
}

TEST(Connection, SecondConnectHandsBackTheSameEngineAndDisconnectClearsIt)
{
    ApiEngine api(WithoutGraph());
    ASSERT_EQ(0, api.connectResult);
    IAudioEngine* first = SNV_GetEngineInstance();
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(first, pEngine);

    const EnginePaths paths = api.folders.Paths();
    EXPECT_EQ(0, SNV_Connect(&paths));
    EXPECT_EQ(first, SNV_GetEngineInstance());

    EXPECT_EQ(0, SNV_Disconnect());
    EXPECT_EQ(nullptr, SNV_GetEngineInstance());
    EXPECT_EQ(1, SNV_Initialize());
    EXPECT_EQ(0, SNV_Disconnect());
}

TEST(Connection, LoggedErrorsBecomeTheLastError)
{
    ApiEngine api(WithoutGraph());
    ASSERT_EQ(0, api.connectResult);
    SNV_Log(5, L"the disc is scratched");
    EXPECT_STREQ(L"the disc is scratched", SNV_GetLastError());
    SNV_Log(3, L"just so you know");
    SNV_Log(9, L"nowhere");
    EXPECT_STREQ(L"the disc is scratched", SNV_GetLastError()) << "only ERROR and FATAL count";
    EXPECT_EQ(0, SNV_SetLogLevel(1));
    EXPECT_EQ(0, SNV_GetLogLevel()) << "there is no query";
}

TEST(Connection, EngineParameterErrorsReachTheCaller)
{
    // Connected without the graph: no module parameter exists.
    ApiEngine api(WithoutGraph());
    ASSERT_EQ(0, api.connectResult);
    using kova::error::parameters::invalid_parameter_id;
    EXPECT_THROW(SNV_SetBass(3.0f), invalid_parameter_id);
    EXPECT_THROW(SNV_SetOutputDevice(1), invalid_parameter_id);
    EXPECT_THROW(SNV_SetListenerRotationCallback(CallbackLogStub, nullptr), invalid_parameter_id);
    float volume = 1.0f;
    EXPECT_THROW(SNV_GetPrimaryVolume(&volume), invalid_parameter_id);
}

TEST(Connection, OutOfRangeSourcesCountsAndNullPointersAreRefused)
{
    ApiEngine api(WithoutGraph());
    ASSERT_EQ(0, api.connectResult);
    SNV_AudioFileChannels record{};
    float x = 0.0f;
    float y = 0.0f;
    int count = -7;
    const float* xs = nullptr;
    const float* ys = nullptr;
    const float samples[] = {0.1f, 0.2f, 0.3f};
    for (int source : {-1, 48, 1000}) {
        SCOPED_TRACE(source);
        EXPECT_EQ(1, SNV_TranslateSource(&record, source, 0.1f, 0.1f, true));
        EXPECT_EQ(1, SNV_GetSourceTranslation(&record, source, &x, &y));
        EXPECT_EQ(1, SNV_GetSourceTranslationDataSize(&record, source, &count));
        EXPECT_EQ(1, SNV_GetSourceTranslationData2(&record, source, &xs, &ys, &count));
        EXPECT_EQ(1, SNV_LoadSourceTranslationData(&record, source, samples, samples, 3));
    }
    EXPECT_EQ(-7, count);

    for (int bad : {0, -1, -100000}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(1, SNV_LoadListenerTranslationData(samples, samples, bad));
        EXPECT_EQ(1, SNV_LoadSourceTranslationData(&record, 0, samples, samples, bad));
        testing::internal::CaptureStdout();
        EXPECT_EQ(1, SNV_LoadListenerRotationData(samples, bad));
        EXPECT_EQ(1, SNV_SetListenerRotationData(samples, bad));
        EXPECT_EQ("Invalid data size in call to load rotation data.\n"
                  "Invalid data size in call to load rotation data.\n",
                  testing::internal::GetCapturedStdout());
    }
    EXPECT_EQ(1, SNV_GetSourceTranslationData(&record, 0, nullptr, nullptr)) << "loads nothing";

    EXPECT_EQ(1, SNV_LoadPrimaryAudioFile(nullptr, &record));
    EXPECT_EQ(1, SNV_LoadPrimaryAudioFile(L"song.wav", nullptr));
    EXPECT_EQ(1, SNV_TranslateSource(nullptr, 0, 0.1f, 0.1f, true));
    EXPECT_EQ(1, SNV_GetCurrentPlayTime(nullptr));
    EXPECT_EQ(1, SNV_LoadListenerRotationData(nullptr, 3));
}

TEST(OutputBufferSize, OnlyPowersOfTwoAreTaken)
{
    ApiEngine api(WithoutGraph());
    ASSERT_EQ(0, api.connectResult);
    int size = 0;
    ASSERT_EQ(0, SNV_GetOutputBufferSize(&size));
    EXPECT_EQ(2048, size);

    EXPECT_EQ(0, SNV_SetOutputBufferSize(1000)) << "a refusal still answers 0";
    EXPECT_STREQ(L"The audio buffer size must be a power of 2, requested value = 1000", SNV_GetLastError());
    ASSERT_EQ(0, SNV_GetOutputBufferSize(&size));
    EXPECT_EQ(2048, size);

    EXPECT_EQ(0, SNV_SetOutputBufferSize(1024));
    EXPECT_TRUE(WaitFor([&] { return SNV_GetOutputBufferSize(&size) == 0 && size == 1024; }));
}

}  // namespace
