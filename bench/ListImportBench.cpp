#include "ListImportBench.h"

#include "BenchEngineHost.h"
#include "BenchMedia.h"
#include "BenchPlaylistHost.h"
#include "CpuTime.h"
#include "Statistics.h"

#include "Library.h"
#include "engine/Engine.h"
#include "events/EventDelivery.h"
#include "events/QueuedEventMarshaller.h"
#include "formats/PlaylistEntryLocations.h"
#include "formats/PlaylistSerializerRegistry.h"
#include "helpers/FileNameParts.h"
#include "manager/PlaylistManager.h"
#include "metadata/MetaMap.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Sonvia::Services::Library;
using Sonvia::Services::PlaylistManager;

struct ListRun {
    double seconds = 0.0;     // from the request to the playlist being there
    double longestHeld = 0.0; // the longest stretch the GUI thread spent on it
    double longestHeldCpu = 0.0;  // the same stretch in the GUI thread's own CPU time
    double guiCpu = 0.0;      // the GUI thread's CPU time spent on it
    double longestLibraryCall = 0.0;  // the longest small GUI-thread library call meanwhile
    int entries = 0;
};

// One run on a fresh copy of the empty library: the manager over it, the
// work given, then the playlist's entries counted.
ListRun OnFreshLibrary(const std::string& empty, const std::string& database, BenchPlaylistHost& host,
                       const std::function<int(PlaylistManager&, Library&, ListRun&)>& work)
{
    fs::copy_file(empty, database, fs::copy_options::overwrite_existing);
    Library library(WideText(database));
    library.Initialize();
    host.SetLibrary(library);
    ListRun run;
    {
        PlaylistManager manager(host);
        manager.Initialize();
        const int id = work(manager, library, run);
        run.entries = id > 0 ? manager.GetPlaylist(id)->GetItemCount() : 0;
        manager.Close();
    }
    library.Close();
    return run;
}

// Before: on the GUI thread, read, resolved and stored as the list said,
// every song and entry a statement of its own.
int ImportOnTheGuiThread(PlaylistManager& manager, Sonvia::Services::Engine& engine, const std::wstring& list,
                         ListRun& run)
{
    const double start = WallSeconds();
    const double cpu = ThisThreadCpuSeconds();
    std::vector<Sonvia::API::MetaMap> records;
    Sonvia::Services::PlaylistHeader header;
    engine.GetPlaylistSerializers().ReadPlaylistFile(list, records, header);
    const Sonvia::Services::PlaylistEntryLocations locations(list, L"m3u");
    std::vector<Sonvia::API::MetaMap> playable;
    for (Sonvia::API::MetaMap& record : records) {
        std::wstring why;
        if (locations.Prepare(record, why) == Sonvia::Services::PlaylistEntryLocations::Entry::Ready)
            playable.push_back(std::move(record));
    }
    const int id =
        manager.CreatePlaylistFromEntries(playable, Sonvia::Services::FileNameParts::Split(list).name, std::wstring());
    run.seconds = WallSeconds() - start;
    run.longestHeld = run.seconds;
    run.guiCpu = ThisThreadCpuSeconds() - cpu;
    run.longestHeldCpu = run.guiCpu;
    return id;
}

// Now: the request returns at once; this thread plays the GUI thread, running
// each call the import hands it and, every few milliseconds, a small library
// call of the kind a view makes (its writes make the GUI thread read the
// library playlist again itself at the end, as any write of its own would).
int ImportAsNow(PlaylistManager& manager, Library& library, Sonvia::Helpers::QueuedEventMarshaller& marshaller,
                const std::wstring& list, ListRun& run)
{
    bool done = false;
    int made = -1;
    const double start = WallSeconds();
    double cpu = ThisThreadCpuSeconds();
    manager.ImportPlaylistFile(list, L"", L"", [&](int id) {
        made = id;
        done = true;
    });
    run.longestHeld = WallSeconds() - start;
    run.guiCpu = ThisThreadCpuSeconds() - cpu;
    run.longestHeldCpu = run.guiCpu;
    double nextCall = WallSeconds();
    while (!done) {
        const double before = WallSeconds();
        cpu = ThisThreadCpuSeconds();
        if (marshaller.RunPending() > 0) {
            run.longestHeld = std::max(run.longestHeld, WallSeconds() - before);
            run.longestHeldCpu = std::max(run.longestHeldCpu, ThisThreadCpuSeconds() - cpu);
            run.guiCpu += ThisThreadCpuSeconds() - cpu;
            continue;
        }
        if (before >= nextCall) {
            library.BeginSession();
            library.FindSongId(L"/nowhere.wav", true);
            const int playlist = library.CreatePlaylist(L"During the import");
            library.DeletePlaylist(playlist);
            library.EndSession();
            run.longestLibraryCall = std::max(run.longestLibraryCall, WallSeconds() - before);
            nextCall = WallSeconds() + 0.005;
        }
        // A GUI's event loop wakes as soon as a call is posted; so does this one.
        std::this_thread::yield();
    }
    run.seconds = WallSeconds() - start;
    return made;
}

