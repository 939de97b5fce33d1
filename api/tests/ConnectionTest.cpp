// Connecting and disconnecting, the calls without an engine, the last error,
// and what crosses the C boundary when things go wrong.
#include "ApiEngine.h"

#include "KovaErrors.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Checks the C functions around the engine's lifetime: with no engine, on connecting twice, after
// disconnecting and during initialisation, as well as refused arguments and the way engine errors
// turn into a status and a last error. Many tests connect without the graph, so module parameters
// do not exist and calls on them fail in a known way. InitializeWhileHeld instead parks the update
// thread in a callback through UpdateThreadHold and watches what SNV_Initialize does meanwhile.
// This stub only serves as a callback to register and remove.
void CallbackLogStub(int, int, void*) {}

// Needs a process in which no engine is connected, which the first assertion makes sure of.
// SNV_Initialize is the exception to the zeros: it answers 1.
TEST(WithoutEngine, EveryCallDoesNothingAndAnswersZero)
{
    ASSERT_EQ(nullptr, SNV_GetEngineInstance());
    EXPECT_EQ(1, SNV_Initialize());
    EXPECT_EQ(0, SNV_Disconnect());
    ASSERT_NE(nullptr, SNV_GetLastError());
    EXPECT_STREQ(L"", SNV_GetLastError());

    SNV_AudioFileChannels record{};
    // The -7 values and the true flag are marks: a call that wrote to its out pointer without an
    // engine would change them.
    record.count = -7;
    bool flag = true;
    float value = -7.0f;
    int number = -7;
    const float* block = nullptr;
    const float samples[] = {1.0f, 2.0f};
    // std::function lets plain C functions and lambdas with their arguments share one list. The
    // number printed on a failure is the position in this list, counted from 0.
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

    // The current play time and the output device do write without an engine. The number is set to
    // -7 before each call, so the 0 must come from that call.
    number = -7;
    EXPECT_EQ(0, SNV_GetCurrentPlayTime(&number));
    EXPECT_EQ(0, number) << "the play time reads 0 without an engine";
    number = -7;
    EXPECT_EQ(0, SNV_GetOutputDevice(&number));
    EXPECT_EQ(0, number);
}

// Connecting again answers 0 and keeps the engine. Connects are not counted: after two of them a
// single disconnect clears the instance. Initialising then fails, while one more disconnect still
// answers 0.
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

// The text logged at level 5 is kept, and the later ones at levels 3 and 9 must not replace it.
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

TEST(Connection, EngineParameterErrorsComeBackAsAStatusWithTheLastError)
{
    // Connected without the graph: no module parameter exists.
    ApiEngine api(WithoutGraph());
    ASSERT_EQ(0, api.connectResult);
    // 27 is what an unknown parameter id comes back as. The last error names the id, 500 for the
    // bass, and the engine call that refused it: SetParameterValue here, RegisterCallback further
    // down.
    EXPECT_EQ(27, SNV_SetBass(3.0f));
    EXPECT_STREQ(L"An invalid parameter ID was used, 500, in call to SetParameterValue", SNV_GetLastError());
    EXPECT_EQ(27, SNV_SetOutputDevice(1));
    EXPECT_EQ(27, SNV_SetListenerRotationCallback(CallbackLogStub, nullptr));
    EXPECT_STREQ(L"An invalid parameter ID was used, 300, in call to RegisterCallback", SNV_GetLastError());
    float volume = 1.0f;
    EXPECT_EQ(27, SNV_GetPrimaryVolume(&volume));
    EXPECT_EQ(1.0f, volume) << "nothing is written";
}

// Holds the engine's parameter update thread in a callback until released.
class UpdateThreadHold {
public:
    // Only the first call blocks: it marks the thread as held, wakes the test and waits. mHeld is
    // not reset, so later calls return at once and one object can hold the thread a single time.
    static void Hold(int, int, void* user)
    {
        auto* self = static_cast<UpdateThreadHold*>(user);
        std::unique_lock<std::mutex> lock(self->mMutex);
        if (self->mHeld)
            return;
        self->mHeld = true;
        self->mChanged.notify_all();
        // The wait gives up the mutex while it sleeps, so WaitUntilHeld and Release can take it.
        // The condition covers spurious wake-ups and a Release that came first.
        self->mChanged.wait(lock, [self] { return self->mReleased; });
    }
    // Gives false after 20 seconds, so a callback that is not called fails the test instead of
    // hanging it.
    bool WaitUntilHeld()
    {
        std::unique_lock<std::mutex> lock(mMutex);
        return mChanged.wait_for(lock, std::chrono::seconds(20), [this] { return mHeld; });
    }
    // Can be called early or more than once, since mReleased stays true. The fixture relies on
    // this: both Initialize and TearDown may release.
    void Release()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mReleased = true;
        mChanged.notify_all();
    }

private:
    std::mutex mMutex;
    std::condition_variable mChanged;
    bool mHeld = false;
    bool mReleased = false;
};

