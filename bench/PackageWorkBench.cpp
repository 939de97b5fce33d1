/*
 * Measures how long loading an Echoverse and installing an add-on package keep the GUI thread
 * busy, with the work done on that thread and away from it. It first builds three packages, then
 * forks a child for each run, which sets up the program's services in a fresh home and starts the
 * work. The child's main thread plays the GUI: it runs posted calls and, between them, writes to
 * the library until the callback reports the end. The numbers return to the parent through a pipe,
 * and AddRows turns them into report rows. The runs share one home folder that each child wipes
 * first, so they have to run one at a time.
 */
#include "PackageWorkBench.h"

#include "BenchPlaylistHost.h"
#include "CpuTime.h"
#include "FileSystemPath.h"
#include "JobInChild.h"
#include "Statistics.h"

#include "Library.h"
#include "LibrarySession.h"
#include "ManifestStreamHandler.h"
#include "MotionStreamHandler.h"
#include "ServiceCatalog.h"
#include "SkinManager.h"
#include "VisualStreamHandler.h"
#include "ZipContainer.h"
#include "core/CoreImp.h"
#include "engine/Engine.h"
#include "events/QueuedEventMarshaller.h"
#include "services/PathManager.h"
#include "manager/PlaylistManager.h"
#include "metadata/MetaMap.h"

#include <wx/stream.h>
#include <wx/txtstrm.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Sonvia::CoreImp;

// "thumbnail.jpg" without a display: a load reads nothing of it.
class NoThumbnail : public Sonvia::API::IStreamHandler {
public:
    bool IsSingleEntry() override { return true; }
    void BeginRead() override {}
    void EndRead() override {}
    // There is never a result, so DeleteReadResult has nothing to free.
    void* Read(const std::wstring&, Sonvia::API::IStreamContainer&) override { return nullptr; }
    void Write(Sonvia::API::IStreamContainer&) override {}
    std::wstring GetName() override { return L"thumbnail.jpg"; }
    void DeleteReadResult(void*) override {}
    // The staged way of reading takes nothing from the container either.
    std::unique_ptr<Sonvia::API::IStreamStage> NewStage() override { return std::make_unique<Skip>(); }
    SONVIA_RESERVED_SLOTS

private:
    class Skip : public Sonvia::API::IStreamStage {
    public:
        void Read(const std::wstring&, Sonvia::API::IStreamContainer&) override {}
    };
};

// An Echoverse of `files` visual files of 17 bytes each.
void MakeEchoverse(const std::string& path, int files)
{
    Sonvia::IO::ZipContainer container;
    container.Create(WideText(path));
    *container.PutNextTextEntry(L"manifest.xml")
        << "<manifest version=\"1.0.8.6\"><name>Many</name><uuid>u-many</uuid><roomValue>1</roomValue>"
           "<intensityValue>2</intensityValue><songs></songs><components></components></manifest>";
    const unsigned char rotation[8] = {1, 0, 0, 0, 0, 0, 0, 0};
    container.PutNextEntry(L"motion/listrotate.htbin")->Write(rotation, sizeof rotation);
    for (int n = 0; n < files; ++n) {
        // Five digits keep the names distinct up to 99,999 files; "visual/v00042.png" is 17
        // characters and fits the array with its end mark.
        char name[32];
        std::snprintf(name, sizeof name, "visual/v%05d.png", n);
        // The length 17 leaves out the literal's closing zero. With so little data in a file, the
        // cost for each file outweighs the cost for its bytes.
        container.PutNextEntry(WideText(name))->Write("seventeen bytes!!", 17);
    }
    container.Save();
}

