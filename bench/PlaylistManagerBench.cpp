/*
 * Times the playlist manager over a generated library held in one SQLite file and reports each
 * median against an aim, in some rows beside SQLite doing a like job. The library, the engine, the
 * host and a second connection to the same file stay open from scenario to scenario. The start-up
 * measure builds a manager for each run; one more manager then serves the remaining scenarios, so
 * their order matters: a scenario starts with the sort, filter and entries that the earlier ones
 * left. MedianOf does the timing and AddRow the reporting.
 */
#include "PlaylistManagerBench.h"

#include "BenchPlaylistHost.h"
#include "GeneratedLibrary.h"
#include "Statistics.h"

#include "CppSQLite3DB.h"
#include "CppSQLite3Statement.h"
#include "CppSQLite3Table.h"
#include "Library.h"
#include "engine/Engine.h"
#include "manager/PlaylistManager.h"
#include "metadata/MetaMap.h"
#include "model/PlaylistViewColumn.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <malloc.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
namespace Column = Sonvia::Services::PlaylistViewColumn;
using Sonvia::Services::PlaylistManager;

// The SQL texts below spell this id out as '-2', so a change here has to be made there too.
constexpr int kLibraryPlaylist = -2;
constexpr int kMovedPlaylist = 1;

double Seconds(Clock::time_point from)
{
    return std::chrono::duration<double>(Clock::now() - from).count();
}

// The median of `runs` timings of work, each after prepare (not timed).
double MedianOf(int runs, const std::function<void()>& work, const std::function<void()>& prepare = nullptr)
{
    std::vector<double> samples;
    for (int run = 0; run < runs; ++run) {
        // An empty std::function tests false, so the default skips this step; calling it would
        // throw std::bad_function_call.
        if (prepare)
            prepare();
        const Clock::time_point start = Clock::now();
        work();
        samples.push_back(Seconds(start));
    }
    return Median(samples);
}


// SQLite's own time for a whole-table query in this process: the median of runs.
double SqliteQuery(CppSQLite3DB& db, const std::string& sql, int runs, int expected)
{
    return MedianOf(runs, [&] {
        CppSQLite3Table table = db.getTable(sql.c_str());
        // A count other than expected means the two sides did not do the same amount of work, so
        // the bench stops instead of printing a meaningless ratio.
        if (table.numRows() != expected)
            throw std::runtime_error("the side-by-side query gave " + std::to_string(table.numRows()) + " rows");
    });
}

// Times come in as seconds and go out as milliseconds: 0.0153 is printed as 15.3000. A negative
// sqlite stands for "nothing to compare with", and the row then has neither of the two SQLite
// columns.
void AddRow(const BenchContext& context, const char* measure, int songs, double seconds, double aim,
            double sqlite = -1)
{
    ReportRow row;
    row.Text("measure", measure).Integer("songs", songs).Number("median ms", seconds * 1000, 4).Number("aim ms", aim * 1000, 0);
    if (sqlite >= 0)
        row.Number("sqlite ms", sqlite * 1000, 3).Number("ratio to sqlite", seconds / sqlite, 2);
    context.report.Add("playlists", row);
    // The aims are meant for the full library, so a short run prints them but does not judge by
    // them.
    if (!context.options.shortRun && seconds > aim)
        context.report.Note("playlists", std::string(measure) + " took longer than its aim");
}

}  // namespace

