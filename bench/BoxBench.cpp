/*
 * Runs the box probe as a child program and turns its output into report rows. The number of
 * repeats goes to the probe as its only argument; the medians come back on its standard output,
 * one line per text, and Parse reads them into ProbeRows. A probe that is not there leaves a note,
 * while one that fails or prints nothing usable throws.
 */
#include "BoxBench.h"

#include "ChildRun.h"

#include <map>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>

namespace {

// "text fit_ms shown_ms measure_ms lines" lines.
struct ProbeRow {
    std::string text;
    double fitMs = -1.0;
    double shownMs = -1.0;
    double measureMs = -1.0;
    int lines = 0;
};

// Fields are split at blanks, so a text's name must not contain any. Reading ends at the first
// line that does not fit, and the rows before it are kept.
std::vector<ProbeRow> Parse(const std::string& output)
{
    std::vector<ProbeRow> rows;
    std::istringstream lines(output);
    ProbeRow row;
    while (lines >> row.text >> row.fitMs >> row.shownMs >> row.measureMs >> row.lines)
        rows.push_back(row);
    if (rows.empty())
        throw std::runtime_error("the box probe reported nothing: " + output);
    return rows;
}

}  // namespace

void RunBoxBench(const BenchContext& context)
{
    const std::string probe = context.folders.App() + "/sonvia_box_probe";
    struct stat info {};
    if (stat(probe.c_str(), &info) != 0) {
        context.report.Note("boxes", "skipped: sonvia_box_probe is not built beside the benchmark");
        return;
    }
    // Both defaults are odd, so the median is one of the measured values; --runs replaces either.
    const int runs = context.options.Runs(9, 3);
    const ChildRun child = RunChild(probe, {std::to_string(runs)}, {});
    // Also catches a probe ended by a signal, whose status is -1. The message can quote only
    // standard output, since RunChild sends standard error to /dev/null.
    if (child.status != 0)
        throw std::runtime_error("the box probe failed (" + std::to_string(child.status) + "): " + child.output);
    for (const ProbeRow& figures : Parse(child.output)) {
        ReportRow row;
        row.Text("text", figures.text)
            .Integer("runs", runs)
            .Number("fit_ms", figures.fitMs, 2)
            .Number("box_shown_ms", figures.shownMs, 1)
            .Number("toolkit_measure_ms", figures.measureMs, 2)
            .Integer("lines_shown", figures.lines);
        context.report.Add("boxes", row);
    }
    context.report.Note("boxes", "a message box with the text on a 1280 x 1024 display under a private X server "
                                  "(medians): fitting the text (wrapped and shortened to the display keeping its "
                                  "start and end, each character measured once in the box's font, only the lines "
                                  "shown measured whole), and from making the box (its text escaped, fitted, and "
                                  "written whole to the log) to its being on the screen; beside them the toolkit "
                                  "measuring the whole text once. The fit must stay well under 100 ms at 100,000 "
                                  "characters and grow with the text, not with its square");
}
