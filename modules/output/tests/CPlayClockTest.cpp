#include "CPlayClock.h"

#include "ITransportControls.h"

#include <gtest/gtest.h>

namespace {

// The engine's rules for play times: a position is stored only from 0 up to
// the total, or without bound when the total is -1 (unknown length).
class FakeAudioStream : public IAudioStream {
public:
    int GetAudioBufferSize() override { return 2048; }
    void SetAudioBufferSize(int) override {}
    int GetSampleRate() override { return 44100; }
    void SetSampleRate(int) override {}
    int GetTotalPlayTime() override { return total; }
    void SetCurrentPlayTime(int t) override
    {
        if (t >= 0 && (total == -1 || t <= total))
            current = t;
    }
    int GetCurrentPlayTime() override { return current; }
    void SetTotalPlayTime(int t) override
    {
        if (t >= -1)
            total = t;
    }
    int IncrementPlayTime(int) override { return current; }
    int GetActiveListeners() override { return 1; }
    void SetActiveListeners(int) override {}
    int GetMaxListeners() override { return 1; }
    void SetMaxListeners(int) override {}
    void SetContinuousPlay(bool) override {}
    bool IsPlayContinuous() override { return true; }

    int total = 0;
    int current = 0;
};

class PlayClock : public ::testing::Test {
protected:
    // Plays `blocks` blocks; returns how many of them ended the song.
    int play(int blocks, int frames = 2048)
    {
        int ends = 0;
        for (int i = 0; i < blocks; ++i) {
            const CPlayClock::Tick tick = clock.Advance(frames);
            EXPECT_EQ(stream.current, tick.playTime);
            ends += tick.songEnded;
        }
        return ends;
    }

    FakeAudioStream stream;
    CPlayClock clock{&stream};
};

TEST_F(PlayClock, CountsFramesWithoutDrift)
{
    stream.total = 3600000;
    clock.Start(44100);
    EXPECT_EQ(0, play(1));
    EXPECT_EQ(46, stream.current);  // 2048 frames are 46.44 ms
    EXPECT_EQ(0, play(9999));
    // 10000 blocks: 464399.09 ms; adding 46 per block would give 460000.
    EXPECT_EQ(464399, stream.current);
}

TEST_F(PlayClock, IndeterminateLengthAdvancesAndNeverEnds)
{
    stream.total = -1;
    clock.Start(48000);
    EXPECT_EQ(0, play(100000, 480));
    EXPECT_EQ(1000000, stream.current);
}

TEST_F(PlayClock, SongEndsOnceAtItsLengthAndTimeStaysThere)
{
    stream.total = 1000;
    clock.Start(44100);
    EXPECT_EQ(0, play(21));  // 21 blocks: 975 ms
    EXPECT_EQ(1, play(1));
    EXPECT_EQ(1000, stream.current);
    EXPECT_EQ(0, play(50));
    EXPECT_EQ(1000, stream.current);
}

TEST_F(PlayClock, NextSongStartsAFreshCountAndEndsAgain)
{
    stream.total = 500;
    clock.Start(44100);
    EXPECT_EQ(1, play(20));
    // The input module loads the next song: new length, position back to 0.
    stream.total = 300;
    stream.current = 0;
    EXPECT_EQ(0, play(1));
    EXPECT_EQ(46, stream.current);
    EXPECT_EQ(1, play(10));
    EXPECT_EQ(300, stream.current);
}

TEST_F(PlayClock, FollowsASeekMadeElsewhere)
{
    stream.total = 100000;
    clock.Start(44100);
    play(10);
    stream.current = 60000;
    play(1);
    EXPECT_EQ(60046, stream.current);
    // Back to the start of a song that had already ended arms the end again.
    stream.current = 100000;
    EXPECT_EQ(1, play(1));
    stream.current = 0;
    EXPECT_EQ(0, play(1));
    stream.current = 99990;
    EXPECT_EQ(1, play(1));
}

TEST_F(PlayClock, NothingLoadedKeepsTheTimeAtZeroUntilALengthIsKnown)
{
    clock.Start(44100);
    EXPECT_EQ(0, play(100));
    EXPECT_EQ(0, stream.current);
    // A length that arrives later counts from then, not from the start of play.
    stream.total = 10000;
    play(1);
    EXPECT_EQ(46, stream.current);
}

TEST_F(PlayClock, StartContinuesFromTheStreamPosition)
{
    stream.total = 100000;
    stream.current = 5000;
    clock.Start(44100);
    play(1);
    EXPECT_EQ(5046, stream.current);
}

}  // namespace