// An add-on package of `songs` songs of random bytes (they compress as
// badly as MP3), written by the playlist manager's export.
void MakeAddOn(const std::string& root, const std::string& path, int songs, std::size_t bytes)
{
    const std::string folder = root + "/songs";
    fs::create_directories(folder);
    // A database of its own under `root`, apart from the one the measured children use.
    Sonvia::Services::Library library(WideText(root + "/make.db"));
    library.Initialize();
    int playlist = -1;
    {
        // The session covers just the filling of the playlist and ends with this block, before the
        // export below begins.
        Sonvia::Services::LibrarySession session(library);
        playlist = library.CreatePlaylist(L"Album");
        // The fixed seed gives the same songs each time the bench runs.
        std::mt19937_64 random(11);
        // Whole 8-byte words: 10 MB is 1,310,720 of them and 128 bytes is 16. A size that is no
        // multiple of 8 would be rounded down.
        std::vector<std::uint64_t> data(bytes / sizeof(std::uint64_t));
        for (int n = 0; n < songs; ++n) {
            for (std::uint64_t& word : data)
                word = random();
            const std::string song = folder + "/track " + std::to_string(n + 1) + ".mp3";
            std::ofstream(song, std::ios::binary)
                .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size() * 8));
            Sonvia::API::MetaMap record;
            record[Sonvia::API::LOCATION] = WideText(song);
            record[Sonvia::API::NAME] = L"Track " + std::to_wstring(n + 1);
            // AddSong returns the id under which the song joins the playlist, so the song has to
            // be added first.
            library.AppendPlaylistEntry(playlist, library.AddSong(WideText(song), record, true), 0);
        }
    }
    {
        // Engine, host and manager live only in this block and are gone before the library they
        // use is closed.
        Sonvia::Services::Engine engine(L"");
        BenchPlaylistHost host(library, engine, WideText(root));
        Sonvia::Services::PlaylistManager manager(host);
        if (!manager.ExportPlaylistPackage(playlist, WideText(path), L"Bench Album"))
            throw std::runtime_error("the add-on package could not be written");
    }
    library.Close();
    // The songs now exist only inside the package, and the disk space of a second copy is freed.
    fs::remove_all(folder);
}

// The child sends this struct to the parent as raw bytes, so it may hold only plain values: a
// string or vector would arrive as pointers into another process. Times are in seconds.
struct WorkRun {
    double seconds = 0.0;
    double peakMb = 0.0;
    // The longest single stretch in which the GUI thread could do nothing else, in wall time. The
    // CPU maximum beside it is kept separately and may stem from another stretch.
    double longestHeld = 0.0;
    double longestHeldCpu = 0.0;
    // The longest write of the GUI thread's library connection meanwhile (away only).
    double longestWrite = 0.0;
    int writes = 0;
};

// What a song that starts to play writes on the GUI thread: its row's tags,
// on the core's own library connection.
class WindowWrites {
public:
    // Adds the one row that MaybeWrite keeps updating. The core's services have to exist by now,
    // since the library comes from them.
    WindowWrites()
    {
        Sonvia::Services::Library& library = *CoreImp::Get().GetLibrary();
        Sonvia::Services::LibrarySession session(library);
        Sonvia::API::MetaMap record;
        record[Sonvia::API::NAME] = L"Probe";
        mId = library.AddSong(mLocation, record, true);
        if (mId <= 0)
            throw std::runtime_error("the probe song could not be added");
    }

    // One write when 5 ms passed since the last; its time.
    void MaybeWrite(WorkRun& run)
    {
        // The clock starts before the session is opened, so a wait for the library there counts as
        // part of the write.
        const double now = WallSeconds();
        if (now - mLast < 0.005)
            return;
        Sonvia::API::MetaMap record;
        // The count goes up with each write, so each update really changes the row.
        record[Sonvia::API::PLAY_COUNT] = std::to_wstring(++run.writes);
        // As the window writes: a session of its own around it.
        Sonvia::Services::Library& library = *CoreImp::Get().GetLibrary();
        Sonvia::Services::LibrarySession session(library);
        if (!library.UpdateSong(mLocation, record))
            throw std::runtime_error("the probe song's row could not be written");
        // The 5 ms run from the end of this write, so a slow write is followed by a pause and not
        // by another write at once. Starting from 0, mLast lets the first call through.
        mLast = WallSeconds();
        run.longestWrite = std::max(run.longestWrite, mLast - now);
    }

private:
    const std::wstring mLocation = L"/probe/song.mp3";
    int mId = -1;
    double mLast = 0.0;
};

