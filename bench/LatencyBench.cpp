/*
 * Plays one 30 s WAV several times on the Null device and gathers four lists of delays, each
 * reported as a median and a maximum. Each play keeps a fixed order: load, switch block recording
 * on, start, wait for the first block, send the queued changes, seek, stop. Published blocks carry
 * their wall time and play time, and the first-block and seek figures come from these. Random
 * sleeps spread the requests over the block period.
 */
#include "LatencyBench.h"

#include "BenchMedia.h"
#include "CpuTime.h"
#include "EngineSession.h"
#include "Statistics.h"

#include <chrono>
#include <cstdlib>
#include <random>
#include <stdexcept>
#include <thread>

namespace {

constexpr int kRate = 44100;
constexpr int kBlockFrames = 2048;
constexpr int kSeekStep = 4000;  // ms, forward then back

void Sleep(double seconds)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// Seconds from `start` to the first published block whose time moved by at
// least half the seek from `before`; -1 when none came within 5 s.
double SeekLatency(EngineSession& engine, double start, int before, int step)
{
    std::vector<EngineSession::Published> blocks;
    while (WallSeconds() - start < 5.0) {
        const std::size_t seen = engine.BlockCount();
        // The short wait lets the loop look at the 5 s limit again even when no block comes.
        engine.WaitForBlock(seen + 1, 0.2);
        for (const auto& block : engine.TakeBlocks()) {
            // A seek of 4,000 ms needs a move of 2,000 ms. Blocks last about 46 ms, so one still
            // played from the old position just after the seek does not count.
            if (block.wall >= start && std::abs(block.playTime - before) >= std::abs(step) / 2)
                return block.wall - start;
        }
    }
    return -1.0;
}

ReportRow Row(const char* what, const std::vector<double>& seconds)
{
    ReportRow row;
    row.Text("latency", what)
        .Integer("samples", static_cast<long long>(seconds.size()))
        .Number("median_ms", 1000.0 * Median(seconds), 3)
        .Number("max_ms", 1000.0 * Maximum(seconds), 3)
        .Number("period_ms", 1000.0 * kBlockFrames / kRate, 2);
    return row;
}

}  // namespace

void RunLatencyBench(const BenchContext& context)
{
    const bool brief = context.options.shortRun;
    const int plays = context.options.Runs(10, 2);
    const int changes = brief ? 5 : 20;
    const int seeks = brief ? 2 : 6;
    const std::string path = MakeMedia(context.folders.Media(), {MediaFormat::Wav, 2, kRate, 30.0});
    EngineSession engine(context.folders);
    engine.UseNullDevice();
    engine.RenderToFile(false);
    engine.SetBlockFrames(kBlockFrames);
    // The fixed seed gives the same series of sleeps in every run.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> phase(0.0, static_cast<double>(kBlockFrames) / kRate);
    std::vector<double> firstBlock, stopped, roundTrip, seek;
    for (int play = 0; play < plays; ++play) {
        SNV_AudioFileChannels channels = engine.Load(path);
        engine.SetMotion(false, channels);
        // Recording starts before playing, so that the first block is among those taken below.
        engine.RecordBlocks(true);
        const EngineSession::Play started = engine.Start();
        if (!engine.WaitForBlock(1, 5.0))
            throw std::runtime_error("no block came within 5 s of Play");
        firstBlock.push_back(engine.TakeBlocks().front().wall - started.startWall);
        for (int change = 0; change < changes; ++change) {
            Sleep(phase(random));
            const double seconds = engine.RoomRoundTrip(5.0);
            if (seconds < 0.0)
                throw std::runtime_error("the room module did not answer within 5 s while playing");
            roundTrip.push_back(seconds);
        }
        // Only the first two plays seek, which gives 12 samples at six seeks each.
        for (int s = 0; s < seeks && play < 2; ++s) {
            Sleep(phase(random));
            // Forward on even turns and back on odd ones, so the seeks do not add up and run off
            // the file.
            const int step = s % 2 == 0 ? kSeekStep : -kSeekStep;
            // Drops the blocks recorded up to now; the old position is then read before the clock
            // starts.
            engine.TakeBlocks();
            const int before = engine.CurrentPlayTime();
            const double start = WallSeconds();
            SNV_Seek(step);
            const double seconds = SeekLatency(engine, start, before, step);
            if (seconds < 0.0)
                throw std::runtime_error("no block from the new position came within 5 s of a seek");
            seek.push_back(seconds);
        }
        Sleep(phase(random));
        stopped.push_back(engine.Stop());
        engine.RecordBlocks(false);
    }
    context.report.Add("latency", Row("play_to_first_block", firstBlock));
    context.report.Add("latency", Row("stop_to_threads_joined", stopped));
    context.report.Add("latency", Row("queued_change_to_room_answer", roundTrip));
    context.report.Add("latency", Row("seek_to_first_block_after", seek));
    context.report.Note("latency", "Null device at the real-time pace, 44.1 kHz, blocks of 2048 frames; a block counts when "
                                   "the output module publishes its play time; the queued change is a size request to the "
                                   "room module, timed until its answer reaches a callback (two trips through the queue); "
                                   "changes and seeks land at random phases of the block period");
}
