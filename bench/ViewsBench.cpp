/*
 * Runs the probe as a child process, reads the figures it prints into a map, and turns them into
 * rows and notes of the report's "views" group. The shell queries come after the probe has ended,
 * because they read the database file it leaves in the home folder. Figures are looked up by a
 * measure's key plus a suffix such as "_stall_ms", so the keys here must match the names the probe
 * prints. A failed child or a wrong row count throws and ends the group, while a slow figure only
 * adds a note.
 */
#include "ViewsBench.h"

#include "ChildRun.h"

#include <filesystem>
#include <map>
#include <sstream>
#include <stdexcept>

namespace {

constexpr double kFrameMs = 16.0;

// Reads whitespace-separated pairs and stops at the first one whose value is not a number,
// dropping what follows. A repeated name keeps its last value.
std::map<std::string, double> ParseProbe(const std::string& output)
{
    std::map<std::string, double> figures;
    std::istringstream lines(output);
    std::string key;
    double value = 0.0;
    while (lines >> key >> value)
        figures[key] = value;
    return figures;
}

// The sqlite3 shell's wall time for the query over the file, output discarded.
double ShellQueryMs(const std::string& database, const std::string& query)
{
    // The file and the query arrive as $0 and $1 inside double quotes, so the quotes and spaces
    // within them need no escaping. The time includes starting both sh and sqlite3.
    const ChildRun shell = RunChild("/bin/sh", {"-c", "sqlite3 \"$0\" \"$1\" > /dev/null", database, query}, {});
    if (shell.status != 0)
        throw std::runtime_error("the sqlite3 shell failed (" + std::to_string(shell.status) + ")");
    return shell.wallSeconds * 1000.0;
}

}  // namespace

void RunViewsBench(const BenchContext& context)
{
    const std::string probePath = context.folders.App() + "/sonvia_views_probe";
    if (!std::filesystem::exists(probePath)) {
        context.report.Note("views", "skipped: sonvia_views_probe is not built beside the benchmark");
        return;
    }
    const int songs = context.options.shortRun ? 10000 : 100000;
    const std::string home = context.folders.Temp() + "/views";
    // What an earlier run left goes first, so the probe starts from an empty folder.
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home);
    const ChildRun probe = RunChild(probePath, {home, std::to_string(songs)}, {});
    if (probe.status != 0)
        throw std::runtime_error("the views probe failed (" + std::to_string(probe.status) + ")");
    // Not const, since operator[] is used for the lookups: a figure the probe did not print reads
    // as 0, so a missing "rows" throws below and a missing "_done" counts as unfinished.
    std::map<std::string, double> figures = ParseProbe(probe.output);
    if (figures["rows"] != songs)
        throw std::runtime_error("the views probe showed " + std::to_string(figures["rows"]) + " rows: " + probe.output);

    const std::string database = home + "/data/SONVIA/SONVIA.db";
    const std::string view = "SELECT * FROM PLAYLISTVIEW WHERE PLAYLIST_ID='-2' ORDER BY ";
    // Keyed like the measures below. "filter_cleared" has no entry, so its row gets no shell
    // figure and no query is run for it.
    const std::map<std::string, std::string> floors = {
        {"first_paint", view + "LOWER(SONG_NAME)"},
        {"sort_artist", view + "LOWER(SONG_ARTIST), LOWER(SONG_ALBUM), CAST(SONG_TRACK_NUMBER AS INTEGER)"},
        {"sort_album", view + "LOWER(SONG_ALBUM), LOWER(SONG_ARTIST), CAST(SONG_TRACK_NUMBER AS INTEGER)"},
        {"filter",
         "SELECT * FROM PLAYLISTVIEW WHERE PLAYLIST_ID='-2' AND (LOWER(SONG_NAME) LIKE '%tenth%' OR "
         "LOWER(SONG_ARTIST) LIKE '%tenth%' OR LOWER(SONG_ALBUM) LIKE '%tenth%' OR LOWER(SKIN_NAME) LIKE '%tenth%')"},
    };
    const char* measures[][2] = {{"first_paint", "first paint of the library"},
                                 {"sort_artist", "sort by Artist"},
                                 {"sort_album", "sort by Album"},
                                 {"filter", "filter \"tenth\""},
                                 {"filter_cleared", "filter cleared"}};
    for (const auto& [key, title] : measures) {
        ReportRow row;
        row.Text("measure", title)
            .Integer("songs", songs)
            .Number("ms", figures[std::string(key) + "_ms"], 1)
            .Number("longest stall ms", figures[std::string(key) + "_stall_ms"], 1)
            .Number("its CPU ms", figures[std::string(key) + "_stall_cpu_ms"], 1)
            .Flag("done", figures[std::string(key) + "_done"] != 0);
        const auto floor = floors.find(key);
        if (floor != floors.end())
            row.Number("sqlite3 shell ms", ShellQueryMs(database, floor->second), 1);
        context.report.Add("views", row);
        // At most one note a measure, the most serious first. A stall of 30 ms with 5 ms of CPU
        // gets the waiting note; with 20 ms of CPU it gets the busy one. The first paint is exempt
        // from both frame limits.
        if (figures[std::string(key) + "_done"] == 0)
            context.report.Note("views", std::string(title) + " did not finish");
        else if (figures[std::string(key) + "_stall_cpu_ms"] > kFrameMs && key != std::string("first_paint"))
            context.report.Note("views", std::string(title) + " kept the GUI thread busy longer than a frame");
        else if (figures[std::string(key) + "_stall_ms"] > kFrameMs && key != std::string("first_paint"))
            context.report.Note("views", std::string(title) + ": a stretch longer than a frame, mostly waiting for a core");
    }
    ReportRow skins;
    // The map holds doubles, so the count is cast back to a whole number for the row.
    skins.Text("measure", "library-view: My Echoverses refilled")
        .Integer("echoverses", static_cast<long long>(figures["library_view_items"]))
        .Number("ms", figures["library_view_ms"], 1);
    context.report.Add("views", skins);
    if (figures["library_view_ms"] > 300)
        context.report.Note("views", "refilling My Echoverses took longer than 300 ms");
    ReportRow memory;
    memory.Text("measure", "heap per row of the view").Integer("songs", songs).Number("bytes", figures["heap_bytes_per_row"], 1);
    context.report.Add("views", memory);
}