// The graph's configured values travel to the modules as queued changes; the
// caller must not get the graph (and set something that a late configured
// value then overwrites) before they have arrived. The graph is built while
// the update thread is held, which is released only once the graph exists and
// SNV_Initialize has not come back for a while; what the caller sees is
// looked at before the release.
class InitializeWhileHeld : public ::testing::Test {
protected:
    // The release comes first, because a test may end with the thread still held, and the engine
    // would then be destroyed while its update thread waits in Hold.
    void TearDown() override
    {
        hold.Release();
        api.reset();
    }

    // Connects, parks the update thread through the play state's callback and runs SNV_Initialize
    // on a second thread. It then waits until the graph exists, allows 200 ms for a return that
    // would be too early, and only then lets the update thread go on.
    void Initialize(ApiEngineOptions options)
    {
        constexpr int kAudioPlayState = 8;
        constexpr int kOutputDevice = 603;  // the last module's last parameter
        // Keeps ApiEngine from initialising on its own, since that has to happen further down,
        // with the update thread already held.
        options.initialize = false;
        api = std::make_unique<ApiEngine>(options);
        ASSERT_EQ(0, api->connectResult);
        ASSERT_EQ(0, api->Editor().RegisterParameterCallback(kAudioPlayState, &UpdateThreadHold::Hold, &hold));
        ASSERT_EQ(0, SNV_Play());  // an empty graph plays, and the play state's callback runs
        ASSERT_TRUE(hold.WaitUntilHeld());
        ASSERT_EQ(0, SNV_Stop());

        std::future<int> initialized = std::async(std::launch::async, [] { return SNV_Initialize(); });
        ASSERT_TRUE(WaitFor([&] {
            float value = 0.0f;
            // Until the graph is built the parameter may be unknown and the read may throw. That
            // counts as "not yet"; an exception let through would end the polling.
            try {
                return api->Editor().GetParameterValue(kOutputDevice, value, 0) == 0;
            } catch (...) {
                return false;
            }
        }));
        // A timeout is the expected result here: ready means that SNV_Initialize returned while no
        // queued change could be delivered.
        const bool returnedEarly = initialized.wait_for(std::chrono::milliseconds(200)) == std::future_status::ready;
        // SNV_Initialize is still waiting for the update thread in this case, so get() below would
        // block without the release.
        if (!returnedEarly)
            hold.Release();
        ASSERT_EQ(0, initialized.get());
        EXPECT_FALSE(returnedEarly) << "SNV_Initialize came back with the configured values still queued";
    }

    UpdateThreadHold hold;  // outlives the engine, whose thread it may hold
    std::unique_ptr<ApiEngine> api;
};

// The values are read once, without polling, because they must already be in place when
// SNV_Initialize returns.
TEST_F(InitializeWhileHeld, TheCallerSeesTheConfiguredValuesAndTheItemsTheyAdd)
{
    constexpr int kPosX = 201;
    constexpr int kPosZ = 203;
    constexpr int kEarPos = 207;
    constexpr int kReverbGain = 402;
    REQUIRE_MODULES("libOrvane.so", "libReverb.so");
    Initialize({});
    EXPECT_EQ(72.0f, api->Value(kEarPos)) << "not the room's own 90";
    EXPECT_EQ(-15.0f, api->Value(kReverbGain));
    // Six sources, of which the graph places the first four.
    float value = 0.0f;
    // A source's item is its room channel + 1, so six sources take items 2 to 7 and item 7 belongs
    // to the sixth. Item 5, checked next, is the fourth source.
    EXPECT_NO_THROW(api->Editor().GetParameterValue(kPosX, value, 7)) << "the room has its six sources";
    EXPECT_EQ(0.7f, api->Value(kPosX, 5));
    EXPECT_EQ(0.6f, api->Value(kPosZ, 1)) << "the listener's configured height";
    EXPECT_EQ(0.5f, api->Value(kPosZ, 5));

    // A record made by hand stands for a loaded mono file. Its channel 1 leads to position item 2,
    // which the translation needs to exist already.
    SNV_AudioFileChannels record{};
    record.count = 1;
    record.channels[0] = 1;
    EXPECT_EQ(0, SNV_TranslateSource(&record, 0, 0.25f, 0.75f, true)) << Narrow(SNV_GetLastError());
}

TEST_F(InitializeWhileHeld, TheRoomModuleHasHeardItsConfiguredValues)
{
    constexpr int kPosX = 201;
    Initialize(WithRecordingRoom());
    // One matching delivery anywhere in the list is enough; the others are ignored. Item 0 of this
    // parameter carries the room's width.
    bool heardRoomWidth = false;
    for (const RecordedDelivery& delivery : api->TakeRoomDeliveries())
        heardRoomWidth = heardRoomWidth || (delivery.id == kPosX && delivery.index == 0 && delivery.value == 5.64f);
    EXPECT_TRUE(heardRoomWidth);
}

// With no graph, a call that got as far as a module parameter would come back with 27, as in the
// test on parameter errors. The 1 shows that the argument was refused before that.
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
    // The record's entries run from 0 to 47, so -1 and 48 are the nearest numbers outside on
    // either side.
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
        // Only the two rotation calls are captured. Each prints its line when it refuses a size,
        // so the line must appear exactly twice, and nothing else with it.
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

// 1000 is no power of two, so the size stays at 2048, and the refusal can be seen only in the last
// error, not in the answer. 1024 is taken, but it is polled because the change may arrive after
// the call.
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
