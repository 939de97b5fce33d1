// A file source on its own: blocks, the end of the file, looping, lead-in,
// gain and mute, seeking and bad channel numbers.
#include "DecoderTestBase.h"
#include "ITransportControls.h"

#include <cmath>

namespace {

using namespace sonvia::input::test;

constexpr int kRate = 8000;
constexpr int kBlock = 1000;

class CBassDecoderTest : public DecoderTestBase {
protected:
    std::string MakeWav(const std::string& name, long frames, int channels)
    {
        signal = MakeSignal(frames, channels);
        const std::string path = media.Path(name);
        EXPECT_EQ("", WriteWav(path, signal, channels, kRate));
        return path;
    }
    std::vector<float> Channel(int channel, long from, long to, int channels = 1)
    {
        return Expected(signal, channels, channel, from, to);
    }
    std::vector<float> signal;
};

TEST_F(CBassDecoderTest, TheLastBlockEndsInZerosAndThenTheSourceIsSilent)
{
    auto source = Open(MakeWav("short.wav", 2500, 2), kBlock);
    MarkLastError();
    for (long start : {0L, 1000L, 2000L}) {
        const auto block = NextBlock(*source, kBlock);
        EXPECT_EQ(Channel(0, start, start + kBlock, 2), block[0]) << "block at " << start;
        EXPECT_EQ(Channel(1, start, start + kBlock, 2), block[1]) << "block at " << start;
    }
    EXPECT_TRUE(source->IsStopped());
    for (int more = 0; more < 2; ++more) {
        const auto block = NextBlock(*source, kBlock);
        EXPECT_EQ(std::vector<float>(kBlock, 0.0f), block[0]);
        EXPECT_EQ(std::vector<float>(kBlock, 0.0f), block[1]);
    }
    // The end of a file is no error.
    EXPECT_TRUE(NothingReportedSinceMark()) << Narrow(LastError());
}

TEST_F(CBassDecoderTest, OnlyTheKeptChannelsAreTakenAndTheEndComesAfterTheLastOfThem)
{
    auto source = Open(MakeWav("five.wav", 2500, 5), kBlock);
    ASSERT_TRUE(source->Initialize(kBlock, 2));
    for (long start : {0L, 1000L, 2000L}) {
        std::vector<float> first(kBlock), second(kBlock);
        source->GetBuffer(0, first.data());
        source->GetBuffer(1, second.data());
        EXPECT_EQ(Channel(0, start, start + kBlock, 5), first) << "block at " << start;
        EXPECT_EQ(Channel(1, start, start + kBlock, 5), second) << "block at " << start;
    }
    EXPECT_TRUE(source->IsStopped()) << "the end is acted on after channel 1";

    // None kept: nothing to take, and asking for a channel gives silence.
    auto none = Open(MakeWav("none.wav", 2500, 3), kBlock);
    ASSERT_TRUE(none->Initialize(kBlock, 0));
    std::vector<float> block(kBlock, 99.0f);
    none->GetBuffer(0, block.data());
    EXPECT_EQ(std::vector<float>(kBlock, 0.0f), block);
}

TEST_F(CBassDecoderTest, ALoopingSourceStartsAgainRightAfterItsLastBlock)
{
    for (long frames : {2500L, 3000L}) {
        auto source = Open(MakeWav("loop.wav", frames, 1), kBlock);
        source->SetLoop(true);
        std::vector<float> played;
        for (int block = 0; block < 7; ++block) {
            const auto samples = NextBlock(*source, kBlock);
            played.insert(played.end(), samples[0].begin(), samples[0].end());
        }
        // Each pass is the file, then the zero tail of its last block.
        const long pass = (frames + kBlock - 1) / kBlock * kBlock;
        std::vector<float> expected;
        while (static_cast<long>(expected.size()) < 7 * kBlock) {
            const auto one = Channel(0, 0, pass);
            expected.insert(expected.end(), one.begin(), one.end());
        }
        expected.resize(7 * kBlock);
        EXPECT_EQ(expected, played) << frames << " frames";
        EXPECT_FALSE(source->IsStopped());
    }
}

TEST_F(CBassDecoderTest, GainAndMuteActOnTheDeliveredBlock)
{
    auto source = Open(MakeWav("gain.wav", 4000, 1), kBlock);
    struct Step {
        int gainDb;
        bool muted;
        double factor;
    };
    const Step steps[] = {{0, false, 1.0}, {-6, false, std::pow(10.0, -0.3)}, {3, false, 1.0}, {-20, true, 0.0}};
    long start = 0;
    for (const Step& step : steps) {
        source->SetGain(step.gainDb);
        source->SetMute(step.muted);
        const auto block = NextBlock(*source, kBlock);
        const auto plain = Channel(0, start, start + kBlock);
        for (int n = 0; n < kBlock; ++n)
            ASSERT_NEAR(plain[static_cast<size_t>(n)] * step.factor, block[0][static_cast<size_t>(n)], 1e-6)
                << "gain " << step.gainDb << ", sample " << n;
        start += kBlock;
    }
}

TEST_F(CBassDecoderTest, DuringTheLeadInTheSourceIsSilentAndUsesNothingOfItsFile)
{
    auto source = Open(MakeWav("lead.wav", 3000, 1), kBlock);
    source->SetLeadInTime(2000);
    for (int clock : {0, 1999}) {
        Stream().SetCurrentPlayTime(clock);
        EXPECT_EQ(std::vector<float>(kBlock, 0.0f), NextBlock(*source, kBlock)[0]) << "at " << clock << " ms";
    }
    Stream().SetCurrentPlayTime(2000);
    EXPECT_EQ(Channel(0, 0, kBlock), NextBlock(*source, kBlock)[0]);
    EXPECT_EQ(Channel(0, kBlock, 2 * kBlock), NextBlock(*source, kBlock)[0]);
}

TEST_F(CBassDecoderTest, SettersKeepGainAndLeadInInRange)
{
    CAudioSource source(kModuleId, L"LXN");
    const std::pair<int, float> gains[] = {{3, 1.0f}, {0, 1.0f}, {-6, 0.501187f}, {-20, 0.1f}};
    for (const auto& [db, factor] : gains) {
        source.SetGain(db);
        EXPECT_NEAR(factor, source.GetGain(), 1e-6) << db << " dB";
    }
    source.SetLeadInTime(-5);
    EXPECT_EQ(0, source.GetLeadInTime());
    source.SetLeadInTime(1500);
    EXPECT_EQ(1500, source.GetLeadInTime());
}

struct SeekCase {
    bool looped;
    int leadIn;
    int to;
    int returned;
    long nextFrame;  // -1: the source has ended
};

std::ostream& operator<<(std::ostream& os, const SeekCase& c)
{
    return os << (c.looped ? "looped" : "once") << ", lead-in " << c.leadIn << ", to " << c.to;
}

class CBassDecoderSeek : public CBassDecoderTest, public ::testing::WithParamInterface<SeekCase> {};

// A file of 60 s.
TEST_P(CBassDecoderSeek, SetsThePositionAndReturnsIt)
{
    const SeekCase& c = GetParam();
    auto source = Open(MakeWav("minute.wav", 60L * kRate, 1), kBlock);
    source->SetLoop(c.looped);
    source->SetLeadInTime(c.leadIn);
    Stream().SetCurrentPlayTime(c.returned);
    NextBlock(*source, kBlock);
    MarkLastError();
    EXPECT_EQ(c.returned, source->Seek(c.to, false));
    const auto block = NextBlock(*source, kBlock)[0];
    if (c.nextFrame < 0) {
        EXPECT_EQ(std::vector<float>(kBlock, 0.0f), block);
        EXPECT_TRUE(source->IsStopped());
    } else {
        EXPECT_EQ(Channel(0, c.nextFrame, c.nextFrame + kBlock), block);
    }
    // Seeking to the very end is no error either.
    EXPECT_TRUE(NothingReportedSinceMark()) << Narrow(LastError());
}

INSTANTIATE_TEST_SUITE_P(Table, CBassDecoderSeek,
                         ::testing::Values(SeekCase{false, 0, 30000, 30000, 30L * kRate},
                                           SeekCase{false, 0, 90000, 60000, -1},
                                           SeekCase{false, 0, 60000, 60000, -1},
                                           SeekCase{true, 0, 90000, 30000, 30L * kRate},
                                           SeekCase{true, 0, 150000, 30000, 30L * kRate},
                                           // The file starts at the lead-in.
                                           SeekCase{false, 5000, 35000, 35000, 30L * kRate},
                                           SeekCase{false, 5000, 90000, 65000, -1},
                                           SeekCase{true, 5000, 95000, 30000, 25L * kRate}));

TEST_F(CBassDecoderTest, ASeekBringsAnEndedSourceBackUnlessItGoesToTheEnd)
{
    auto source = Open(MakeWav("revive.wav", 20L * kRate, 1), kBlock);
    source->Stop();
    ASSERT_TRUE(source->IsStopped());
    EXPECT_EQ(20000, source->Seek(20000, false));
    EXPECT_TRUE(source->IsStopped());
    EXPECT_EQ(std::vector<float>(kBlock, 0.0f), NextBlock(*source, kBlock)[0]);

    EXPECT_EQ(10000, source->Seek(10000, false));
    EXPECT_FALSE(source->IsStopped());
    EXPECT_EQ(Channel(0, 10L * kRate, 10L * kRate + kBlock), NextBlock(*source, kBlock)[0]);
}

TEST_F(CBassDecoderTest, ASourceOfLengthZeroSeeksToItsStart)
{
    auto empty = Open(MakeWav("empty.wav", 0, 1), kBlock);
    auto closed = Open(MakeWav("closed.wav", 2000, 1), kBlock);
    closed->Close();
    for (CAudioSource* source : {empty.get(), closed.get()}) {
        EXPECT_EQ(0, source->GetPlayTime());
        for (bool looped : {true, false}) {
            source->SetLoop(looped);
            EXPECT_EQ(0, source->Seek(5000, false)) << (looped ? "looped" : "once");
        }
    }
}

TEST_F(CBassDecoderTest, AChannelOutsideTheFileIsReportedAndNothingWritten)
{
    auto source = Open(MakeWav("stereo.wav", 2000, 2), kBlock);
    for (int channel : {-1, 2}) {
        std::vector<float> out(kBlock, 7.0f);
        source->GetBuffer(channel, out.data());
        EXPECT_EQ(L"An invalid audio channel was used in call to GetBuffer, " + std::to_wstring(channel) + L"\n",
                  LastError());
        EXPECT_EQ(std::vector<float>(kBlock, 7.0f), out);
    }
    EXPECT_EQ(Channel(1, 0, kBlock, 2), NextBlock(*source, kBlock)[1]);
}

}  // namespace
