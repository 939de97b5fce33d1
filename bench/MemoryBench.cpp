/*
 * Starts this same program again as a child process, once for a one-channel and once for a
 * six-channel WAV file, and reports how much resident memory each render took. RunMemoryBench
 * makes the file and passes it to MeasureInChild, which runs the child through the shell and
 * parses what it prints. The child's side is RunMemoryChild, so the keys it prints and the keys
 * MeasureInChild looks for must stay the same.
 */
#include "MemoryBench.h"

#include "BenchMedia.h"
#include "CpuTime.h"
#include "EngineSession.h"
#include "GraphRender.h"

#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>

namespace {

constexpr int kRate = 44100;
constexpr int kBlockFrames = 2048;

struct Peak {
    long baselineKb = 0;
    long peakKb = 0;
};

// Wraps text in single quotes for the shell that popen starts. A quote inside ends the quoted
// part, adds an escaped quote and opens a new part, so it's becomes 'it'\''s'.
std::string Quoted(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

Peak MeasureInChild(int sources, const std::string& path)
{
    std::error_code error;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe", error).string();
    const std::string command = Quoted(self) + " --memory-child " + std::to_string(sources) + " " + Quoted(path);
    std::FILE* child = popen(command.c_str(), "r");
    if (child == nullptr)
        throw std::runtime_error("cannot start the memory child");
    char line[256] = {};
    std::string text;
    while (std::fgets(line, sizeof line, child) != nullptr)
        text += line;
    const int status = pclose(child);
    Peak peak;
    std::string key;
    std::istringstream fields(text);
    // Words other than the two keys are passed over, so further output from the child does not
    // disturb the figures.
    while (fields >> key) {
        if (key == "baseline_kb")
            fields >> peak.baselineKb;
        else if (key == "peak_kb")
            fields >> peak.peakKb;
    }
    // A peak still at zero means that no usable figure was printed, which the exit status alone
    // would not show.
    if (status != 0 || peak.peakKb <= 0)
        throw std::runtime_error("the memory child failed: " + text);
    return peak;
}

}  // namespace

void RunMemoryBench(const BenchContext& context)
{
    const double seconds = context.options.shortRun ? 2.0 : 10.0;
    Peak peaks[2];
    const int counts[2] = {1, 6};
    for (int i = 0; i < 2; ++i) {
        const std::string path = MakeMedia(context.folders.Media(), {MediaFormat::Wav, counts[i], kRate, seconds});
        peaks[i] = MeasureInChild(counts[i], path);
        ReportRow row;
        row.Integer("sources", counts[i])
            .Integer("block", kBlockFrames)
            .Integer("peak_rss_kb", peaks[i].peakKb)
            .Integer("before_connect_kb", peaks[i].baselineKb)
            .Integer("engine_peak_kb", peaks[i].peakKb - peaks[i].baselineKb);
        context.report.Add("memory", row);
    }
    // Six sources against one leaves five extra, so the difference of the peaks is divided by 5
    // and turned from KB into bytes: 5000 KB more gives 1024000 bytes per source.
    ReportRow perSource;
    perSource.Text("per_extra_source", "6 vs 1 sources")
        .Number("bytes_per_source", 1024.0 * static_cast<double>(peaks[1].peakKb - peaks[0].peakKb) / 5.0, 0);
    context.report.Add("memory", perSource);
    context.report.Note("memory", "peak resident size (VmHWM) of a child process that connects, builds the graph and "
                                  "renders one WAV file to the output file; the room DSP core's own heap per source is in "
                                  "the room table");
}

int RunMemoryChild(const std::string& arguments, std::FILE* display)
{
    std::istringstream fields(arguments);
    int sources = 0;
    std::string path;
    fields >> sources;
    // The path is the rest of the line, so it may contain spaces; only the whitespace before it is
    // dropped.
    std::getline(fields >> std::ws, path);
    BenchFolders folders;
    // Read before the engine exists. A peak never falls, so a later reading would already include
    // the engine.
    const long baseline = PeakResidentKb();
    {
        EngineSession engine(folders);
        engine.RenderToFile(true);
        engine.SetBlockFrames(kBlockFrames);
        SNV_AudioFileChannels channels = engine.Load(path);
        if (channels.count != sources)
            throw std::runtime_error("the file has " + std::to_string(channels.count) + " channels");
        engine.SetMotion(false, channels);
        RenderOnce(engine, static_cast<double>(engine.TotalPlayTime()) / 1000.0);
    }
    // The engine is gone by now, but the high-water mark still shows its largest size.
    std::fprintf(display, "baseline_kb %ld peak_kb %ld\n", baseline, PeakResidentKb());
    return 0;
}
