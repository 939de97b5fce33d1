// Transport, the play clock, master volume and mute on a playing graph.
#include "CallbackLog.h"
#include "PlayableGraph.h"

#include <thread>

namespace {

using ApiTransport = PlayableGraph;

// Registers the same callback twice with different user values, then walks through play, pause and
// stop. The second registration also returns 0 yet must not replace the first, so the second log
// has to stay empty to the end.
TEST_F(ApiTransport, PlayPauseStopReachTheStateCallbackOnTheUpdateThread)
{
    CallbackLog& states = heard;
    CallbackLog& second = alsoHeard;
    ASSERT_EQ(0, SNV_SetAudioStateCallback(CallbackLog::Record, &states));
    ASSERT_EQ(0, SNV_SetAudioStateCallback(CallbackLog::Record, &second)) << "already listed";

    EXPECT_EQ(0, SNV_Play());
    EXPECT_EQ(1, SNV_IsPlaying());
    // Each command waits for its own callback before the next is sent. Record reads the parameter
    // when the callback runs, so a pause sent too early could make the first call log 2 instead of
    // 1.
    ASSERT_TRUE(states.WaitForCalls(1));
    EXPECT_EQ(0, SNV_Pause());
    EXPECT_EQ(1, SNV_IsPaused());
    ASSERT_TRUE(states.WaitForCalls(2));
    EXPECT_EQ(0, SNV_Stop());
    EXPECT_EQ(0, SNV_IsPlaying());
    EXPECT_EQ(0, SNV_IsPaused());
    ASSERT_TRUE(states.WaitForCalls(3));

    const std::vector<CallbackCall> calls = states.Calls();
    ASSERT_EQ(3u, calls.size());
    // The state parameter reads 1 while playing, 2 while paused and 0 when stopped, in the order
    // of the three commands above.
    const float expected[] = {1.0f, 2.0f, 0.0f};
    for (size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(8, calls[i].id);
        EXPECT_EQ(0, calls[i].index);
        EXPECT_EQ(expected[i], calls[i].value);
        EXPECT_NE(std::this_thread::get_id(), calls[i].thread);
        EXPECT_EQ(calls[0].thread, calls[i].thread) << "one parameter update thread";
    }
    EXPECT_TRUE(second.Calls().empty()) << "the first user value stays";
    EXPECT_EQ(0, SNV_RemoveAudioStateCallback(CallbackLog::Record));
}

TEST_F(ApiTransport, PauseTogglesAndPlayResumes)
{
    ASSERT_EQ(0, SNV_Play());
    SNV_Pause();
    EXPECT_EQ(1, SNV_IsPaused());
    SNV_Pause();
    EXPECT_EQ(1, SNV_IsPlaying()) << "a second pause resumes";
    SNV_Pause();
    SNV_Play();
    EXPECT_EQ(1, SNV_IsPlaying()) << "play resumes a paused engine";
    SNV_Play();
    EXPECT_EQ(1, SNV_IsPlaying());
}

// Needs a graph that really renders, since the clock is expected to move by itself after SNV_Play
// and to read 0 before it and after SNV_Stop.
TEST_F(ApiTransport, PlayTimeAdvancesWhilePlayingAndStopResetsIt)
{
    CallbackLog& times = heard;
    ASSERT_EQ(0, SNV_SetAudioTimeCallback(CallbackLog::Record, &times));
    int now = -1;
    ASSERT_EQ(0, SNV_GetCurrentPlayTime(&now));
    EXPECT_EQ(0, now);
    ASSERT_EQ(0, SNV_Play());
    // The lambda writes into now, so after success it holds the reading that ended the wait, at
    // least 300, and serves as the base for the next comparison.
    EXPECT_TRUE(WaitFor([&] { return SNV_GetCurrentPlayTime(&now) == 0 && now >= 300; }));
    int later = now;
    EXPECT_TRUE(WaitFor([&] { return SNV_GetCurrentPlayTime(&later) == 0 && later > now; })) << "still advancing";
    ASSERT_TRUE(times.WaitForCalls(2));
    EXPECT_EQ(7, times.Calls().front().id);
    EXPECT_NE(std::this_thread::get_id(), times.Calls().front().thread);

    // Turned off here so that the check after SNV_Stop proves the stop switched it back on. The
    // variables start at the opposite of the expected value, so a getter that writes nothing fails
    // the test.
    SNV_SetContinuousPlay(false);
    bool continuous = true;
    ASSERT_EQ(0, SNV_GetContinuousPlay(&continuous));
    EXPECT_FALSE(continuous);

    ASSERT_EQ(0, SNV_Stop());
    ASSERT_EQ(0, SNV_GetCurrentPlayTime(&now));
    EXPECT_EQ(0, now);
    int total = -1;
    ASSERT_EQ(0, SNV_GetTotalPlayTime(&total));
    EXPECT_EQ(0, total);
    ASSERT_EQ(0, SNV_GetContinuousPlay(&continuous));
    EXPECT_TRUE(continuous) << "stop turns continuous play on again";
    SNV_RemoveAudioTimeCallback(CallbackLog::Record);
}

TEST_F(ApiTransport, MasterVolumeNeverRisesAboveZeroAndMuteIsRead)
{
    float volume = 1.0f;
    // A volume of 3 is accepted with result 0 but reads back as 0, while -12 lies below the
    // ceiling and reads back unchanged.
    EXPECT_EQ(0, SNV_SetMasterVolume(3.0f));
    ASSERT_EQ(0, SNV_GetMasterVolume(&volume));
    EXPECT_EQ(0.0f, volume);
    EXPECT_EQ(0, SNV_SetMasterVolume(-12.0f));
    ASSERT_EQ(0, SNV_GetMasterVolume(&volume));
    EXPECT_EQ(-12.0f, volume);

    bool muted = false;
    EXPECT_EQ(0, SNV_Mute(true));
    // Polled rather than read once, so the test passes even if the mute state changes a little
    // after the call returns.
    EXPECT_TRUE(WaitFor([&] { return SNV_GetMasterMute(&muted) == 0 && muted; }));
    EXPECT_EQ(0, SNV_SetMasterMute(false));
    EXPECT_TRUE(WaitFor([&] { return SNV_GetMasterMute(&muted) == 0 && !muted; }));
}

}  // namespace
