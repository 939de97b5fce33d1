/*
 * Measures two programs from outside by running each several times as a child process.
 * RunStartupBench starts the probe, reads its printed figures through ParseProbe and adds the
 * child's total CPU time; AddWholeProcessFigure times a complete sonvia_play rendering. Both make
 * their input and private folders first, stop with an exception at the first failed child, and
 * write one row from the collected runs.
 */
#include "StartupBench.h"

#include "BenchMedia.h"
#include "ChildRun.h"
#include "Statistics.h"

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>

namespace {

struct FirstBlock {
    double wall = 0.0;
    double cpu = 0.0;
    int objects = 0;
};

// Reads name and value pairs in any order: "wall_s 0.25 cpu_s 0.12 shared_objects 24" gives 0.25,
// 0.12 and 24. An unknown word is passed over, and a value that does not parse ends the loop.
FirstBlock ParseProbe(const std::string& output)
{
    FirstBlock first;
    std::istringstream fields(output);
    std::string key;
    while (fields >> key) {
        if (key == "wall_s")
            fields >> first.wall;
        else if (key == "cpu_s")
            fields >> first.cpu;
        else if (key == "shared_objects")
            fields >> first.objects;
    }
    // Zero can stand for a missing report because the probe counts the program itself among the
    // objects, so a real count is at least 1.
    if (first.objects == 0)
        throw std::runtime_error("the start-up probe reported nothing: " + output);
    return first;
}

std::string PrivateFolder(const BenchContext& context, const std::string& name)
{
    const std::string folder = context.folders.Temp() + "/" + name;
    // mkdir leaves a folder that already exists as it is, so asking for the same name again gives
    // the same path.
    mkdir(folder.c_str(), 0700);
    return folder;
}

double Sum(const std::vector<double>& values)
{
    double sum = 0.0;
    for (double value : values)
        sum += value;
    return sum;
}

}  // namespace

void RunStartupBench(const BenchContext& context)
{
    const int runs = context.options.Runs(9, 3);
    const std::string song = MakeMedia(context.folders.Media(), {MediaFormat::Wav, 2, 44100, 1.0});
    const std::string probe = context.folders.App() + "/sonvia_start_probe";
    const std::string folder = PrivateFolder(context, "startup");
    std::vector<double> wall, cpu, whole;
    int objects = 0;
    for (int run = 0; run < runs; ++run) {
        // The clock is read while the arguments are built, just before the start. The probe
        // subtracts it from its own reading, which works across processes because the monotonic
        // clock is common to the whole system.
        const ChildRun child = RunChild(probe, {folder, song, std::to_string(MonotonicNanoseconds())}, {});
        if (child.status != 0)
            throw std::runtime_error("the start-up probe failed (" + std::to_string(child.status) + ")");
        const FirstBlock first = ParseProbe(child.output);
        wall.push_back(first.wall);
        cpu.push_back(first.cpu);
        whole.push_back(child.userSeconds + child.systemSeconds);
        // The last run's count is the one reported; only the times are medians.
        objects = first.objects;
    }
    // The times are in seconds and the row is in milliseconds: a median of 0.25 becomes 250.0.
    ReportRow row;
    row.Text("input", "wav, 1 s, Null device")
        .Integer("runs", runs)
        .Number("first_block_wall_ms", 1e3 * Median(wall), 1)
        .Number("first_block_cpu_ms", 1e3 * Median(cpu), 1)
        .Integer("shared_objects", objects)
        .Number("whole_run_cpu_ms", 1e3 * Median(whole), 1);
    context.report.Add("startup", row);
    context.report.Note("startup", "a fresh process (sonvia_start_probe, beside the benchmark) connects, builds the "
                                   "compiled-in graph, chooses the Null device, loads the file and plays: wall time "
                                   "from just before its start and its CPU time up to the first played block, the "
                                   "shared objects loaded by then (the program, its libraries, the module libraries "
                                   "and add-ons), and the CPU time of the whole run to its exit; medians");
}

void AddWholeProcessFigure(const BenchContext& context)
{
    const bool brief = context.options.shortRun;
    const double seconds = brief ? 5.0 : 60.0;
    const int runs = context.options.Runs(5, 1);
    const std::string song = MakeMedia(context.folders.Media(), {MediaFormat::Wav, 2, 44100, seconds});
    const std::string player = context.folders.App() + "/sonvia_play";
    const std::string state = PrivateFolder(context, "player-state");
    const std::string runtime = PrivateFolder(context, "player-runtime");
    // Points the player's state, data and runtime folders at private ones, so the runs do not use
    // the user's own.
    const std::vector<std::string> environment = {"XDG_STATE_HOME=" + state, "XDG_DATA_HOME=" + state,
                                                  "XDG_RUNTIME_DIR=" + runtime};
    const std::string rendered = context.folders.Temp() + "/rendered.wav";
    std::vector<double> wall, cpu, system;
    for (int run = 0; run < runs; ++run) {
        // Every run starts as the first does: replacing the last run's output
        // would charge this run the freeing of that file's pages.
        std::remove(rendered.c_str());
        const ChildRun child = RunChild(player, {"--wav", rendered, song}, environment);
        if (child.status != 0)
            throw std::runtime_error("sonvia_play failed (" + std::to_string(child.status) + ")");
        wall.push_back(child.wallSeconds);
        cpu.push_back(child.userSeconds + child.systemSeconds);
        system.push_back(child.systemSeconds);
    }
    // The fixed rate and source count repeat what was asked of MakeMedia above and must change
    // with it. A 60 s file with a median of 1.5 CPU seconds gives 40.0 for rt_per_cpu_s. The
    // kernel's share comes from the sums of all runs: 0.3 s of 7.5 s is 4.0 percent. The 1e-9
    // keeps a CPU sum of zero from being a divisor.
    ReportRow row;
    row.Text("input", "wav")
        .Integer("rate", 44100)
        .Integer("sources", 2)
        .Integer("block", 2048)
        .Flag("motion", false)
        .Number("audio_s", seconds, 1)
        .Integer("runs", runs)
        .Number("rt_per_cpu_s", seconds / Median(cpu), 1)
        .Number("rt_wall", seconds / Median(wall), 1)
        .Number("kernel_pct", 100.0 * Sum(system) / std::max(Sum(cpu), 1e-9), 1)
        .Text("scope", "sonvia_play --wav, whole process");
    context.report.Add("graph", row);
}
