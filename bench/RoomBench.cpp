/*
 * Measures what the room core costs per source and how many sources fit in real time on one core.
 * For each block size the source count doubles until a block takes more CPU time than it lasts;
 * the per-source cost then gives an estimate, which is tried out and lowered until it fits.
 * SecondsPerBlock does each measurement with a renderer of its own. A last part compares heap use
 * with and without sources.
 */
#include "RoomBench.h"

#include "BenchMedia.h"
#include "CpuTime.h"
#include "RoomCoreRenderer.h"
#include "Statistics.h"

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

constexpr int kRate = 44100;

// Heap bytes in use (small blocks and mapped ones).
double HeapBytes()
{
    // malloc counts large blocks that it maps separately in hblkhd and not in uordblks, so the sum
    // is needed to see big buffers.
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks) + static_cast<double>(info.hblkhd);
}

// Median CPU seconds of one block with this many sources.
double SecondsPerBlock(int sources, int blockFrames, const std::vector<float>& signal, int blocks, int runs)
{
    // Built before the clock starts and shared by all runs, so set-up is not timed.
    RoomCoreRenderer renderer(sources, blockFrames, kRate);
    std::vector<const float*> inputs(static_cast<std::size_t>(sources));
    // Start positions are taken modulo span, which leaves a whole block to read after each. Source
    // 3 in block 2 of 1,024 frames starts at 3 * 7919 + 2048 = 25,805. The signal must be longer
    // than a block, or the modulo would have no valid divisor.
    const std::size_t span = signal.size() - static_cast<std::size_t>(blockFrames);
    std::vector<double> perBlock;
    for (int run = 0; run < runs; ++run) {
        const double start = ThisThreadCpuSeconds();
        for (int block = 0; block < blocks; ++block) {
            // Every source starts elsewhere in the signal, as different music would.
            for (int s = 0; s < sources; ++s)
                inputs[static_cast<std::size_t>(s)] =
                    signal.data() + (static_cast<std::size_t>(s) * 7919u + static_cast<std::size_t>(block) * blockFrames) % span;
            renderer.RenderBlock(inputs);
        }
        perBlock.push_back((ThisThreadCpuSeconds() - start) / blocks);
    }
    return Median(perBlock);
}

}  // namespace

void RunRoomBench(const BenchContext& context)
{
    const bool brief = context.options.shortRun;
    const int runs = context.options.Runs(5, 1);
    const std::vector<float> signal = MediaSignal(1, kRate, 2 * kRate);
    const int cap = brief ? 32 : 512;
    for (int blockFrames : brief ? std::vector<int>{2048} : std::vector<int>{1024, 2048, 4096, 8192}) {
        const double period = static_cast<double>(blockFrames) / kRate;
        // A full run renders 65,536 frames at every size: 64 blocks of 1,024 or 8 of 8,192.
        const int blocks = std::max(4, (brief ? 8192 : 65536) / blockFrames);
        // Doubling until a block no longer fits its period or the cap is reached.
        int fitted = 0;
        double perSource = 0.0;
        for (int sources = 1; sources <= cap; sources *= 2) {
            const double seconds = SecondsPerBlock(sources, blockFrames, signal, blocks, runs);
            // Outlives the loop, so the estimate rests on the last count tried, even if that one
            // did not fit.
            perSource = seconds / sources;
            ReportRow row;
            // A block of 2,048 frames lasts 46.4 ms. If 16 sources take 1.6 ms, that is 100 us per
            // source, a load of 3.45 percent and about 464 times real time for one source.
            row.Integer("block", blockFrames)
                .Integer("sources", sources)
                .Number("us_per_block", 1e6 * seconds, 1)
                .Number("us_per_source_block", 1e6 * perSource, 2)
                .Number("load_pct", 100.0 * seconds / period, 2)
                .Number("rt_per_source", period / perSource, 0);
            context.report.Add("room", row);
            if (seconds > period)
                break;
            fitted = sources;
        }
        // Past the last power of two that fitted, the per-source cost measured
        // there extends linearly; the estimate is checked once.
        int estimate = std::max(fitted, static_cast<int>(period / perSource));
        bool verified = false;
        if (estimate > fitted && estimate <= cap) {
            verified = SecondsPerBlock(estimate, blockFrames, signal, blocks, runs) <= period;
            while (!verified && estimate > fitted) {
                // Each miss takes off about a sixteenth: 464 becomes 435. The integer division
                // always lowers the number, so the loop ends, at the latest at fitted, which needs
                // no new measurement.
                estimate = std::max(fitted, estimate * 15 / 16);
                verified = estimate == fitted || SecondsPerBlock(estimate, blockFrames, signal, blocks, runs) <= period;
            }
        } else {
            // Here the estimate is either the fitted count itself, already measured, or above the
            // cap, where it is reported as not measured.
            verified = estimate == fitted;
        }
        ReportRow summary;
        summary.Integer("block", blockFrames)
            .Integer("max_rt_sources_one_core", estimate)
            .Flag("measured", verified)
            .Number("period_ms", 1000.0 * period, 2);
        context.report.Add("room", summary);
    }

    // Heap bytes per source, at the default block.
    const int sources = brief ? 8 : 64;
    const double before = HeapBytes();
    auto renderer = std::make_unique<RoomCoreRenderer>(sources, 2048, kRate);
    const double after = HeapBytes();
    // What a renderer takes with no sources at all; subtracting it leaves only the part that grows
    // with them.
    const double empty = [] {
        const double start = HeapBytes();
        RoomCoreRenderer none(0, 2048, kRate);
        return HeapBytes() - start;
    }();
    renderer.reset();
    ReportRow memory;
    memory.Text("memory", "heap per source").Integer("sources", sources)
        .Number("bytes_per_source", (after - before - empty) / sources, 0);
    context.report.Add("room", memory);
    context.report.Note("room", "rt_per_source: how many times real time one source renders on one core at that count; "
                                "max_rt_sources_one_core: most sources whose block takes less CPU than its period at 44.1 kHz "
                                "(measured=false: extended past the largest count tried)");
}
