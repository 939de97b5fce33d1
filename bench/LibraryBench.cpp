/*
 * Fills a library with made-up songs, records the SQL statements it runs, and plays them back
 * through the sqlite3 shell on a copy made while the library was empty. The filling is cut into
 * segments at the checkpoints; each segment gives a time, a rate over its last songs and a script,
 * and the scripts are replayed in the same order. Then the library panel's table is read cell by
 * cell and compared with the shell running one query on the filled database.
 */
#include "LibraryBench.h"

#include "CSQLiteDataTable.h"
#include "Library.h"
#include "LibrarySession.h"
#include "metadata/MetaMap.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Sonvia::API::MetaMap;
using Sonvia::Services::Library;
using Sonvia::Services::LibrarySession;

double Seconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

std::wstring Wide(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

// All values follow from the number. Song 12345 gets album 2345, artist 345, genre 45, year 2005,
// a time of 165 and track 10.
MetaMap SongRecord(int number)
{
    MetaMap record;
    const int album = number % 5000;
    record[Sonvia::API::NAME] = Wide("Track " + std::to_string(number));
    record[Sonvia::API::ARTIST] = Wide("Artist " + std::to_string(album % 1000));
    record[Sonvia::API::ALBUM] = Wide("Album " + std::to_string(album));
    record[Sonvia::API::GENRE] = Wide("Genre " + std::to_string(number % 50));
    record[Sonvia::API::YEAR] = std::to_wstring(1960 + number % 60);
    record[Sonvia::API::TIME] = std::to_wstring(120 + number % 300);
    record[Sonvia::API::BIT_RATE] = L"192";
    record[Sonvia::API::TRACK_NUMBER] = std::to_wstring(1 + number % 12);
    return record;
}

std::wstring SongLocation(int number)
{
    // Artist and album use the same arithmetic as SongRecord, and the full number keeps each path
    // distinct: song 12345 lies at /music/Artist 345/Album 2345/012345 Track.mp3.
    char location[96];
    std::snprintf(location, sizeof location, "/music/Artist %d/Album %d/%06d Track.mp3", number % 5000 % 1000,
                  number % 5000, number);
    return Wide(location);
}

// Runs the script through the sqlite3 shell on the database; the seconds it took.
double RunShell(const std::string& database, const std::string& script)
{
    const std::string command = "sqlite3 -batch '" + database + "' < '" + script + "' > /dev/null";
    const Clock::time_point start = Clock::now();
    const int status = std::system(command.c_str());
    const double seconds = Seconds(start, Clock::now());
    if (status != 0)
        throw std::runtime_error("the sqlite3 shell failed on " + script);
    return seconds;
}

}  // namespace

