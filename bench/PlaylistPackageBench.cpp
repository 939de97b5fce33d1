/*
 * Writes songs of random bytes into a library playlist, then times exporting that playlist to a
 * package and importing the package again, with a plain cp of the songs as the yardstick. Each job
 * runs in WithManager, which opens the database afresh, inside MeasureInChild, which gives its
 * seconds and peak memory. An import reads the package that the export of the same round has just
 * written, so the two must keep their order. The medians become two report rows, and the working
 * folder is removed at the end.
 */
#include "PlaylistPackageBench.h"

#include "BenchPlaylistHost.h"
#include "JobInChild.h"
#include "Statistics.h"

#include "Library.h"
#include "LibrarySession.h"
#include "engine/Engine.h"
#include "errors/Exception.h"
#include "manager/PlaylistManager.h"
#include "metadata/MetaMap.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <random>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// POSIX leaves it to the program to declare this; posix_spawn below hands it on as the child's
// environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Sonvia::Services::PlaylistManager;

using Measure = JobMeasure;

double Now()
{
    return SteadySeconds();
}

template <typename Job>
Measure MeasureInChild(Job job)
{
    return MeasureJobInChild("playlist package", job);
}

// Gives the wall time from before the spawn until the child has been waited for. The first
// argument must be a path, as posix_spawn does not search PATH, and no shell is involved, so
// spaces in arguments need no quoting.
double TimeCommand(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    // The argument list of a new program has to end in a null pointer.
    argv.push_back(nullptr);
    const double start = Now();
    pid_t child = 0;
    if (posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        throw std::runtime_error("cannot start " + arguments[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // A child killed by a signal has no exit status, so WIFEXITED is tested first and such an end
    // counts as a failure too.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(arguments[0] + " failed");
    return Now() - start;
}


// Widens each byte on its own, which is right for ASCII text only.
std::wstring Wide(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

// Songs of random bytes (audio compresses about as badly), in a playlist.
int MakePlaylist(const std::string& database, const std::string& songs, int count, std::size_t bytes)
{
    fs::create_directories(songs);
    // The fixed seed gives the same bytes every time, so runs of the bench stay comparable.
    std::mt19937_64 random(7);
    // The size is counted in 8-byte words: 5,242,880 bytes make 655,360 words. A size that is not
    // a multiple of eight would be rounded down.
    std::vector<std::uint64_t> data(bytes / sizeof(std::uint64_t));
    Sonvia::Services::Library library(Wide(database));
    library.Initialize();
    int playlist = -1;
    {
        // The inner block ends the session before the library is closed.
        Sonvia::Services::LibrarySession session(library);
        playlist = library.CreatePlaylist(L"Bench");
        for (int n = 0; n < count; ++n) {
            // New words for each song, so no two files have the same content.
            for (std::uint64_t& word : data)
                word = random();
            const std::string path = songs + "/song " + std::to_string(n + 1) + ".wav";
            // The stream is a temporary, closed at the end of this statement, so the file is fully
            // written before the library is given its path.
            std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data.data()),
                                                        static_cast<std::streamsize>(data.size() * 8));
            Sonvia::API::MetaMap record;
            record[Sonvia::API::LOCATION] = Wide(path);
            record[Sonvia::API::NAME] = L"Song " + std::to_wstring(n + 1);
            library.AppendPlaylistEntry(playlist, library.AddSong(Wide(path), record, true), 0);
        }
    }
    library.Close();
    return playlist;
}

// One job of the manager over the bench's library.
template <typename Work>
bool WithManager(const std::string& database, const std::string& root, Work work)
{
    Sonvia::API::MetaMap::InitTables();
    Sonvia::Services::Library library(Wide(database));
    library.Initialize();
    Sonvia::Services::Engine engine(L"");
    BenchPlaylistHost host(library, engine, Wide(root));
    PlaylistManager manager(host);
    // The result is held back until the manager and then the library have been closed.
    const bool done = work(manager);
    manager.Close();
    library.Close();
    return done;
}

}  // namespace

void RunPlaylistPackageBench(const BenchContext& context)
{
    Sonvia::API::MetaMap::InitTables();
    const bool shortRun = context.options.shortRun;
    const int count = shortRun ? 2 : 20;
    const std::size_t bytes = shortRun ? (1u << 20) : (5u << 20);
    const int runs = context.options.Runs(3, 1);
    const std::string root = context.folders.Temp() + "/playlist-package";
    fs::remove_all(root);
    fs::create_directories(root);
    const std::string database = root + "/SONVIA.db";
    const std::string songs = root + "/songs";
    // Built once and outside the timing; MakePlaylist has closed the library by the time the first
    // job opens it.
    const int playlist = MakePlaylist(database, songs, count, bytes);
    const std::string package = root + "/Bench.sna";
    const std::string music = root + "/Music";

    std::vector<double> exportSeconds, exportPeak, importSeconds, importPeak, copySeconds;
    for (int run = 0; run < runs; ++run) {
        // Each export starts without the package of the round before.
        fs::remove(package);
        const Measure exported = MeasureInChild([&] {
            return WithManager(database, root, [&](PlaylistManager& manager) {
                return manager.ExportPlaylistPackage(playlist, Wide(package), L"Bench");
            });
        });
        exportSeconds.push_back(exported.seconds);
        exportPeak.push_back(exported.peakMb);

        fs::remove_all(music);
        const Measure imported = MeasureInChild([&] {
            return WithManager(database, root, [&](PlaylistManager& manager) {
                return manager.ImportPackage(Wide(package)) > 0;
            });
        });
        importSeconds.push_back(imported.seconds);
        importPeak.push_back(imported.peakMb);

        // If the target folder existed, cp -r would copy into it as copy/songs, so it is removed
        // to give every round the same job.
        fs::remove_all(root + "/copy");
        copySeconds.push_back(TimeCommand({"/bin/cp", "-r", songs, root + "/copy"}));
    }

    // The size is that of the last round's package. Both sizes are in units of 1,048,576 bytes, so
    // 20 songs of 5 MB give 100.0.
    const double packageMb = static_cast<double>(fs::file_size(package)) / (1 << 20);
    const double songsMb = static_cast<double>(count) * static_cast<double>(bytes) / (1 << 20);
    const double copy = Median(copySeconds);
    // The notes below pick the import as jobs[1], so the order of these two entries matters.
    const struct {
        const char* job;
        double seconds;
        double peak;
    } jobs[] = {{"export", Median(exportSeconds), Median(exportPeak)},
                {"import", Median(importSeconds), Median(importPeak)}};
    for (const auto& job : jobs) {
        ReportRow row;
        row.Text("job", job.job)
            .Integer("songs", count)
            .Number("songs MB", songsMb, 1)
            .Number("package MB", packageMb, 1)
            .Number("seconds", job.seconds, 3)
            .Number("peak MB", job.peak, 1)
            .Number("peak / package", job.peak / packageMb, 2)
            .Number("cp seconds", copy, 3)
            .Number("ratio to cp", job.seconds / copy, 2);
        context.report.Add("playlist-package", row);
    }
    // For a package of 100 MB the note appears once the import's peak passes 400 MB.
    if (!shortRun && jobs[1].peak > 4 * packageMb)
        context.report.Note("playlist-package", "the import's peak is above four times the package");
    if (!shortRun && jobs[1].seconds > 2 * copy)
        context.report.Note("playlist-package", "the import took longer than twice cp");
    fs::remove_all(root);
}
