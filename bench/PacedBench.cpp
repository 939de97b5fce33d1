#include "PacedBench.h"

#include "BenchMedia.h"
#include "BusyCore.h"
#include "EngineSession.h"
#include "Statistics.h"

#include <chrono>
#include <thread>

namespace {

constexpr int kRate = 44100;
constexpr int kBlockFrames = 2048;

struct Pacing {
    long blocks = 0;
    long missed = 0;
    std::vector<double> lateness;
};

// Each block is published right after the device took it, and the device
// takes block i no sooner than its pace's start plus i periods; the start is
// the earliest that the blocks seen so far allow. A block handed over more
// than a period after its slot found the device run dry: the output waited on
// an empty input. The pace then starts again from that block, as the device's does.
Pacing Analyse(const std::vector<EngineSession::Published>& blocks, double period)
{
    Pacing pacing;
    if (blocks.empty())
        return pacing;
    double start = blocks.front().wall;
    long slot = 0;
    for (const auto& block : blocks) {
        double late = block.wall - (start + slot * period);
        if (late < 0.0) {
            start += late;
            late = 0.0;
        }
        ++pacing.blocks;
        if (late > period) {
            ++pacing.missed;
            start = block.wall;
            slot = 0;
        }
        pacing.lateness.push_back(late);
        ++slot;
    }
    return pacing;
}

}  // namespace

void RunPacedBench(const BenchContext& context)
{
    const double seconds = context.options.pacedSeconds > 0.0 ? context.options.pacedSeconds
                           : context.options.shortRun           ? 2.0
                                                                : 60.0;
    const double period = static_cast<double>(kBlockFrames) / kRate;
    for (int sources : context.options.shortRun ? std::vector<int>{2} : std::vector<int>{2, 6}) {
        const std::string path = MakeMedia(context.folders.Media(), {MediaFormat::Wav, sources, kRate, seconds + 5.0});
        EngineSession engine(context.folders);
        engine.UseNullDevice();
        engine.RenderToFile(false);
        engine.SetBlockFrames(kBlockFrames);
        SNV_AudioFileChannels channels = engine.Load(path);
        engine.SetMotion(true, channels);
        Pacing pacing;
        {
            BusyCore busy;
            engine.RecordBlocks(true);
            engine.Start();
            std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
            engine.Stop();
            pacing = Analyse(engine.TakeBlocks(), period);
        }
        ReportRow row;
        row.Integer("sources", sources)
            .Flag("motion", true)
            .Integer("block", kBlockFrames)
            .Number("seconds", seconds, 0)
            .Integer("blocks", pacing.blocks)
            .Integer("missed", pacing.missed)
            .Number("late_p99_ms", 1000.0 * Percentile(pacing.lateness, 0.99), 3)
            .Number("late_max_ms", 1000.0 * Maximum(pacing.lateness), 3)
            .Number("period_ms", 1000.0 * period, 2);
        context.report.Add("paced", row);
    }
    context.report.Note("paced", "Null device at 44.1 kHz with one other core busy; lateness is how long after its slot "
                                 "on the real-time pace a block was handed to the device (as published); missed: more than "
                                 "a period late, the device ran dry");
}