void RunLibraryBench(const BenchContext& context)
{
    Sonvia::API::MetaMap::InitTables();
    const bool brief = context.options.shortRun;
    // Checkpoints are running totals, not segment sizes: the full run adds 10,000, then 40,000,
    // then 50,000 songs. The window must not be larger than the smallest of these.
    const std::vector<int> checkpoints = brief ? std::vector<int>{1000, 3000, 5000} : std::vector<int>{10000, 50000, 100000};
    const int window = brief ? 200 : 1000;

    namespace fs = std::filesystem;
    const std::string folder = context.folders.Temp() + "/library";
    fs::create_directories(folder);
    const std::string path = folder + "/SONVIA.db";
    const std::string shellPath = folder + "/shell.db";

    Library library(Wide(path));
    library.Initialize();
    // Closed for the copy, so the shell gets a database without songs, then opened again for the
    // filling.
    library.Close();
    fs::copy_file(path, shellPath, fs::copy_options::overwrite_existing);
    library.Initialize();

    std::vector<std::string> statements;
    // The callback holds a reference to the vector, so tracing is switched off again once the
    // songs are in. It starts after Initialize, whose statements are therefore not in the scripts.
    library.TraceStatements([&statements](const std::string& sql) { statements.push_back(sql); });

    std::vector<double> ourSegment;
    std::vector<double> windowRate;
    std::vector<std::string> scripts;
    {
        LibrarySession session(library);
        int added = 0;
        for (int checkpoint : checkpoints) {
            statements.clear();
            const Clock::time_point segmentStart = Clock::now();
            Clock::time_point windowStart = segmentStart;
            for (; added < checkpoint; ++added) {
                // The rate near a checkpoint comes from the last songs alone: for 50,000 the clock
                // starts again at song 49,000.
                if (added == checkpoint - window)
                    windowStart = Clock::now();
                MetaMap record = SongRecord(added);
                library.AddSong(SongLocation(added), record, true);
            }
            const Clock::time_point end = Clock::now();
            ourSegment.push_back(Seconds(segmentStart, end));
            windowRate.push_back(window / Seconds(windowStart, end));

            const std::string script = folder + "/segment" + std::to_string(scripts.size()) + ".sql";
            std::ofstream out(script);
            // These settings belong to a connection, and each script runs in a shell of its own,
            // so each must set them again.
            out << "PRAGMA synchronous = OFF; PRAGMA count_changes = 0;\n";
            for (const std::string& sql : statements)
                out << sql << ";\n";
            scripts.push_back(script);
        }
    }
    library.TraceStatements(nullptr);

    int previous = 0;
    for (size_t index = 0; index < checkpoints.size(); ++index) {
        // The scripts must run in order, as each builds on the rows that earlier ones left in the
        // copy.
        const double shell = RunShell(shellPath, scripts[index]);
        const int songs = checkpoints[index] - previous;
        ReportRow row;
        row.Text("measure", "AddSong")
            .Integer("songs", checkpoints[index])
            .Number("songs/s near here", windowRate[index], 0)
            .Number("songs/s segment", songs / ourSegment[index], 0)
            .Number("shell songs/s segment", songs / shell, 0)
            .Number("ratio to shell", ourSegment[index] / shell, 2);
        context.report.Add("library", row);
        previous = checkpoints[index];
    }
    if (windowRate.front() > 5 * windowRate.back())
        context.report.Note("library", "the AddSong rate falls more than five times from the first to the last size");

    // The library panel: the whole-library playlist read through the data table.
    const int runs = context.options.Runs(5, 1);
    // Starts above any real time, so the first run replaces it; the fastest run counts.
    double best = 1e9;
    int rows = 0;
    for (int run = 0; run < runs; ++run) {
        const Clock::time_point start = Clock::now();
        Sonvia::Services::CSQLiteDataTable table(library.GetPlaylistEntryTable(-2));
        rows = table.GetRowCount();
        // Adding up the lengths makes use of every cell read, and a sum of zero shows that there
        // was no text.
        long long characters = 0;
        for (int row = 0; row < rows; ++row)
            for (int column = 0; column < table.GetColumnCount(); ++column)
                characters += table.GetValue(row, column).length();
        best = std::min(best, Seconds(start, Clock::now()));
        if (characters == 0)
            throw std::runtime_error("the library panel read nothing");
    }
    const std::string panelScript = folder + "/panel.sql";
    {
        std::ofstream out(panelScript);
        out << "SELECT * FROM PLAYLISTVIEW WHERE PLAYLIST_ID='-2' ORDER BY PLAY_INDEX ASC;\n";
    }
    double shellBest = 1e9;
    // This reads the library's own database, not the shell's copy, so both sides see the same
    // rows.
    for (int run = 0; run < runs; ++run)
        shellBest = std::min(shellBest, RunShell(path, panelScript));
    ReportRow panel;
    panel.Text("measure", "library panel query")
        .Integer("songs", rows)
        .Number("seconds", best, 3)
        .Number("shell seconds", shellBest, 3)
        .Number("ratio to shell", best / shellBest, 2);
    context.report.Add("library", panel);
    library.Close();
}
