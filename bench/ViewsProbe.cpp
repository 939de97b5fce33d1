// sonvia_views_probe: the program's library panel on a generated library of
// N songs, under a private X server, with the program's services in a
// private home: how long the song list takes to show, to sort and to filter,
// and the longest time the GUI thread is busy at a stretch meanwhile. Prints
// "name value" lines for the benchmark's "views" group and leaves the
// library file in the home for the side-by-side query.
//
// usage: sonvia_views_probe <home folder> <songs>
#include "FileSystemPath.h"
#include "GeneratedLibrary.h"
#include "XvfbServer.h"

#include "InfoProvider.h"
#include "LibraryPanel.h"
#include "LibraryTask.h"
#include "LocalSkinPanel.h"
#include "SkinViewControl.h"
#include "ListViewControl.h"
#include "ServiceCatalog.h"
#include "SongView.h"
#include "UIResources.h"

#include "CppSQLite3DB.h"
#include "CppSQLite3Statement.h"
#include "core/CoreImp.h"
#include "errors/Exception.h"
#include "helpers/Utf8Text.h"
#include "manager/PlaylistManager.h"
#include "services/PathManager.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/sizer.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <malloc.h>
#include <string>
#include <time.h>

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;
using namespace Sonvia;

class ProbeApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

double Milliseconds(Clock::duration span)
{
    return std::chrono::duration<double, std::milli>(span).count();
}

// The GUI thread's own CPU time: a stretch of wall time on a busy machine
// also holds the time other processes had the core.
double ThreadCpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
}

// How long something took until it was done, and the longest single stretch
// the GUI thread spent in one dispatch meanwhile (wall time, and the
// thread's CPU time in that stretch).
struct Timing {
    double total = 0.0;
    double stall = 0.0;
    double stallCpu = 0.0;
    bool done = false;
};

// Posts the action, then runs the event loop until done() holds, timing each
// dispatch. Gives up after the limit.
Timing Measure(const std::function<void()>& action, const std::function<bool()>& done, int limitMs = 120000)
{
    Timing timing;
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    const Clock::time_point start = Clock::now();
    wxTheApp->CallAfter(action);
    const auto timed = [&timing](const std::function<void()>& step) {
        const Clock::time_point wall = Clock::now();
        const double cpu = ThreadCpuMilliseconds();
        step();
        timing.stall = std::max(timing.stall, Milliseconds(Clock::now() - wall));
        timing.stallCpu = std::max(timing.stallCpu, ThreadCpuMilliseconds() - cpu);
    };
    while (!(timing.done = done())) {
        if (Milliseconds(Clock::now() - start) > limitMs)
            break;
        timed([loop] {
            if (loop->Pending())
                loop->Dispatch();
        });
        timed([] { wxTheApp->ProcessPendingEvents(); });
        timed([] { wxTheApp->ProcessIdle(); });
        // Waits at most a millisecond for the next event, then handles it.
        if (!done())
            timed([loop] { loop->DispatchTimeout(1); });
    }
    timing.total = Milliseconds(Clock::now() - start);
    return timing;
}

void Print(const char* name, const Timing& timing)
{
    std::printf("%s_ms %.3f\n%s_stall_ms %.3f\n%s_stall_cpu_ms %.3f\n%s_done %d\n", name, timing.total, name,
                timing.stall, name, timing.stallCpu, name,
                timing.done ? 1 : 0);
}

// Echoverse rows with 128 x 128 JPEG thumbnails, as imported packages leave
// them (the files need not exist: the grid reads the rows only).
void FillSkins(const std::string& path, int count)
{
    wxImage image(128, 128);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x)
            image.SetRGB(x, y, static_cast<unsigned char>(x * 2), static_cast<unsigned char>(y * 2), 90);
    wxMemoryOutputStream out;
    image.SaveFile(out, wxBITMAP_TYPE_JPEG);
    std::string jpeg(out.GetSize(), '\0');
    out.CopyTo(jpeg.data(), jpeg.size());

    CppSQLite3DB db;
    db.open(path.c_str());
    db.execDML("BEGIN;");
    CppSQLite3Statement skin = db.compileStatement(
        "INSERT INTO SKIN (NAME, LOCATION, UUID, SHARED, LIVE, AUTHOR, THUMBNAIL) VALUES (?, ?, ?, ?, 0, ?, ?);");
    for (int n = 0; n < count; ++n) {
        const std::string name = "Echoverse " + std::to_string(n);
        skin.reset();
        skin.bind(1, name.c_str());
        skin.bind(2, ("/skins/" + name + ".sns").c_str());
        skin.bind(3, ("uuid-" + std::to_string(n)).c_str());
        skin.bind(4, n % 3 == 0 ? 1 : 0);
        skin.bind(5, ("Author " + std::to_string(n % 50)).c_str());
        skin.bind(6, reinterpret_cast<const unsigned char*>(jpeg.data()), static_cast<int>(jpeg.size()));
        skin.execDML();
    }
    skin.finalize();
    db.execDML("COMMIT;");
    db.close();
}