void AddRow(const BenchContext& context, const std::string& measure, const std::vector<ListRun>& runs, int entries)
{
    std::vector<double> seconds;
    std::vector<double> held;
    std::vector<double> cpu;
    std::vector<double> heldCpu;
    std::vector<double> calls;
    for (const ListRun& run : runs) {
        seconds.push_back(run.seconds);
        held.push_back(run.longestHeld);
        cpu.push_back(run.guiCpu);
        heldCpu.push_back(run.longestHeldCpu);
        calls.push_back(run.longestLibraryCall);
    }
    ReportRow row;
    row.Text("measure", measure)
        .Integer("entries", entries)
        .Integer("runs", static_cast<long long>(runs.size()))
        .Number("median s", Median(seconds), 2)
        .Number("min s", Minimum(seconds), 2)
        .Number("max s", Maximum(seconds), 2)
        .Number("longest GUI stretch ms", Maximum(held) * 1000.0, 1)
        .Number("its CPU ms", Maximum(heldCpu) * 1000.0, 1)
        .Number("GUI CPU s", Median(cpu), 3)
        .Number("longest GUI library call ms", Maximum(calls) * 1000.0, 1);
    context.report.Add("list-import", row);
}

}  // namespace

void RunListImportBench(const BenchContext& context)
{
    Sonvia::API::MetaMap::InitTables();
    const int entries = context.options.shortRun ? 300 : 10000;
    const int runs = context.options.Runs(3, 1);
    const std::string folder = context.folders.Temp() + "/list-import";
    const std::string songs = folder + "/songs";
    fs::create_directories(songs);

    // Each entry its own short song: the same WAV under 10,000 names, read
    // once before timing.
    MediaSpec spec;
    spec.channels = 1;
    spec.rate = 8000;
    spec.seconds = 0.05;
    const std::string song = MakeMedia(folder, spec);
    std::ofstream list(folder + "/long.m3u");
    list << "#EXTM3U\n";
    for (int n = 0; n < entries; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "%05d.wav", n);
        fs::copy_file(song, songs + "/" + name, fs::copy_options::overwrite_existing);
        list << "#EXTINF:1,Song " << n << "\nsongs/" << name << "\n";
    }
    list.close();
    const std::wstring listPath = WideText(folder + "/long.m3u");

    BenchEngineHost engineHost(context.folders);
    Sonvia::Services::Engine engine(WideText(context.folders.App()), engineHost);
    engine.Initialize();
    engine.SetOutputDevice(L"Null");

    const std::string empty = folder + "/empty.db";
    const std::string database = folder + "/SONVIA.db";
    {
        fs::remove(empty);
        Library library(WideText(empty));
        library.Initialize();
        library.Close();
    }

    Sonvia::Helpers::QueuedEventMarshaller marshaller;
    Sonvia::EventDelivery::SetMarshaller(&marshaller);
    Library placeholder(WideText(empty));
    BenchPlaylistHost host(placeholder, engine, WideText(folder));
    host.SetMarshaller(&marshaller);

    std::vector<ListRun> before;
    std::vector<ListRun> now;
    for (int run = 0; run < runs; ++run) {
        before.push_back(OnFreshLibrary(empty, database, host,
                                        [&](PlaylistManager& manager, Library&, ListRun& result) {
                                            return ImportOnTheGuiThread(manager, engine, listPath, result);
                                        }));
        now.push_back(OnFreshLibrary(empty, database, host,
                                     [&](PlaylistManager& manager, Library& library, ListRun& result) {
                                         return ImportAsNow(manager, library, marshaller, listPath, result);
                                     }));
    }
    Sonvia::EventDelivery::SetMarshaller(nullptr);
    engine.Close();

    for (const std::vector<ListRun>* runsOf : {&before, &now}) {
        for (const ListRun& run : *runsOf) {
            if (run.entries != entries)
                throw std::runtime_error("an import made " + std::to_string(run.entries) + " of " +
                                         std::to_string(entries) + " entries");
        }
    }
    AddRow(context, "before: read and written on the GUI thread, each statement alone", before, entries);
    AddRow(context, "now: checked and written off the GUI thread", now, entries);
    context.report.Note("list-import", "each run into an empty library; before and now alternately; the engine "
                                       "opens every song now, not before");
    double longestNow = 0.0;
    for (const ListRun& run : now)
        longestNow = std::max(longestNow, run.longestHeld);
    if (!context.options.shortRun && longestNow > 0.1)
        context.report.Note("list-import", "the GUI thread was held longer than 100 ms at a stretch");
}
