// sonvia_bench: measures the Sonvia engine (the whole graph, the room DSP
// core, a peer renderer, the decoding layer, latencies, memory and a paced
// run) and prints the figures; or, with --soak, exercises the flat API
// over many connect/play/disconnect cycles.
#include "BenchContext.h"
#include "BenchFolders.h"
#include "BenchOptions.h"
#include "DecodeBench.h"
#include "GraphBench.h"
#ifdef SONVIA_BENCH_IMPORT
#include "ImportBench.h"
#include "ListImportBench.h"
#endif
#include "LatencyBench.h"
#ifdef SONVIA_BENCH_LIBRARY
#include "LibraryBench.h"
#endif
#include "MemoryBench.h"
#ifdef SONVIA_BENCH_ONLINE
#include "OnlineBench.h"
#endif
#include "PacedBench.h"
#ifdef SONVIA_BENCH_PACKAGES
#include "MotionBench.h"
#include "PackageBench.h"
#endif
#include "PeerBench.h"
#ifdef SONVIA_BENCH_GUI
#include "BoxBench.h"
#include "PlayBarBench.h"
#endif
#ifdef SONVIA_BENCH_PLAYLISTS
#include "PlaylistBench.h"
#include "PlaylistPackageBench.h"
#endif
#include "QuietConsole.h"
#include "Report.h"
#include "RoomBench.h"
#ifdef SONVIA_BENCH_SCENE
#include "SceneLinkBench.h"
#endif
#include "SoakRun.h"
#include "StartupBench.h"
#ifdef SONVIA_BENCH_VIEWS
#include "ViewsBench.h"
#endif

#include "KovaErrors.h"

#include <cstdio>
#include <exception>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// Returned when a group fails, the JSON file cannot be opened or an exception reaches main; a
// command line that does not parse returns kExitUsage instead.
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// The name both selects the group through options.Wants and heads its notes and table, so it has
// to equal the name the run function gives its rows, as "views" does in RunViewsBench.
struct Group {
    const char* name;
    std::function<void(const BenchContext&)> run;
};

// Runs the wanted groups one after another in list order, prints each table as its group ends, and
// writes the JSON of all of them last. Returns 0 only when nothing failed.
int RunBenchmarks(const BenchOptions& options, std::FILE* display)
{
    BenchFolders folders;
    Report report;
    const BenchContext context{options, folders, report, display};
    // A soak run takes the place of the groups: no table or JSON is printed here, and its result
    // becomes the exit status.
    if (options.soakCycles > 0)
        return RunSoak(context);
    // Each conditional entry needs the same macro as its include at the top of the file. The order
    // here is the order of running and printing.
    const std::vector<Group> groups = {
        {"graph", RunGraphBench},
        {"startup", RunStartupBench},
        {"room", RunRoomBench},
        {"peer", RunPeerBench},
        {"decode", RunDecodeBench},
        {"latency", RunLatencyBench},
        {"memory", RunMemoryBench},
        {"paced", RunPacedBench},
#ifdef SONVIA_BENCH_LIBRARY
        {"library", RunLibraryBench},
#endif
#ifdef SONVIA_BENCH_PACKAGES
        {"package", RunPackageBench},
        {"motion", RunMotionBench},
#endif
#ifdef SONVIA_BENCH_PLAYLISTS
        {"playlists", RunPlaylistBench},
        {"playlist-package", RunPlaylistPackageBench},
#endif
#ifdef SONVIA_BENCH_ONLINE
        {"online", RunOnlineBench},
#endif
#ifdef SONVIA_BENCH_IMPORT
        {"import", RunImportBench},
        {"list-import", RunListImportBench},
#endif
#ifdef SONVIA_BENCH_SCENE
        {"link", RunSceneLinkBench},
#endif
#ifdef SONVIA_BENCH_VIEWS
        {"views", RunViewsBench},
#endif
#ifdef SONVIA_BENCH_GUI
        {"gui", RunPlayBarBench},
        {"boxes", RunBoxBench},
#endif
    };
    int failures = 0;
    for (const Group& group : groups) {
        if (!options.Wants(group.name))
            continue;
        // The try is inside the loop, so one failing group is noted and counted while the later
        // ones still run.
        try {
            group.run(context);
        } catch (kova::error::IKovaException& failure) {
            // Engine errors give their text through GetMessage, which has to be narrowed for the
            // report, hence a handler apart from the one for what().
            report.Note(group.name, "FAILED: engine error: " + NarrowText(failure.GetMessage().c_str()));
            ++failures;
        } catch (const std::exception& failure) {
            report.Note(group.name, std::string("FAILED: ") + failure.what());
            ++failures;
        }
        // Comes after the handlers, so a group that failed halfway still gets its table printed.
        report.PrintTable(group.name, display);
    }
    std::fprintf(display, "\n== JSON ==\n");
    report.PrintJson(display);
    if (!options.jsonPath.empty()) {
        // By now the same JSON is already on the display, so a file that cannot be opened loses no
        // figures, but it still counts as a failure.
        if (std::FILE* file = std::fopen(options.jsonPath.c_str(), "w")) {
            report.PrintJson(file);
            std::fclose(file);
        } else {
            std::fprintf(stderr, "sonvia_bench: cannot write %s\n", options.jsonPath.c_str());
            ++failures;
        }
    }
    // The count is reduced to one status: three failures return 1, not 3.
    return failures == 0 ? 0 : kExitFailure;
}

}  // namespace

int main(int argc, char** argv)
{
    // Set before anything creates a file: one asked for with mode 0666 comes out as 0644.
    umask(022);
    BenchOptions options;
    std::string error;
    if (!ParseBenchOptions(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
        std::fprintf(stderr, "sonvia_bench: %s\n%s", error.c_str(), BenchUsage());
        return kExitUsage;
    }
    if (options.help) {
        std::fputs(BenchUsage(), stdout);
        return 0;
    }
    // Made after the usage and help texts, which go straight to stderr and stdout; the figures go
    // to its Display() stream. Declared outside the try, it still exists while the handler below
    // prints.
    QuietConsole console;
    try {
        // With memoryChild set, the process does that one job and runs none of the groups.
        if (!options.memoryChild.empty())
            return RunMemoryChild(options.memoryChild, console.Display());
        return RunBenchmarks(options, console.Display());
    } catch (const std::exception& failure) {
        // Standard exceptions of a group are handled in RunBenchmarks, so this catches those from
        // outside its loop, such as from the soak run or the memory child.
        std::fprintf(stderr, "sonvia_bench: %s\n", failure.what());
        return kExitFailure;
    }
}