void SetHome(const fs::path& home)
{
    for (const char* name : {"home", "config", "data", "cache", "state", "machine"})
        fs::create_directories(home / name);
    setenv("HOME", (home / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
    setenv("XDG_STATE_HOME", (home / "state").c_str(), 1);
    setenv("SONVIA_MACHINE_DATA", (home / "machine").c_str(), 1);
}

void ClickColumn(UI::Panels::SongView* view, int column)
{
    wxListEvent event(wxEVT_LIST_COL_CLICK, 0);
    event.m_col = column;
    event.SetEventObject(view);
    view->GetEventHandler()->ProcessEvent(event);
}

int Run(int songs)
{
    CoreImp& core = CoreImp::Get();
    ServiceCatalog catalog;
    Helpers::InfoProvider info;
    core.SetServiceCatalog(&catalog);
    core.SetInfoProvider(&info);
    core.SetResourceStore(&UI::UIResources::Get());
    core.SetEventPump([] { wxTheApp->ProcessPendingEvents(); });
    core.Initialize(Helpers::FromUtf8(SONVIA_VIEWS_APP_DATA), true, false);
    core.CreateServices();
    Services::PlaylistManager* playlists = core.GetPlaylistManager();
    FillGeneratedLibrary(sonvia::PathBytes(core.GetPathManager()->GetMediaDatabaseFile()), songs, {-2});
    playlists->OnImportDone();

    auto* frame = new wxFrame(nullptr, wxID_ANY, "views", wxPoint(0, 0), wxSize(1000, 700));
    frame->Show();
    wxTheApp->ProcessPendingEvents();

    // The task's view made, initialised and painted.
    UI::Panels::LibraryTask task;
    UI::Panels::LibraryPanel* panel = nullptr;
    bool painted = false;
    const size_t heapBefore = mallinfo2().uordblks;
    const Timing first = Measure(
        [&] {
            panel = static_cast<UI::Panels::LibraryPanel*>(task.GetView(frame));
            auto* sizer = new wxBoxSizer(wxVERTICAL);
            sizer->Add(panel, 1, wxEXPAND);
            frame->SetSizer(sizer);
            panel->Initialize();
            frame->Layout();
            UI::Panels::SongView* view = panel->GetShownSongView();
            // The rows are drawn by an inner window of the list.
            for (wxWindow* part : view->GetList()->GetChildren()) {
                part->Bind(wxEVT_PAINT, [&](wxPaintEvent& event) {
                    painted = true;
                    event.Skip();
                });
            }
            view->GetList()->Refresh();
        },
        [&] { return painted; });
    const size_t heapAfter = mallinfo2().uordblks;
    Print("first_paint", first);
    UI::Panels::SongView* view = panel->GetShownSongView();
    std::printf("rows %ld\nheap_bytes_per_row %.1f\n", static_cast<long>(view->GetList()->GetItemCount()),
                heapAfter > heapBefore ? static_cast<double>(heapAfter - heapBefore) / songs : 0.0);

    // A sort is done when the list shows the playlist in the new order.
    const auto sortedBy = [&](int column, bool ascending) {
        return [&, column, ascending] {
            int shown = 0;
            bool up = true;
            playlists->GetSortOrder(-2, shown, up);
            return shown == column && up == ascending && view->GetSortColumn() == column &&
                   view->GetRows().GetCount() == songs &&
                   view->GetRows().EntryIdOfRow(0) == playlists->GetPlaylist(-2)->GetEntries()[0].GetEntryId();
        };
    };
    Print("sort_artist", Measure([&] { ClickColumn(view, view->ColumnOf(4)); }, sortedBy(4, true)));
    Print("sort_album", Measure([&] { ClickColumn(view, view->ColumnOf(5)); }, sortedBy(5, true)));
    Print("filter", Measure([&] { task.Search(1, "tenth"); }, [&] { return view->GetRows().GetCount() == songs / 10; }));
    Print("filter_cleared", Measure([&] { task.Search(1, ""); }, [&] { return view->GetRows().GetCount() == songs; }));

    // My Echoverses refilled from the library (read, decoded, scaled): it
    // refills on every save and upload.
    constexpr int skins = 1000;
    FillSkins(sonvia::PathBytes(core.GetPathManager()->GetMediaDatabaseFile()), skins);
    UI::Panels::LocalSkinPanel* library = panel->GetSkinLibrary();
    const Clock::time_point refillStart = Clock::now();
    library->RefreshSkins("");
    std::printf("library_view_ms %.3f\nlibrary_view_items %d\n", Milliseconds(Clock::now() - refillStart),
                library->GetGrid()->GetItemCount());

    panel->Close();
    frame->Destroy();
    wxTheApp->ProcessPendingEvents();
    core.CloseServices();
    core.SetServiceCatalog(nullptr);
    core.SetInfoProvider(nullptr);
    core.SetEventPump(nullptr);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: sonvia_views_probe <home folder> <songs>\n");
        return 2;
    }
    const fs::path home = argv[1];
    const int songs = std::max(10, std::atoi(argv[2]));
    Testing::XvfbServer xvfb;
    std::string error;
    if (!xvfb.Start("1280x1024x24", error)) {
        std::fprintf(stderr, "sonvia_views_probe: no X server: %s\n", error.c_str());
        return 1;
    }
    setenv("DISPLAY", xvfb.Display().c_str(), 1);
    setenv("GDK_BACKEND", "x11", 1);
    setenv("NO_AT_BRIDGE", "1", 1);
    SetHome(home);
    int status = 1;
    wxApp::SetInstance(new ProbeApp());
    if (wxEntryStart(argc, argv) && wxTheApp->CallOnInit()) {
        wxInitAllImageHandlers();
        wxLog::EnableLogging(false);
        try {
            wxGUIEventLoop loop;
            wxEventLoopActivator active(&loop);
            status = Run(songs);
        } catch (const Exception& failure) {
            std::fprintf(stderr, "sonvia_views_probe: %s\n", failure.GetMessageUtf8().c_str());
        }
        wxTheApp->OnExit();
        wxEntryCleanup();
    }
    xvfb.Stop();
    return status;
}
