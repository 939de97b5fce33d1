// The listener and the song's channels in the room, room settings, and
// motion: arming the recorder, a recording moved out of the engine and back,
// and the motion-data flag.
#include "EngineTestSupport.h"

#include "helpers/Utf8Text.h"

#include <vector>

namespace Sonvia::Testing {
namespace {

// Asks the engine directly instead of the service, so a test sees what really reached it.
bool PlayMotion(int target)
{
    bool on = false;
    EXPECT_EQ(0, SNV_GetPlayMotion(target, &on));
    return on;
}

bool RecordMotion(int target)
{
    bool on = false;
    EXPECT_EQ(0, SNV_GetRecordMotion(target, &on));
    return on;
}

// The engine's own sample count, cheap enough to poll while a recording grows.
int RotationSamples()
{
    int count = 0;
    SNV_GetListenerRotationDataSize(&count);
    return count;
}

TEST_F(EngineTest, PlacesTheListenerAndTheSongsChannelsInsideTheRoom)
{
    Start();
    EventRecorder moves(engine->TranslationUpdate, KeepMotion);
    // Both coordinates lie outside the room's 0 to 1 range: 1.5 is held at 1 and -0.2 at 0, as the
    // reading further down shows. The event is expected as soon as the call returns, with no
    // pumping in between.
    engine->MoveSource(1, 1.5f, -0.2f);
    ASSERT_GE(moves.Count(), 1);
    EXPECT_EQ(L"2 1 0 -1", moves.Values().at(0));
    // Only the second coordinate is out of range, so 0.5 stays as it is and 2.0 becomes 1.
    engine->TranslateListener(0.5f, 2.0f);
    engine->RotateListener(45.0f);
    engine->SetRoomIntensity(5);
    engine->SetRoomEnvironment(7);
    // The settings are read back only after the queue has been worked off.
    PumpEngineQueue();

    float x = -1.0f;
    float y = -1.0f;
    engine->GetPrimarySourceTranslation(1, &x, &y);
    EXPECT_EQ(1.0f, x);
    EXPECT_EQ(0.0f, y);
    engine->GetListenerTranslation(&x, &y);
    EXPECT_EQ(0.5f, x);
    EXPECT_EQ(1.0f, y);
    float degrees = 0.0f;
    engine->GetListenerRotation(&degrees);
    EXPECT_EQ(45.0f, degrees);
    float intensity = 0.0f;
    ASSERT_EQ(0, SNV_GetRoomIntensity(&intensity));
    // The two sides use different scales: the service's intensity 5 is 3.0 in the engine, and the
    // service turns it back into 5.
    EXPECT_EQ(3.0f, intensity);
    EXPECT_EQ(5, engine->GetRoomIntensity());
    EXPECT_EQ(7, engine->GetRoomEnvironment());
    EXPECT_TRUE(moves.AllOn(mainThread));

    // Only source 0 exists.
    engine->TranslateSource(1, 0, 0.1f, 0.1f, true);
    // A source that does not exist reads as zero channels and an empty name, not as an error.
    EXPECT_EQ(0, engine->GetSourceChannelCount(1));
    EXPECT_EQ(L"", engine->GetSourceName(1));
}

TEST_F(EngineTest, ArmingTheRecorderDependsOnRecordModeWhilePlaying)
{
    Start();
    // The expected flags follow two rules: motion plays exactly when the recorder is not enabled,
    // and it records only when live and enable are both true. With live false and enable true,
    // neither happens.
    struct Case {
        bool live;
        bool enable;
        bool playMotion;
        bool recording;
    };
    const Case cases[] = {
        {false, true, false, false},
        {false, false, true, false},
        {true, true, false, true},
        {true, false, true, false},
    };
    engine->LoadFile(Helpers::FromUtf8(WriteWav("song.wav", 2, 30.0)));
    // The rows share one engine and one playing song, so each starts from the state the row before
    // it left.
    for (const Case& c : cases) {
        // The mode is set before the recorder is armed, because arming looks at it to decide
        // whether recording begins.
        ASSERT_TRUE(engine->ExecuteCommand(L"RecordMode", {L"0", c.live ? L"1" : L"0"}));
        engine->SetRecordEnable(0, c.enable);
        PumpEngineQueue();
        EXPECT_EQ(c.playMotion, PlayMotion(0)) << "live " << c.live << ", enable " << c.enable;
        EXPECT_EQ(c.recording, RecordMotion(0)) << "live " << c.live << ", enable " << c.enable;
        EXPECT_EQ(c.recording, engine->GetRecordMotion(0));
    }
}

TEST_F(EngineTest, ARecordedRotationComesOutGoesAwayAndLoadsBack)
{
    Start();
    EventRecorder status(engine->UpdateMotionStatus);
    engine->LoadFile(Helpers::FromUtf8(WriteWav("song.wav", 2, 30.0)));
    ASSERT_TRUE(engine->ExecuteCommand(L"RecordMode", {L"0", L"1"}));
    engine->SetRecordEnable(0, true);
    float degrees = 0.0f;
    // Each poll turns the listener another 5 degrees, so there is fresh movement to record until
    // more than 4 samples exist.
    ASSERT_TRUE(PumpUntil([&] {
        degrees += 5.0f;
        engine->RotateListener(degrees);
        return RotationSamples() > 4;
    }));
    engine->SetRecordEnable(0, false);
    EXPECT_TRUE(engine->IsMotionDataPresent());

    const float* data = nullptr;
    int count = 0;
    engine->GetListenerRotationData(&data, &count);
    ASSERT_GT(count, 4);
    // Copied now, because the test does not own the memory behind the pointer and the reset below
    // discards the recording.
    const std::vector<float> recorded(data, data + count);

    engine->ResetMotion();
    // One sample may remain after a reset. That does not count as motion data, since the flag
    // needs more than one.
    EXPECT_LE(RotationSamples(), 1);
    EXPECT_FALSE(engine->IsMotionDataPresent());

    // Whole in the engine when the loader returns.
    engine->LoadListenerRotationData(recorded.data(), static_cast<int>(recorded.size()));
    EXPECT_TRUE(engine->IsMotionDataPresent());
    const int statusBefore = status.Count();
    // The refresh works the flag out again from what the engine holds and raises one status event,
    // even though the flag does not change.
    engine->RefreshMotionStatus();
    EXPECT_TRUE(engine->IsMotionDataPresent());
    EXPECT_EQ(statusBefore + 1, status.Count());
    engine->GetListenerRotationData(&data, &count);
    // Compared exactly, so the round trip must keep the number of samples and every value.
    EXPECT_EQ(recorded, std::vector<float>(data, data + count));
}

TEST_F(EngineTest, LoadersSetTheMotionFlagForMoreThanOneSample)
{
    Start();
    const float xs[] = {0.1f, 0.2f};
    const float ys[] = {0.3f, 0.4f};
    engine->ResetMotion();
    ASSERT_FALSE(engine->IsMotionDataPresent());

    // A single sample is a position without movement and leaves the flag off; the second load,
    // with two, turns it on.
    engine->LoadListenerRotationData(xs, 1);
    EXPECT_FALSE(engine->IsMotionDataPresent());
    engine->LoadListenerRotationData(xs, 2);
    EXPECT_TRUE(engine->IsMotionDataPresent());

    // The Echoverse manager is about to load another Echoverse.
    host.SkinPreLoad.Fire(nullptr, false);
    // The event alone clears the flag, and motion playback is on afterwards.
    EXPECT_FALSE(engine->IsMotionDataPresent());
    EXPECT_TRUE(engine->GetPlayMotion());

    // Channel 2 of a stereo song does not exist: nothing loads, the flag is set.
    engine->LoadSourceTranslationData(0, 2, xs, ys, 2);
    EXPECT_TRUE(engine->IsMotionDataPresent());
    // The loader set the flag from the count of 2 it was given; the refresh asks the engine, finds
    // nothing stored and clears it.
    engine->RefreshMotionStatus();
    EXPECT_FALSE(engine->IsMotionDataPresent());

    // Channels count from 0, so 1 is the second channel of a stereo source and this load survives
    // the refresh.
    engine->LoadSourceTranslationData(0, 1, xs, ys, 2);
    engine->RefreshMotionStatus();
    EXPECT_TRUE(engine->IsMotionDataPresent());
    const float* x = nullptr;
    const float* y = nullptr;
    int count = 0;
    engine->GetSourceTranslationData(0, 1, &x, &y, &count);
    ASSERT_EQ(2, count);
    // The last sample of each array is checked, which would also reveal swapped coordinates: 0.2
    // belongs to x and 0.4 to y.
    EXPECT_EQ(0.2f, x[1]);
    EXPECT_EQ(0.4f, y[1]);
}

}  // namespace
}  // namespace Sonvia::Testing