// The program's services in a private home under `root`, with the stream
// handlers the main window registers (a thumbnail handler without a display).
class ProgramServices {
public:
    explicit ProgramServices(const std::string& root)
    {
        // Has to come before the core is initialised, so that folders derived from these variables
        // lie under `root` and not in the user's own home.
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
                                 "SONVIA_MACHINE_DATA"}) {
            const std::string folder = root + "/" + name;
            fs::create_directories(folder);
            setenv(name, folder.c_str(), 1);
        }
        const std::string appData = root + "/appdata";
        fs::create_directories(appData);
        // The two built-in files are put in place before Initialize is given this folder.
        for (const wchar_t* name : {Sonvia::Services::SkinManager::DefaultSkinFile,
                                    Sonvia::Services::SkinManager::SceneTemplateFile})
            fs::copy_file(fs::path(SONVIA_BENCH_BUILTIN_DIR) / NarrowText(name), fs::path(appData) / NarrowText(name));
        CoreImp& core = CoreImp::Get();
        core.SetServiceCatalog(&mCatalog);
        core.Initialize(WideText(appData), false, false);
        core.CreateServices();
        // The Null device, so no run depends on sound hardware.
        core.GetEngine()->SetOutputDevice(L"Null");
        Sonvia::Services::SkinManager* skins = core.GetSkinManager();
        // The skin manager is handed bare pointers to members, so this object must stay alive as
        // long as packages are loaded.
        skins->RegisterHandler(L"manifest.xml", &mManifest);
        skins->RegisterHandler(L"motion", &mMotion);
        // As the main window makes it: on the folders of the home, which the
        // visual folder is in.
        const Sonvia::Services::PathManager& paths = *core.GetPathManager();
        fs::create_directories(sonvia::ToPath(paths.GetVisualFolder()));
        mVisual = std::make_unique<Sonvia::IO::VisualStreamHandler>(paths.GetVisualFolder(),
                                                                    paths.GetUserDataFolder());
        skins->RegisterHandler(L"visual", mVisual.get());
        skins->RegisterHandler(L"thumbnail.jpg", &mThumbnail);
    }

private:
    Sonvia::ServiceCatalog mCatalog;
    Sonvia::IO::ManifestStreamHandler mManifest;
    Sonvia::IO::MotionStreamHandler mMotion;
    // Made late, through a pointer, because its folders are known only once the core has created
    // its services.
    std::unique_ptr<Sonvia::IO::VisualStreamHandler> mVisual;
    NoThumbnail mThumbnail;
};

