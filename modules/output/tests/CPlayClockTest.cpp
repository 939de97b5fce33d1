#include "CPlayClock.h"

#include "ITransportControls.h"

#include <gtest/gtest.h>

#include <algorithm>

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
        if (t >= 0 && (total == -1 || t <= total)) {
            current = t;
            ++moves;
        }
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
    void SetEndFrame(long long frame) override { end = frame < 0 ? -1 : frame; }
    long long GetEndFrame() override { return end; }
    unsigned GetPlayTimeMoves() override { return moves; }

    int total = 0;
    int current = 0;
    long long end = -1;
    unsigned moves = 0;
};

class PlayClock : public ::testing::Test {
protected:
    // Plays `blocks` blocks; returns how many of them ended the song, and
    // adds up the frames that were the song's.
    int play(int blocks, int frames = 2048)
    {
        int ends = 0;
        for (int i = 0; i < blocks; ++i) {
            const CPlayClock::Tick tick = clock.Advance(frames);
            EXPECT_EQ(stream.current, tick.playTime);
            ends += tick.songEnded;
            ofSong += tick.framesOfSong;
        }
        return ends;
    }
    // A move made elsewhere (a seek, a new song).
    void move(int milliseconds) { stream.SetCurrentPlayTime(milliseconds); }

    FakeAudioStream stream;
    CPlayClock clock{&stream};
    long long ofSong = 0;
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
    EXPECT_EQ(10000 * 2048, ofSong);
}

TEST_F(PlayClock, ALiveStreamAdvancesAndNeverEnds)
{
    stream.total = -1;
    clock.Start(48000);
    EXPECT_EQ(0, play(100000, 480));
    EXPECT_EQ(1000000, stream.current);
}

TEST_F(PlayClock, TheSongEndsOnceWhereItsDataEndsPartWayThroughABlock)
{
    stream.total = 1000;
    stream.end = 44100;  // one second of data
    clock.Start(44100);
    EXPECT_EQ(0, play(21));  // 21 blocks: 43008 frames, 975 ms
    EXPECT_EQ(1, play(1));
    EXPECT_EQ(44100, ofSong) << "1092 frames of the last block";
    EXPECT_EQ(1000, stream.current);
    EXPECT_EQ(0, play(50));
    EXPECT_EQ(44100, ofSong) << "nothing after the end";
    EXPECT_EQ(1000, stream.current);
}

TEST_F(PlayClock, TheReportedLengthNeitherEndsNorProlongsTheSong)
{
    struct Case {
        int total;
        long long end;
        int blocksBeforeTheEnd;
    };
    // Longer than said, shorter than said, said to be empty, a single frame.
    for (const Case& c : {Case{1000, 3 * 44100, 64}, Case{5000, 44100, 21}, Case{0, 0, 0}, Case{0, 1, 0}}) {
        SCOPED_TRACE(c.end);
        stream = FakeAudioStream();
        stream.total = c.total;
        clock.Start(44100);
        ofSong = 0;
        // Not known until the decoder gets there.
        EXPECT_EQ(0, play(c.blocksBeforeTheEnd));
        stream.end = c.end;
        EXPECT_EQ(1, play(3));
        EXPECT_EQ(c.end, ofSong);
        EXPECT_LE(stream.current, std::max(c.total, 0));
    }
}

TEST_F(PlayClock, NextSongStartsAFreshCountAndEndsAgain)
{
    // A song whose time never left 0: the next one moves it to 0 as well.
    stream.total = 0;
    stream.end = 1;
    clock.Start(44100);
    EXPECT_EQ(1, play(20));
    EXPECT_EQ(1, ofSong);
    stream.end = -1;
    stream.total = 300;
    move(0);
    ofSong = 0;
    EXPECT_EQ(0, play(1));
    EXPECT_EQ(46, stream.current);
    stream.end = 13230;  // 300 ms
    EXPECT_EQ(1, play(10));
    EXPECT_EQ(13230, ofSong);
    EXPECT_EQ(300, stream.current);
}

TEST_F(PlayClock, FollowsASeekMadeElsewhere)
{
    stream.total = 100000;
    stream.end = 4410000;
    clock.Start(44100);
    play(10);
    move(60000);
    ofSong = 0;
    play(1);
    EXPECT_EQ(60046, stream.current);
    // To the end of the song, and back before it, which arms the end again.
    move(100000);
    EXPECT_EQ(1, play(1));
    move(0);
    EXPECT_EQ(0, play(1));
    move(99990);
    ofSong = 0;
    EXPECT_EQ(1, play(1));
    EXPECT_EQ(441, ofSong) << "10 ms of the song were left";
}

TEST_F(PlayClock, AMoveWhileABlockPlaysIsPublishedWhenTheBlockEnds)
{
    stream.total = 100000;
    clock.Start(44100);
    play(10);
    const CPlayClock::Tick counted = clock.Advance(2048);
    EXPECT_EQ(counted.playTime, clock.PlayedTime(counted)) << "nobody else moved it";
    // The seek lands while the device takes the block.
    move(60000);
    EXPECT_EQ(60000, clock.PlayedTime(counted)) << "the next block starts there";
    play(1);
    EXPECT_EQ(60046, stream.current);
    const CPlayClock::Tick next = clock.Advance(2048);
    EXPECT_EQ(next.playTime, clock.PlayedTime(next));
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
    stream.end = 5000 * 44100 / 1000 + 100;
    clock.Start(44100);
    EXPECT_EQ(1, play(1));
    EXPECT_EQ(5046, stream.current);
    EXPECT_EQ(100, ofSong);
}

}  // namespace
