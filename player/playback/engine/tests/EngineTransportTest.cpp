// Play, pause, stop, the play position and the end of a song, on the "Null"
// device with generated WAV files; every marshalled event runs on the test's
// main thread, the GUI thread here.
#include "EngineTestSupport.h"

#include "helpers/Utf8Text.h"

#include "IAudioEngine.h"
#include "IParameterEditor.h"

namespace Sonvia::Testing {
namespace {

constexpr int kAudioSeekControl = 4;

float SeekControl()
{
    float value = 0.0f;
    SNV_GetEngineInstance()->GetParameterEditor()->GetParameterValue(kAudioSeekControl, value, 0);
    return value;
}

TEST_F(EngineTest, PlayPauseAndStopAreAnnouncedOnTheGuiThread)
{
    Start();
    EventRecorder states(engine->StateChange, KeepState);
    EventRecorder times(engine->TimeChange);
    engine->LoadFile(Helpers::FromUtf8(WriteWav("song.wav", 2, 20.0)));
    ASSERT_TRUE(PumpUntil([&] { return states.Count() >= 1; }));
    EXPECT_EQ(L"1", states.Values().back());
    EXPECT_TRUE(engine->IsPlaying());
    EXPECT_EQ(20000, engine->GetTotalTime());

    const int firstTime = engine->GetCurrentTime();
    const int firstTicks = times.Count();
    ASSERT_TRUE(PumpUntil([&] { return times.Count() > firstTicks + 3 && engine->GetCurrentTime() > firstTime; }));

    engine->Pause();
    ASSERT_TRUE(PumpUntil([&] { return states.Values().back() == L"2"; }));
    EXPECT_TRUE(engine->IsPaused());
    engine->Stop();
    ASSERT_TRUE(PumpUntil([&] { return states.Values().back() == L"0"; }));
    EXPECT_FALSE(engine->IsPlaying());
    EXPECT_EQ((std::vector<std::wstring>{L"1", L"2", L"0"}), states.Values());
    EXPECT_TRUE(states.AllOn(mainThread));
    EXPECT_TRUE(times.AllOn(mainThread));
}

TEST_F(EngineTest, SetCurrentTimeSeeksByTheDistanceFromWhereItIs)
{
    Start();
    EventRecorder states(engine->StateChange, KeepState);
    engine->LoadFile(Helpers::FromUtf8(WriteWav("long.wav", 2, 60.0)));
    ASSERT_TRUE(PumpUntil([&] { return states.Count() >= 1; }));
    engine->Pause();
    ASSERT_TRUE(PumpUntil([&] { return engine->IsPaused(); }));

    // A block still on its way when the pause came (late on a busy machine)
    // may move the clock once more after the service read it: each seek lands
    // within a block of its goal.
    engine->SetCurrentTime(10000);
    ASSERT_TRUE(PumpUntil([&] { return engine->GetCurrentTime() > 9000; }));
    PumpEngineQueue();
    const int settled = engine->GetCurrentTime();
    EXPECT_NEAR(10000, settled, 100);

    engine->SetCurrentTime(30000);
    PumpEngineQueue();
    EXPECT_NEAR(static_cast<float>(30000 - settled), SeekControl(), 100.0f);
    ASSERT_TRUE(PumpUntil([&] { return engine->GetCurrentTime() > 29000; }));
    PumpEngineQueue();
    EXPECT_NEAR(30000, engine->GetCurrentTime(), 100);
}

TEST_F(EngineTest, TheEndOfASongAsksForTheNextOneOnce)
{
    Start();
    EventRecorder next(engine->LoadNext);
    EventRecorder times(engine->TimeChange);
    engine->LoadFile(Helpers::FromUtf8(WriteWav("short.wav", 2, 0.5)));
    ASSERT_TRUE(PumpUntil([&] { return next.Count() == 1; }));
    // Playing on past the end (silence) asks nothing more.
    const int ticks = times.Count();
    ASSERT_TRUE(PumpUntil([&] { return times.Count() > ticks + 10; }));
    EXPECT_EQ(1, next.Count());
    EXPECT_TRUE(next.AllOn(mainThread));
    EXPECT_TRUE(host.PlayCurrentEntryCalls().empty());
}

TEST_F(EngineTest, WithoutAutoAdvanceTheEndPausesAndHoldsTheRequestUntilSwitchedOn)
{
    Start();
    EventRecorder next(engine->LoadNext);
    EventRecorder states(engine->StateChange, KeepState);
    engine->SetAutoAdvance(false);
    engine->LoadFile(Helpers::FromUtf8(WriteWav("short.wav", 2, 0.5)));
    ASSERT_TRUE(PumpUntil([&] { return engine->IsPaused(); }));
    ASSERT_TRUE(PumpUntil([&] { return !states.Values().empty() && states.Values().back() == L"2"; }));
    EXPECT_EQ(0, next.Count());

    engine->SetAutoAdvance(true);
    EXPECT_EQ(1, next.Count());
    EXPECT_EQ((std::vector<bool>{true}), host.PlayCurrentEntryCalls());
    engine->SetAutoAdvance(true);
    EXPECT_EQ(1, next.Count());
    EXPECT_EQ(1u, host.PlayCurrentEntryCalls().size());
}

void IgnoreResult(int, const std::wstring&, API::MetaMap*, void*)
{
}

TEST_F(EngineTest, InCallbackModeTheEndOfASongStops)
{
    Start();
    EventRecorder next(engine->LoadNext);
    EventRecorder states(engine->StateChange, KeepState);
    engine->LoadFileWithCallback(Helpers::FromUtf8(WriteWav("short.wav", 2, 0.5)), &IgnoreResult, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return !states.Values().empty() && states.Values().back() == L"0"; }));
    EXPECT_EQ((std::vector<std::wstring>{L"1", L"0"}), states.Values());
    EXPECT_FALSE(engine->IsPlaying());
    EXPECT_EQ(0, next.Count());

    // The next load leaves callback mode.
    engine->LoadFile(Helpers::FromUtf8(WriteWav("short2.wav", 2, 0.5)));
    ASSERT_TRUE(PumpUntil([&] { return next.Count() == 1; }));
}

}  // namespace
}  // namespace Sonvia::Testing
