/*
 * Runs the play bar probe as a child process on a generated 30 s WAV file and turns the pairs it
 * prints into one row of the gui report. A missing probe only leaves a note, while a probe that
 * fails or prints no tick median throws before a row is added.
 */
#include "PlayBarBench.h"

#include "BenchMedia.h"
#include "ChildRun.h"

#include <sstream>
#include <stdexcept>
#include <sys/stat.h>

namespace {

struct ProbeFigures {
    // A negative value marks a figure the probe has not given; real times cannot be below zero.
    double toPlaying = -1.0;
    double toLook = -1.0;
    double tickMedian = -1.0;
    double tickP99 = -1.0;
};

ProbeFigures Parse(const std::string& output)
{
    ProbeFigures figures;
    std::istringstream fields(output);
    std::string key;
    // Pairs may come in any order. An unknown name is passed over, and its value is then read as a
    // name and passed over too.
    while (fields >> key) {
        if (key == "click_to_playing_ms")
            fields >> figures.toPlaying;
        else if (key == "click_to_pause_look_ms")
            fields >> figures.toLook;
        else if (key == "tick_median_us")
            fields >> figures.tickMedian;
        else if (key == "tick_p99_us")
            fields >> figures.tickP99;
    }
    // The probe prints all four figures in a single call at its end, so the tick median alone
    // stands for the whole set.
    if (figures.tickMedian < 0.0)
        throw std::runtime_error("the play bar probe reported nothing: " + output);
    return figures;
}

}  // namespace

void RunPlayBarBench(const BenchContext& context)
{
    const std::string probe = context.folders.App() + "/sonvia_playbar_probe";
    struct stat info {};
    if (stat(probe.c_str(), &info) != 0) {
        context.report.Note("gui", "skipped: sonvia_playbar_probe is not built beside the benchmark");
        return;
    }
    const int runs = context.options.Runs(15, 3);
    const int ticks = context.options.shortRun ? 500 : 5000;
    const std::string song = MakeMedia(context.folders.Media(), {MediaFormat::Wav, 2, 44100, 30.0});
    // The order is the probe's own: song, runs, ticks.
    const ChildRun child = RunChild(probe, {song, std::to_string(runs), std::to_string(ticks)}, {});
    if (child.status != 0)
        throw std::runtime_error("the play bar probe failed (" + std::to_string(child.status) + ")");
    const ProbeFigures figures = Parse(child.output);
    ReportRow row;
    row.Text("input", "wav, 30 s, Null device")
        .Integer("runs", runs)
        .Number("click_to_playing_ms", figures.toPlaying, 1)
        .Number("click_to_pause_look_ms", figures.toLook, 1)
        .Integer("ticks", ticks)
        .Number("tick_median_us", figures.tickMedian, 1)
        .Number("tick_p99_us", figures.tickP99, 1);
    context.report.Add("gui", row);
    context.report.Note("gui", "the main window under a private X server with the program's services in a private "
                               "home: a real click on Play (XTest) to the engine's playing state on the GUI thread "
                               "and to the pause look of the play tool (medians); then the play bar's handling of "
                               "one engine time tick on the GUI thread (elapsed label, position slider, enabling "
                               "rules), which must stay well below a millisecond so ticks never queue");
}