// One run in a child process of its own: the services set up, then `start`
// begins the work and hands it the callback that tells its end; `away` runs
// it on the services' threads with this thread playing the GUI thread.
WorkRun RunInChild(const std::string& root, bool away,
                   const std::function<void(std::function<void(bool)>)>& start)
{
    int fds[2];
    if (pipe(fds) != 0)
        throw std::runtime_error("pipe failed");
    // CoreImp is one object for the whole process, so a fresh process is what gives each run a
    // fresh set of services and a memory peak of its own.
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        WorkRun run;
        bool ok = false;
        try {
            fs::remove_all(root);
            ProgramServices services(root);
            Sonvia::Helpers::QueuedEventMarshaller marshaller;
            // With a marshaller set, the services hand their calls back to this thread through
            // RunPending. Without one, the work is done inside `start`.
            if (away)
                CoreImp::Get().SetEventMarshaller(&marshaller);
            std::unique_ptr<WindowWrites> writes;
            if (away)
                writes = std::make_unique<WindowWrites>();
            // Writing 5 to clear_refs sets the peak, VmHWM, back to the present resident size.
            // Done after the services are set up, this leaves VmHWM minus `before` as the growth
            // due to the work alone.
            const long before = SelfStatusKb("VmRSS:");
            std::ofstream("/proc/self/clear_refs") << "5";
            // Plain bools without a lock: the callback has to arrive on this thread, inside
            // `start` or from RunPending.
            bool done = false;
            const double begin = WallSeconds();
            double cpu = ThisThreadCpuSeconds();
            start([&](bool result) {
                ok = result;
                done = true;
            });
            // The call to `start` is the first stretch. When the work stays on this thread, the
            // stretch is nearly the whole run; when it goes away, it is just the time to set it
            // going.
            run.longestHeld = WallSeconds() - begin;
            run.longestHeldCpu = ThisThreadCpuSeconds() - cpu;
            while (!done) {
                const double before = WallSeconds();
                cpu = ThisThreadCpuSeconds();
                // All calls run in one go count as a single stretch, as no event could be handled
                // between them. The `continue` then tests `done` before anything else, so no write
                // follows the end of the work.
                if (marshaller.RunPending() > 0) {
                    run.longestHeld = std::max(run.longestHeld, WallSeconds() - before);
                    run.longestHeldCpu = std::max(run.longestHeldCpu, ThisThreadCpuSeconds() - cpu);
                    continue;
                }
                // Reached only when nothing was pending, so a write's time goes to longestWrite
                // and not to longestHeld.
                if (writes)
                    writes->MaybeWrite(run);
                // A GUI's event loop wakes as soon as a call is posted; so does this one.
                std::this_thread::yield();
            }
            run.seconds = WallSeconds() - begin;
            // Both values are in kilobytes, so a rise from 50,000 to 70,480 gives 20 MB.
            run.peakMb = static_cast<double>(SelfStatusKb("VmHWM:") - before) / 1024.0;
        } catch (const Sonvia::Exception& error) {
            std::fprintf(stderr, "package-work: %s\n", error.GetMessageUtf8().c_str());
        } catch (const std::exception& error) {
            std::fprintf(stderr, "package-work: %s\n", error.what());
        }
        // Taken when an exception ended the run early as well as when the callback reported
        // failure.
        if (!ok) {
            // What the program told of it is in its log, somewhere in its home.
            std::fprintf(stderr, "package-work: the work did not come in\n");
            for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
                if (entry.path().filename() != "app.log")
                    continue;
                std::ifstream log(entry.path());
                // Only lines that name a manager are passed on, to keep the output short.
                for (std::string line; std::getline(log, line);)
                    if (line.find("Manager") != std::string::npos)
                        std::fprintf(stderr, "  %s\n", line.c_str());
            }
            std::fflush(stderr);
        }
        // A failed run writes nothing and exits with 1, so the parent sees both a short read and a
        // bad status.
        const ssize_t written = ok ? write(fds[1], &run, sizeof run) : 0;
        // The services' own close is not measured: the process ends here.
        _exit(written == static_cast<ssize_t>(sizeof run) ? 0 : 1);
    }
    // The parent has to give up its own write end, or the read below would wait for ever on a
    // child that died without writing.
    close(fds[1]);
    WorkRun run;
    // One read is enough: the struct is far smaller than the size up to which a pipe write stays
    // in one piece.
    const ssize_t got = read(fds[0], &run, sizeof run);
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // A failed fork is caught here too: with both write ends closed the read returns 0, and the
    // pipe has already been closed.
    if (child < 0 || got != static_cast<ssize_t>(sizeof run) || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("a package-work run failed");
    return run;
}

// Adds two rows for a job, one for each way of working. Time and memory are medians, which one odd
// run cannot shift, but the stretches and writes are maxima, since a single long stall is what a
// user would notice.
void AddRows(const BenchContext& context, const std::string& job, const std::string& size, double packageMb,
             const std::vector<WorkRun>& here, const std::vector<WorkRun>& away)
{
    // Pointers avoid copying the vectors, and they also let the code below tell the `away` row by
    // its address.
    for (const auto& [way, runs] : {std::pair<const char*, const std::vector<WorkRun>*>{"on the GUI thread", &here},
                                    {"away from it", &away}}) {
        std::vector<double> seconds;
        std::vector<double> peak;
        std::vector<double> held;
        std::vector<double> heldCpu;
        std::vector<double> write;
        for (const WorkRun& run : *runs) {
            seconds.push_back(run.seconds);
            peak.push_back(run.peakMb);
            held.push_back(run.longestHeld);
            heldCpu.push_back(run.longestHeldCpu);
            write.push_back(run.longestWrite);
        }
        ReportRow row;
        row.Text("job", job)
            .Text("size", size)
            .Number("package MB", packageMb, 1)
            .Text("work", way)
            .Number("median s", Median(seconds), 2)
            .Number("peak MB", Median(peak), 1)
            .Number("longest GUI stretch ms", Maximum(held) * 1000.0, 1)
            .Number("its CPU ms", Maximum(heldCpu) * 1000.0, 1);
        // Only away can the GUI thread write while the work runs.
        if (runs == &away)
            row.Number("longest library write ms", Maximum(write) * 1000.0, 1);
        else
            row.Text("longest library write ms", "-");
        context.report.Add("package-work", row);
    }
}

}  // namespace

