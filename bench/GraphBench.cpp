/*
 * Measures what rendering a song to a file costs in CPU and wall time, over a set of formats,
 * rates, source counts, block sizes and motion settings. One engine session serves all
 * configurations, so each sets its own block size and motion. Every run loads the file, sets the
 * motion with the channel record that Load returned, and renders once. The runs of a configuration
 * become one report row, mostly of medians, and a whole-process figure and a note on the columns
 * follow.
 */
#include "GraphBench.h"

#include "BenchMedia.h"
#include "EngineSession.h"
#include "GraphRender.h"
#include "StartupBench.h"
#include "Statistics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

double Sum(const std::vector<double>& values)
{
    double sum = 0.0;
    for (double value : values)
        sum += value;
    return sum;
}

struct GraphConfig {
    MediaFormat format;
    int rate;
    int sources;
    int blockFrames;
    bool motion;
};

// The short list has 5 entries. The full one has 80: 48 for WAV (2 rates, 3 source counts, 4 block
// sizes, motion off and on) and 32 for MP3, which lacks the six-source cases.
std::vector<GraphConfig> Configurations(bool brief)
{
    std::vector<GraphConfig> configs;
    if (brief) {
        for (MediaFormat format : {MediaFormat::Wav, MediaFormat::Mp3})
            for (bool motion : {false, true})
                configs.push_back({format, 44100, 2, 2048, motion});
        configs.push_back({MediaFormat::Wav, 48000, 6, 1024, true});
        return configs;
    }
    for (MediaFormat format : {MediaFormat::Wav, MediaFormat::Mp3})
        for (int rate : {44100, 48000})
            for (int sources : {1, 2, 6})
                for (int block : {1024, 2048, 4096, 8192})
                    for (bool motion : {false, true}) {
                        // MP3 carries at most two channels.
                        if (format == MediaFormat::Mp3 && sources > 2)
                            continue;
                        configs.push_back({format, rate, sources, block, motion});
                    }
    return configs;
}

}  // namespace

void RunGraphBench(const BenchContext& context)
{
    const bool brief = context.options.shortRun;
    const double seconds = brief ? 3.0 : 20.0;
    const int runs = context.options.Runs(5, 1);
    EngineSession engine(context.folders);
    engine.RenderToFile(true);
    // The output module's file when no name is set.
    const std::string rendered = context.folders.Temp() + "/output.wav";
    for (const GraphConfig& config : Configurations(brief)) {
        const std::string path = MakeMedia(context.folders.Media(), {config.format, config.sources, config.rate, seconds});
        engine.SetBlockFrames(config.blockFrames);
        std::vector<double> wall, cpu, system;
        // One list per render group, each with a value per run; the index is the group number less
        // one.
        std::vector<std::vector<double>> group(3);
        bool identified = true;
        for (int run = 0; run < runs; ++run) {
            SNV_AudioFileChannels channels = engine.Load(path);
            // Called for motion off as well, because the session would otherwise keep the setting
            // of the configuration before.
            engine.SetMotion(config.motion, channels);
            // Every run starts as the first does: the output module would
            // otherwise begin by freeing the last run's file.
            std::remove(rendered.c_str());
            const GraphRenderFigures figures = RenderOnce(engine, seconds);
            wall.push_back(figures.wallSeconds);
            cpu.push_back(figures.cpuSeconds);
            system.push_back(figures.systemSeconds);
            // A single run whose groups could not be told apart clears the flag for the whole row.
            identified = identified && figures.groupsIdentified;
            // Bounded by both sizes, as a run may report fewer groups than three.
            for (std::size_t g = 0; g < group.size() && g < figures.groupCpuSeconds.size(); ++g)
                group[g].push_back(figures.groupCpuSeconds[g]);
        }
        // A last block that is only partly filled counts as a whole one: 20 s at 44100 Hz in
        // blocks of 2048 is 430.7, so 431.
        const double blocks = std::ceil(seconds * config.rate / config.blockFrames);
        const double period = static_cast<double>(config.blockFrames) / config.rate;
        ReportRow row;
        // The real-time figures divide the audio length by the median time: 20 s rendered in 0.5 s
        // of CPU gives 40. The kernel share is taken from sums over the runs instead, with the
        // divisor kept above zero in case no CPU time was measured.
        row.Text("input", FormatName(config.format))
            .Integer("rate", config.rate)
            .Integer("sources", config.sources)
            .Integer("block", config.blockFrames)
            .Flag("motion", config.motion)
            .Number("audio_s", seconds, 1)
            .Integer("runs", runs)
            .Number("rt_per_cpu_s", seconds / Median(cpu), 1)
            .Number("rt_wall", seconds / Median(wall), 1)
            .Number("kernel_pct", 100.0 * Sum(system) / std::max(Sum(cpu), 1e-9), 1);
        static const char* const kGroupNames[] = {"decoder_load_pct", "room_fx_load_pct", "output_load_pct"};
        // For a group that used 0.2 s of CPU over 431 blocks of 46.44 ms, that is 0.464 ms a
        // block, or about 1.0 percent of the period.
        for (std::size_t g = 0; g < group.size(); ++g)
            row.Number(kGroupNames[g], 100.0 * Median(group[g]) / blocks / period, 3);
        row.Number("period_ms", 1000.0 * period, 2).Flag("groups_by_priority", identified);
        context.report.Add("graph", row);
    }
    AddWholeProcessFigure(context);
    context.report.Note("graph", "rt_per_cpu_s: audio seconds rendered per CPU second of the whole process (one core's "
                                 "worth); rt_wall: per wall second; kernel_pct: the kernel's share of that CPU time over "
                                 "all runs (the kernel splits user and kernel time by clock ticks: trust it from long "
                                 "runs); *_load_pct: a render group's thread CPU time per block as a share of the block "
                                 "period (decoder = group 1; room, tracker, reverb, tone = group 2; output to file = "
                                 "group 3); medians over runs; scope \"sonvia_play --wav, whole process\": the player "
                                 "program from its start to its exit, rendering the file to a WAV file");
}