void RunPlaylistManagerBench(const BenchContext& context)
{
    Sonvia::API::MetaMap::InitTables();
    const int songs = context.options.shortRun ? 10000 : 100000;
    const int runs = context.options.Runs(7, 3);
    namespace fs = std::filesystem;
    const std::string folder = context.folders.Temp() + "/playlist-manager";
    fs::create_directories(folder);
    const std::string path = folder + "/SONVIA.db";
    // Rows left in the file by an earlier run would upset the row counts checked later. Removing a
    // path that does not exist is no error.
    fs::remove(path);

    Sonvia::Services::Library library(std::wstring(path.begin(), path.end()));
    library.Initialize();
    // The library is closed while FillGeneratedLibrary works on the file by its path, then opened
    // again on the filled one.
    library.Close();
    FillGeneratedLibrary(path, songs, {kLibraryPlaylist, kMovedPlaylist});
    library.Initialize();
    Sonvia::Services::Engine engine(L"");
    BenchPlaylistHost host(library, engine);
    CppSQLite3DB db;
    db.open(path.c_str());

    // Start-up: the library playlist loaded and sorted by name.
    size_t bytesPerEntry = 0;
    // Each run builds, initializes and closes a manager of its own. The heap is read before the
    // manager exists and again before Close, so the difference is what it holds once loaded:
    // 30,000,000 bytes over 100,000 songs gives 300 per entry. The figure kept is that of the last
    // run, not a median.
    const double startup = MedianOf(runs, [&] {
        const size_t before = mallinfo2().uordblks;
        PlaylistManager manager(host);
        manager.Initialize();
        bytesPerEntry = (mallinfo2().uordblks - before) / static_cast<size_t>(songs);
        manager.Close();
    });
    AddRow(context, "start-up: LoadPlaylist(-2) and sort by name", songs, startup, 1.5,
           SqliteQuery(db, "SELECT * FROM PLAYLISTVIEW WHERE PLAYLIST_ID='-2' ORDER BY LOWER(SONG_NAME)", runs, songs));

    PlaylistManager manager(host);
    manager.Initialize();

    // The keys stand in the reverse order of the ORDER BY below, which names artist first, then
    // album, then track.
    const std::vector<int> threeKeys{Column::SONG_TRACK_NUMBER, Column::SONG_ALBUM, Column::SONG_ARTIST};
    // The second function puts the list back in name order before each run; without it the later
    // runs would sort a list that is already sorted.
    const double threeKey = MedianOf(
        runs, [&] { manager.SortPlaylist(kLibraryPlaylist, threeKeys, true, false); },
        [&] { manager.SortPlaylistByColumn(kLibraryPlaylist, Column::SONG_NAME, true, false); });
    AddRow(context, "three-key sort of the loaded list", songs, threeKey, 0.3,
           SqliteQuery(db,
                       "SELECT * FROM PLAYLISTVIEW WHERE PLAYLIST_ID='-2' ORDER BY LOWER(SONG_ARTIST), "
                       "LOWER(SONG_ALBUM), CAST(SONG_TRACK_NUMBER AS INTEGER)",
                       runs, songs));

    // Typing the "2" of "track 12": each run starts from the filter one
    // character shorter, as the same filter twice is remembered and costs nothing.
    const double keystroke = MedianOf(
        runs, [&] { manager.GetPlaylist(kLibraryPlaylist, L"track 12"); },
        [&] { manager.GetPlaylist(kLibraryPlaylist, L"track 1"); });
    AddRow(context, "one filter keystroke", songs, keystroke, 0.1);

    // Asking for the playlist here keeps a first load out of the timed moves.
    manager.GetPlaylist(kMovedPlaylist);
    // The list is not put back between runs: each one moves whichever entry is first by then, so A
    // B C becomes B C A and then C A B.
    const double move = MedianOf(runs, [&] { manager.MoveEntries(kMovedPlaylist, {0}, songs); });
    {
        // The same UPDATEs, one transaction.
        std::vector<int> entryIds;
        for (Sonvia::Services::PlaylistItem& entry : manager.GetPlaylist(kMovedPlaylist)->GetEntries())
            entryIds.push_back(entry.GetEntryId());
        const double sqliteMove = MedianOf(runs, [&] {
            // Outside a transaction SQLite would commit every UPDATE on its own, and the commits
            // would swamp the figure.
            db.execDML("BEGIN;");
            CppSQLite3Statement update = db.compileStatement("UPDATE PLAYLIST_ENTRY SET PLAY_INDEX = ? WHERE ID = ?;");
            // The count restarts in each run, so the entries get 0, 1, 2 and so on in the order of
            // entryIds and every run writes the same values.
            int index = 0;
            for (int entryId : entryIds) {
                // SQLite refuses new bindings on a statement that has been stepped until it is
                // reset.
                update.reset();
                update.bind(1, index++);
                update.bind(2, entryId);
                update.execDML();
            }
            update.finalize();
            db.execDML("COMMIT;");
        });
        AddRow(context, "moving the first entry to the end", songs, move, 1.0, sqliteMove);
    }

    manager.GetPlaylist(kLibraryPlaylist);
    const double reload = MedianOf(runs, [&] { manager.ReloadPlaylist(kLibraryPlaylist); });
    AddRow(context, "ReloadPlaylist(-2)", songs, reload, 1.5);

    // Next and Previous through a shuffled library playlist that shows one
    // entry in ten, the engine not playing; the wrap at the end reshuffles.
    manager.SetShuffle(kLibraryPlaylist, true);
    manager.SetRepeatMode(kLibraryPlaylist, 1);
    manager.GetPlaylist(kLibraryPlaylist, L"tenth");
    // From -1 the first Next cannot land on a smaller index, so it is counted as a step and not as
    // a wrap.
    manager.SetCurrentIndex(-1);
    std::vector<double> steps;
    std::vector<double> wraps;
    // One entry in ten is shown, so 100,000 songs make 10,005 calls: five more than the shown
    // entries, enough to pass the end of the list.
    for (int step = 0; step < songs / 10 + 5; ++step) {
        const int before = manager.GetCurrentIndex();
        const Clock::time_point start = Clock::now();
        manager.Next();
        const double seconds = Seconds(start);
        (manager.GetCurrentIndex() < before ? wraps : steps).push_back(seconds);
    }
    // Going back lowers the index as a matter of course, so these samples go straight to steps
    // without the wrap test.
    for (int step = 0; step < 200; ++step) {
        const Clock::time_point start = Clock::now();
        manager.Previous();
        steps.push_back(Seconds(start));
    }
    AddRow(context, "Next/Previous, shuffled, 90% filtered", songs, Median(steps), 0.001);
    // If no wrap was seen the row shows 0, and Median is not asked about an empty list.
    AddRow(context, "the wrap with its reshuffle", songs, wraps.empty() ? 0.0 : Median(wraps), 0.05);

    // The found-music pane at each page: the page's streams into the web
    // playlist, the last page's taken out first (their songs with them).
    const auto pageStreams = [](int count, const std::wstring& page) {
        std::vector<Sonvia::API::MetaMap> records(static_cast<size_t>(count));
        for (int index = 0; index < count; ++index) {
            Sonvia::API::MetaMap& record = records[static_cast<size_t>(index)];
            record[Sonvia::API::NAME] = L"Stream " + std::to_wstring(index);
            // The page is part of the location, so stream 7 of page 3 ends in "3/7.mp3" and
            // differs from stream 7 of another page.
            record[Sonvia::API::LOCATION] = page + L"/" + std::to_wstring(index) + L".mp3";
            record[Sonvia::API::REFERRER] = page;
        }
        return records;
    };
    // The pane puts 50 in at each turn of the event loop; the first turn
    // also takes the last page's 500 out. Each turn is to fit in a frame.
    constexpr int kWebPlaylist = -3;
    constexpr int kPageStreams = 500;
    constexpr int kStreamsPerTurn = 50;
    // Counts on through all the web playlist measures, so each fill brings locations that no
    // earlier fill has used.
    int pages = 0;
    const auto fullPage = [&] {
        std::vector<Sonvia::API::MetaMap> records = pageStreams(kPageStreams, L"http://bench.example/" + std::to_wstring(++pages));
        manager.FillPlaylist(kWebPlaylist, records, true);
    };
    const double firstTurn = MedianOf(
        runs,
        [&] {
            // Making the 50 records is part of the timed work; the 500 that have to leave were put
            // in by fullPage, which is not timed.
            std::vector<Sonvia::API::MetaMap> records = pageStreams(kStreamsPerTurn, L"http://bench.example/" + std::to_wstring(++pages));
            manager.FillPlaylist(kWebPlaylist, records, true);
        },
        fullPage);
    AddRow(context, "a page's first turn: 500 streams out, 50 in", songs, firstTurn, 0.016);
    const double laterTurn = MedianOf(
        runs,
        [&] {
            std::vector<Sonvia::API::MetaMap> records = pageStreams(kStreamsPerTurn, L"http://bench.example/" + std::to_wstring(++pages));
            // With false the 500 entries from fullPage stay and the 50 join them; the first turn
            // passes true to have them taken out.
            manager.FillPlaylist(kWebPlaylist, records, false);
        },
        fullPage);
    AddRow(context, "a page's later turn: 50 streams in beside 500", songs, laterTurn, 0.016);

    // What an older version could leave: a web playlist of thousands, emptied
    // in time linear in its entries.
    const int leftover = context.options.shortRun ? 2000 : 20000;
    // Each run empties the list, so it has to be filled again before the next one, outside the
    // timing.
    const double empty = MedianOf(
        runs, [&] { manager.RemoveAllEntries(kWebPlaylist); },
        [&] {
            std::vector<Sonvia::API::MetaMap> records = pageStreams(leftover, L"http://bench.example/" + std::to_wstring(++pages));
            manager.FillPlaylist(kWebPlaylist, records, true);
        });
    AddRow(context, "emptying a web playlist of 20,000 (2,000 short) entries", songs, empty, 1.0);

    // This row holds bytes and has neither a time nor an aim, so it does not go through AddRow.
    ReportRow memory;
    memory.Text("measure", "heap bytes per cached entry").Integer("songs", songs).Integer("bytes",
                                                                                          static_cast<long long>(bytesPerEntry));
    context.report.Add("playlists", memory);

    // Closing runs in the reverse order of opening: the manager works on the library through the
    // host, so the library goes last.
    manager.Close();
    db.close();
    library.Close();
}