void RunPackageWorkBench(const BenchContext& context)
{
    // Done once before the first record is built; the forked children inherit the tables.
    Sonvia::API::MetaMap::InitTables();
    const bool shortRun = context.options.shortRun;
    const int runs = context.options.Runs(3, 1);
    const std::string folder = context.folders.Temp() + "/package-work";
    fs::remove_all(folder);
    fs::create_directories(folder);

    const int files = shortRun ? 2000 : 20000;
    const std::string echoverse = folder + "/Many.sns";
    MakeEchoverse(echoverse, files);
    // 50 songs of 10 MB make about 500 MB, a package whose cost lies in its bytes; the short run
    // makes do with 4 of 5 MB.
    const int songs = shortRun ? 4 : 50;
    const std::size_t songBytes = shortRun ? (5u << 20) : (10u << 20);
    const std::string addOn = folder + "/Album.sna";
    MakeAddOn(folder + "/make", addOn, songs, songBytes);
    // As many entries as the Echoverse has files: what grows with them.
    const int manySongs = files;
    const std::string many = folder + "/Many.sna";
    // At 128 bytes a song the data hardly counts, so this package shows the cost of each entry.
    MakeAddOn(folder + "/make-many", many, manySongs, 128);

    const std::string home = folder + "/home";
    // `load` and the function `install` returns are called in the child, after its services are
    // up, so CoreImp::Get() there is the child's own.
    const auto load = [&echoverse](std::function<void(bool)> done) {
        std::wstring path = WideText(echoverse);
        CoreImp::Get().GetSkinManager()->LoadSkin(path, false, false, std::move(done));
    };
    const auto install = [](const std::string& package) {
        // The package path is captured by value, because the returned function outlives the
        // argument.
        return [package](std::function<void(bool)> done) {
            // The manager reports an id, and a negative one stands for failure.
            CoreImp::Get().GetPlaylistManager()->InstallPackage(
                WideText(package), std::wstring(), [done = std::move(done)](int id) { done(id >= 0); });
        };
    };
    std::vector<WorkRun> loadHere, loadAway, installHere, installAway, manyHere, manyAway;
    // Both ways of all three jobs run in each pass, so a change in the machine's speed during the
    // bench touches them alike.
    for (int run = 0; run < runs; ++run) {
        loadHere.push_back(RunInChild(home, false, load));
        loadAway.push_back(RunInChild(home, true, load));
        installHere.push_back(RunInChild(home, false, install(addOn)));
        installAway.push_back(RunInChild(home, true, install(addOn)));
        manyHere.push_back(RunInChild(home, false, install(many)));
        manyAway.push_back(RunInChild(home, true, install(many)));
    }
    const auto megabytes = [](const std::string& path) {
        return static_cast<double>(fs::file_size(path)) / (1 << 20);
    };
    AddRows(context, "Echoverse check and load", std::to_string(files) + " visual files", megabytes(echoverse),
            loadHere, loadAway);
    AddRows(context, "add-on package install",
            std::to_string(songs) + " songs of " + std::to_string(songBytes >> 20) + " MB", megabytes(addOn),
            installHere, installAway);
    AddRows(context, "add-on package install", std::to_string(manySongs) + " songs of 128 bytes", megabytes(many),
            manyHere, manyAway);
    // Looks only at the runs away from the GUI thread, where it should stay free, with a limit of
    // 0.1 s. The `break` keeps it to one note of each kind for a job, however many runs went over,
    // and a short run adds none.
    for (const std::vector<WorkRun>* away : {&loadAway, &installAway, &manyAway}) {
        for (const WorkRun& run : *away) {
            if (!shortRun && run.longestHeld > 0.1) {
                context.report.Note("package-work", "the GUI thread was held longer than 100 ms at a time");
                break;
            }
        }
        for (const WorkRun& run : *away) {
            if (!shortRun && run.longestWrite > 0.1) {
                context.report.Note("package-work", "a library write of the GUI thread waited longer than 100 ms");
                break;
            }
        }
    }
    fs::remove_all(folder);
}
