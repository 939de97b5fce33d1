/*
 * Writes a tree of small tagged MP3 files and times four things over it: the engine reading the
 * tags, a first import, a second import of the same tree, and the sqlite3 shell inserting the
 * resulting rows. The harness joins an import manager, a file importer and the engine, and plays
 * the GUI thread until the manager has reported the end. Both imports share one harness and one
 * database file. Order matters: the empty database is copied for the shell before the imports fill
 * it, and the insert script is made from the filled one.
 */
#include "ImportBench.h"

#include "BenchEngineHost.h"
#include "Mp3Encoder.h"

#include "FileImporter.h"
#include "ImportManager.h"
#include "Library.h"
#include "LibrarySession.h"
#include "events/EventDelivery.h"
#include "events/QueuedEventMarshaller.h"
#include "events/SnEvent.h"
#include "metadata/MetaMap.h"
#include "engine/Engine.h"
#include "services/StatusManager.h"
#include "settings/PropertyCollection.h"

#include <wx/init.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Sonvia::API::MetaMap;
using Sonvia::Services::FileImporter;
using Sonvia::Services::ImportManager;
using Sonvia::Services::Library;
using Sonvia::Services::LibrarySession;

double Seconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

std::wstring Wide(const std::string& text)
{
    // Each byte becomes one wide character, so the text must be ASCII.
    return std::wstring(text.begin(), text.end());
}

// An ID3v2.3 tag of Latin-1 text frames.
std::string Id3Tag(const std::vector<std::pair<std::string, std::string>>& frames)
{
    std::string body;
    for (const auto& [id, text] : frames) {
        // The size counts the encoding byte as well as the text: "Track 7" has seven characters,
        // so its frame size is 8, written as 00 00 00 08.
        const size_t size = text.size() + 1;
        body += id;
        for (int shift = 24; shift >= 0; shift -= 8)
            body += static_cast<char>((size >> shift) & 0xff);
        // Two flag bytes and the encoding byte, where 0 means Latin-1. The explicit length is
        // needed because a zero byte would end the literal at once.
        body += std::string("\0\0\0", 3);
        body += text;
    }
    std::string tag = std::string("ID3\x03\x00\x00", 6);
    // Unlike the frame sizes, the tag size carries only seven bits in each byte: a body of 200
    // bytes is written as 00 00 01 48 in hex. It leaves out the ten header bytes.
    for (int shift = 21; shift >= 0; shift -= 7)
        tag += static_cast<char>((body.size() >> shift) & 0x7f);
    return tag + body;
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

double RunShell(const std::string& database, const std::string& script)
{
    const std::string command = "sqlite3 -batch '" + database + "' < '" + script + "' > /dev/null";
    const Clock::time_point start = Clock::now();
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("the sqlite3 shell failed on " + script);
    return Seconds(start, Clock::now());
}

// The rows of the tables an import fills, as INSERT statements in one transaction.
void WriteInsertScript(const std::string& database, const std::string& script)
{
    {
        // The scope closes the stream, so these lines are in the file before the shells below
        // append to it.
        std::ofstream out(script);
        out << "PRAGMA synchronous = OFF;\nBEGIN;\n";
    }
    for (const char* table : {"ALBUM", "ARTIST", "SONG", "PLAYLIST_ENTRY"}) {
        const std::string command = "sqlite3 -batch '" + database + "' '.mode insert " + table + "' 'SELECT * FROM " +
                                    table + ";' >> '" + script + "'";
        if (std::system(command.c_str()) != 0)
            throw std::runtime_error("the sqlite3 shell did not read " + std::string(table));
    }
    std::ofstream(script, std::ios::app) << "COMMIT;\n";
}

// The import manager on a thread of its own, the benchmark's thread playing
// the GUI thread: it runs the calls the worker hands over and, every few
// milliseconds, makes a small library call of the kind a view makes.
struct ImportRun {
    double seconds = 0.0;
    double longestGuiCall = 0.0;
    int guiCalls = 0;
};

// The engine is captured by reference and must outlive the harness. The manager reaches the other
// members through pointers and lambdas, so the harness must stay where it is in memory while the
// manager exists.
class ImportHarness {
public:
    ImportHarness(const std::string& database, Sonvia::Services::Engine& engine)
        : mDatabase(Wide(database))
    {
        Sonvia::EventDelivery::SetMarshaller(&mMarshaller);
        Sonvia::Services::FileImporterServices fileServices;
        fileServices.importFileTypes = [&engine](std::vector<std::wstring>& types) {
            engine.GetImportFileTypes(types);
        };
        fileServices.audioFileInfo = [&engine](const std::wstring& path, Sonvia::API::IMetadata* record) {
            engine.GetAudioFileInfo(path, record);
        };
        fileServices.status = &mStatus;
        mImporter = std::make_unique<FileImporter>(fileServices);

        Sonvia::Services::ImportManagerServices services;
        services.status = &mStatus;
        services.options = &mOptions;
        services.hasOptionsFile = [] { return true; };
        services.databasePath = [this] { return mDatabase; };
        services.musicFolder = [] { return std::wstring(L"/nonexistent"); };
        services.playerExit = &mExit;
        services.runPendingCalls = [this] { mMarshaller.RunPending(); };
        mManager = std::make_unique<ImportManager>(services);
        mManager->Initialize();
        mManager->RegisterImporter(mImporter.get());
        mDone.count = &mDoneCount;
        mManager->ImportDone.Subscribe(&mDone);
    }

    ~ImportHarness()
    {
        // mDone is declared after mManager and would be destroyed before it, so the handler is
        // unsubscribed and the manager destroyed here by hand. The marshaller is withdrawn only
        // after that, since it is a member about to go.
        mManager->ImportDone.Unsubscribe(&mDone);
        mManager->Close();
        mManager.reset();
        Sonvia::EventDelivery::SetMarshaller(nullptr);
    }

    ImportRun Import(const std::string& folder, Library& gui)
    {
        ImportRun run;
        // The counter runs on over several imports, so this one has reported its end when the
        // count differs from the value seen here.
        const int before = mDoneCount.load();
        int song = -1;
        const Clock::time_point start = Clock::now();
        mManager->QueueImport(L"files", {Wide(folder)}, -2, L"");
        Clock::time_point nextCall = start;
        // The loop waits for both the done event of this import and a manager that has come to
        // rest, so the next import starts from an idle one.
        while (mDoneCount.load() == before || mManager->IsRunning()) {
            if (mMarshaller.RunPending() > 0)
                continue;
            const Clock::time_point now = Clock::now();
            // The song looked for is file 0 of the generated tree. Until the lookup finds it, it
            // is repeated on each turn and no entry is appended.
            if (now >= nextCall) {
                // What a view does while songs come in: read a song, edit a playlist.
                if (song < 1)
                    song = gui.FindSongId(Wide(folder) + L"/Artist 0/Album 0/000000.mp3", true);
                const int playlist = gui.CreatePlaylist(L"During the import");
                if (song > 0)
                    gui.AppendPlaylistEntry(playlist, song, 0);
                gui.DeletePlaylist(playlist);
                // What is timed is the whole group of calls, from the lookup to the deletion, so
                // the figure is an upper bound for a single call in it.
                run.longestGuiCall = std::max(run.longestGuiCall, Seconds(now, Clock::now()));
                ++run.guiCalls;
                nextCall = Clock::now() + std::chrono::milliseconds(5);
            }
            // A GUI's event loop wakes as soon as a call is posted; so does this one.
            std::this_thread::yield();
        }
        run.seconds = Seconds(start, Clock::now());
        return run;
    }

private:
    // Counts through an atomic, which Import polls in its loop, so the count does not depend on
    // the thread the event arrives on.
    class DoneCounter : public Sonvia::API::IEventHandler {
    public:
        int Invoke(Sonvia::API::IBase*, Sonvia::API::IEventArgs*) override
        {
            ++*count;
            return 0;
        }
        SONVIA_RESERVED_SLOTS
        std::atomic<int>* count = nullptr;
    };

    std::wstring mDatabase;
    Sonvia::Helpers::QueuedEventMarshaller mMarshaller;
    Sonvia::Services::StatusManager mStatus;
    Sonvia::PropertyCollection mOptions{L"options"};
    Sonvia::SnEvent mExit;
    std::unique_ptr<FileImporter> mImporter;
    std::unique_ptr<ImportManager> mManager;
    std::atomic<int> mDoneCount{0};
    DoneCounter mDone;
};

}  // namespace

void RunImportBench(const BenchContext& context)
{
    wxInitializer wx;
    if (!wx.IsOk())
        throw std::runtime_error("wxWidgets did not initialise");
    MetaMap::InitTables();
    const bool brief = context.options.shortRun;
    const int fileCount = brief ? 300 : 10000;
    // Ten files to an album: 1,000 albums in the full run, 30 in the short one.
    const int albumCount = fileCount / 10;

    const std::string folder = context.folders.Temp() + "/import";
    const std::string tree = folder + "/tree";
    fs::create_directories(tree);

    // One short MP3, and each file a copy of it behind its own tag.
    const std::string templatePath = folder + "/template.mp3";
    // 8,820 stereo frames, or 0.2 s. In the loop n / 2 is a whole-number division, so both
    // channels of a frame get the same value; 0.0627 radians a frame is about 440 Hz.
    std::vector<float> tone(44100 / 5 * 2);
    for (size_t n = 0; n < tone.size(); ++n)
        tone[n] = 0.25f * static_cast<float>(std::sin(static_cast<double>(n / 2) * 0.0627));
    // EncodeMp3 returns an error text, empty on success.
    const std::string encoded = EncodeMp3(templatePath, tone, 2, 44100, 128000);
    if (!encoded.empty())
        throw std::runtime_error("the MP3 was not written: " + encoded);
    const std::string audio = ReadAll(templatePath);
    std::vector<std::string> paths;
    for (int file = 0; file < fileCount; ++file) {
        // Neighbouring files fall into different albums. In the full run file 1234 goes to album
        // 234 of artist 34, as track 1234 / 1000 + 1 = 2 of the year 1960 + 234 % 60 = 2014.
        const int album = file % albumCount;
        const std::string albumFolder =
            tree + "/Artist " + std::to_string(album % 100) + "/Album " + std::to_string(album);
        fs::create_directories(albumFolder);
        char name[32];
        std::snprintf(name, sizeof name, "/%06d.mp3", file);
        const std::string path = albumFolder + name;
        std::ofstream(path, std::ios::binary)
            << Id3Tag({{"TIT2", "Track " + std::to_string(file)},
                       {"TPE1", "Artist " + std::to_string(album % 100)},
                       {"TALB", "Album " + std::to_string(album)},
                       {"TRCK", std::to_string(file / albumCount + 1)},
                       {"TYER", std::to_string(1960 + album % 60)}})
            << audio;
        paths.push_back(path);
    }
    // Warm cache: every file read once, untimed.
    size_t bytes = 0;
    for (const std::string& path : paths)
        bytes += ReadAll(path).size();

    BenchEngineHost host(context.folders);
    Sonvia::Services::Engine engine(WideText(context.folders.App()), host);
    engine.Initialize();
    engine.SetOutputDevice(L"Null");

    // Floor: the engine's tag reading alone.
    Clock::time_point start = Clock::now();
    for (const std::string& path : paths) {
        MetaMap record;
        engine.GetAudioFileInfo(Wide(path), &record);
        if (record[Sonvia::API::NAME].empty())
            throw std::runtime_error("the engine read no tags from " + path);
    }
    const double tagSeconds = Seconds(start, Clock::now());

    const std::string database = folder + "/SONVIA.db";
    const std::string shellDatabase = folder + "/shell.db";
    {
        // Creates the library and closes it again, so that the copy below is complete and both
        // databases start out without songs.
        Library empty(Wide(database));
        empty.Initialize();
        empty.Close();
    }
    fs::copy_file(database, shellDatabase, fs::copy_options::overwrite_existing);

    ImportRun first;
    ImportRun again;
    {
        // Destruction runs backwards: the harness with its manager goes first, then the session,
        // then the library.
        Library gui(Wide(database));
        gui.Initialize();
        LibrarySession session(gui);
        ImportHarness harness(database, engine);
        first = harness.Import(tree, gui);
        again = harness.Import(tree, gui);
    }

    int songs = 0;
    {
        Library check(Wide(database));
        check.Initialize();
        songs = check.GetSongTable().numRows();
    }
    // Checked after both imports, so the equality also shows that the second one added no song
    // twice.
    if (songs != fileCount)
        throw std::runtime_error("the import stored " + std::to_string(songs) + " of " + std::to_string(fileCount) +
                                 " songs");

    // Floor: the same rows inserted by the sqlite3 shell in one transaction.
    engine.Close();

    const std::string script = folder + "/insert.sql";
    WriteInsertScript(database, script);
    const double shellSeconds = RunShell(shellDatabase, script);

    const auto add = [&](const std::string& measure, double seconds, const ImportRun* run) {
        ReportRow row;
        row.Text("measure", measure)
            .Integer("files", fileCount)
            .Number("seconds", seconds, 2)
            .Number("files/s", fileCount / seconds, 0);
        if (run != nullptr)
            row.Number("longest GUI call ms", run->longestGuiCall * 1000.0, 1).Integer("GUI calls", run->guiCalls);
        context.report.Add("import", row);
    };
    add("import into an empty library", first.seconds, &first);
    add("import again, unchanged", again.seconds, &again);
    add("floor: engine tag reading alone", tagSeconds, nullptr);
    add("floor: sqlite3 inserting the rows", shellSeconds, nullptr);
    context.report.Note("import", std::to_string(albumCount) + " albums, " + std::to_string(bytes / 1024 / 1024) +
                                      " MB of files, read once before timing");
    // Only the first import is held to the goal: 10,000 files must take no more than 10 s.
    if (fileCount / first.seconds < 1000.0)
        context.report.Note("import", "below the goal of 1,000 files per second");
    if (std::max(first.longestGuiCall, again.longestGuiCall) > 0.2)
        context.report.Note("import", "a GUI-thread library call waited longer than 200 ms");
}
