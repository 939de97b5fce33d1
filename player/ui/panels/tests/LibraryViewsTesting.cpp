/*
 * Builds the shared surroundings for window tests of the library views and plays the user who
 * drives them. A global gtest environment creates the state behind ViewsWorld, fills the library
 * and shows a frame; its teardown unhooks the same pieces again, and ViewsWorld's accessors to the
 * frame, home and songs work just between the two. Modal dialogs take their answers from
 * DialogScript's queue, popups and drags go to the handlers a Gestures object installs, and the
 * Send functions hand made-up events straight to a window. Reset puts the shared services back to
 * a known start, because the tests run against one world.
 */
#include "LibraryViewsTesting.h"

#include "DragRuns.h"
#include "FileChoiceDialog.h"
#include "FolderChoiceDialog.h"
#include "FrameParts.h"
#include "ListViewControl.h"
#include "MarshalEvent.h"
#include "EventMarshaller.h"
#include "MenuPopups.h"
#include "SharePlaylistDialog.h"
#include "LibraryTask.h"
#include "LoginDialog.h"
#include "FakeWebView.h"

#include "Library.h"
#include "LibrarySession.h"
#include "SkinManager.h"
#include "TestMedia.h"
#include "core/CoreImp.h"
#include "engine/Engine.h"
#include "events/SnEvent.h"
#include "helpers/Utf8Text.h"
#include "manager/PlaylistManager.h"
#include "metadata/MetaMap.h"
#include "services/TaskManager.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/textdlg.h>

#include <memory>
#include <thread>

namespace Sonvia::Testing {

namespace fs = std::filesystem;

namespace {

// Carries handler calls of other threads (the import worker's) to the GUI
// thread, as the main window does.
class GuiMarshaller : public wxEvtHandler, public IEventMarshaller {
public:
    GuiMarshaller() : mMarshaller(this)
    {
        // Records the constructing thread as the GUI thread, so this object has to be built on the
        // thread that runs the tests and their windows.
        mMarshaller.SetGuiThread(std::this_thread::get_id());
        // A marshal event carries the request's number in its extra long; events with a different
        // int value are ignored here.
        Bind(UI::MarshalEventType, [this](wxCommandEvent& event) {
            if (event.GetInt() == UI::MarshalRequestValue)
                mMarshaller.RunRequest(static_cast<std::uint64_t>(event.GetExtraLong()));
        });
    }
    // TearDown has normally called Shutdown before this, so the inner marshaller gets a second
    // call on the usual path.
    ~GuiMarshaller() override { mMarshaller.Shutdown(); }
    void Marshal(API::IEventHandler* handler, API::IEventArgs* args) override { mMarshaller.Marshal(handler, args); }
    void Shutdown() { mMarshaller.Shutdown(); }

private:
    UI::EventMarshaller mMarshaller;
};

// Pads with leading zeros so that text order matches number order: Number(7, 2) gives "07", which
// sorts before "10". Longer numbers are not cut, so Number(123, 2) stays "123".
std::wstring Number(int value, int width)
{
    std::wstring text = std::to_wstring(value);
    while (static_cast<int>(text.size()) < width)
        text.insert(text.begin(), L'0');
    return text;
}

}  // namespace

// Members are destroyed from the bottom up, so their order matters: parts and marshaller go before
// core, libraryTask and pages after it. Moving one changes what is still alive while core closes.
struct ViewsWorld::State {
    // Browser dialogs (the login page) show no WebKit page here.
    FakeWebView::Installed pages;
    // Goes after the services that know it have closed.
    std::unique_ptr<UI::Panels::LibraryTask> libraryTask;
    ShellCore core;
    GuiMarshaller marshaller;
    UI::FrameParts parts;
    // Not owned through this pointer: TearDown calls Destroy() on the frame before the state is
    // deleted.
    wxFrame* frame = nullptr;
    std::vector<GeneratedSong> songs;
    int intro = 0;
    int introAlone = 0;
    std::vector<std::function<void()>> atEnd;
};

namespace {

class WorldEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        ViewsWorld& world = ViewsWorld::Get();
        // Has to come first: the State brings ShellCore up with it, and WriteWav further down
        // reaches the home folder through mState.
        world.mState = new ViewsWorld::State();
        ViewsWorld::State& state = *world.mState;
        CoreImp& core = CoreImp::Get();
        core.SetEventMarshaller(&state.marshaller);
        if (Services::Engine* engine = core.GetEngine())
            engine->SetOutputDevice(L"Null");
        state.parts.RegisterStreamHandlers();
        state.parts.RegisterImporters();
        DialogScript::Get().Register();

        // Forty songs of four artists on three albums, named against the
        // order they were added, then songs whose cells say something.
        const wchar_t* artists[] = {L"Delta", L"Alpha", L"Charlie", L"Bravo"};
        const wchar_t* albums[] = {L"South", L"North", L"East"};
        // Worked example: i = 5 gives "Song 34" by Alpha on East, track 35 % 12 + 1 = 12, time
        // 65000. Artist, album and track all repeat after twelve songs, so i = 17 ("Song 22")
        // shares all three with it, which leaves ties for a sort by those columns.
        for (int i = 0; i < 40; ++i) {
            GeneratedSong song;
            song.name = L"Song " + Number(39 - i, 2);
            song.artist = artists[i % 4];
            song.album = albums[i % 3];
            song.track = (i * 7) % 12 + 1;
            // The file number counts up while the song name counts down, so sorting by location
            // and sorting by name give opposite orders.
            song.id = world.AddSong(L"/music/generated/" + Number(i, 2) + L".mp3",
                                    {{API::NAME, song.name},
                                     {API::ARTIST, song.artist},
                                     {API::ALBUM, song.album},
                                     {API::TRACK_NUMBER, std::to_wstring(song.track)},
                                     {API::TIME, std::to_wstring(60000 + i * 1000)}});
            state.songs.push_back(song);
        }
        // Songs from here on are not put into state.songs: Songs() holds the forty generated ones,
        // while the library gets five more. Tests that count rows must allow for them.
        world.AddSong(L"/music/cells.mp3", {{API::NAME, L"Cells"},
                                             {API::SAMPLE_RATE, L"44100"},
                                             {API::BIT_RATE, L"192"},
                                             {API::SIZE, L"5242880"},
                                             {API::TIME, L"215000"}});
        world.AddSong(L"http://127.0.0.1:9/radio", {{API::NAME, L"Radio"}, {API::TIME, L"-1000"}});
        const int locked = world.AddSong(L"http://127.0.0.1:9/locked", {{API::NAME, L"Locked"}});
        {
            // The braces end this session before the next AddSong opens its own on the same
            // library.
            Services::LibrarySession session(world.TheLibrary());
            world.TheLibrary().SetSongProtected(locked, 1);
        }
        // Two real files share the name "Intro", one with an artist and one without, so a test can
        // tell whether a missing artist is handled apart from a present one. Their ids are kept
        // because the name alone does not separate them.
        state.intro = world.AddSong(world.WriteWav("intro.wav", 30.0), {{API::NAME, L"Intro"}, {API::ARTIST, L"Band"}});
        state.introAlone = world.AddSong(world.WriteWav("alone.wav", 30.0), {{API::NAME, L"Intro"}});
        // One reload after the last song is enough, since AddSong does not refresh the cached
        // library playlist.
        world.ReloadLibrary();

        state.frame = new wxFrame(nullptr, wxID_ANY, "library views", wxPoint(0, 0), wxSize(1000, 700));
        state.frame->Show();
        ProcessEvents();
    }

    void TearDown() override
    {
        ViewsWorld& world = ViewsWorld::Get();
        ViewsWorld::State* state = world.mState;
        // Nothing to undo when no state was made or an earlier teardown has already removed it.
        if (state == nullptr)
            return;
        if (Services::Engine* engine = CoreImp::Get().GetEngine())
            engine->Stop();
        // Destroy() merely queues a top-level window for deletion, so events are processed here to
        // let it go while the services are still up.
        state->frame->Destroy();
        ProcessEvents();
        DialogScript::Get().Unregister();
        state->parts.UnregisterImporters();
        state->parts.UnregisterStreamHandlers();
        // The marshaller is stopped and then detached from the core before the state that holds it
        // is deleted; otherwise the core would keep a pointer to a dead object.
        state->marshaller.Shutdown();
        CoreImp::Get().SetEventMarshaller(nullptr);
        // Moved out of the state because the callbacks run after it is deleted. They run in the
        // order they were added and must not use accessors that read mState, which is null by
        // then.
        const std::vector<std::function<void()>> atEnd = std::move(state->atEnd);
        delete state;
        world.mState = nullptr;
        for (const auto& work : atEnd)
            work();
    }
};

// Registration happens during static initialisation, before the tests start. gtest takes ownership
// of the environment, so nothing here deletes it.
const auto* const gWorld = ::testing::AddGlobalTestEnvironment(new WorldEnvironment());

}  // namespace

ViewsWorld& ViewsWorld::Get()
{
    static ViewsWorld world;
    return world;
}

wxFrame* ViewsWorld::Frame() const
{
    return mState->frame;
}

Services::PlaylistManager& ViewsWorld::Playlists() const
{
    return *CoreImp::Get().GetPlaylistManager();
}

Services::Library& ViewsWorld::TheLibrary() const
{
    return *CoreImp::Get().GetLibrary();
}

fs::path ViewsWorld::Home() const
{
    return mState->core.Home();
}

// The task manager is given a bare pointer; the State keeps ownership, and later calls return the
// same task.
UI::Panels::LibraryTask& ViewsWorld::LibraryTask()
{
    if (!mState->libraryTask) {
        mState->libraryTask = std::make_unique<UI::Panels::LibraryTask>();
        CoreImp::Get().GetTaskManager()->AddTask(mState->libraryTask.get());
    }
    return *mState->libraryTask;
}

void ViewsWorld::AtEnd(std::function<void()> work)
{
    mState->atEnd.push_back(std::move(work));
}

// In the order of adding, so index 0 is "Song 39" and index 39 is "Song 00".
const std::vector<GeneratedSong>& ViewsWorld::Songs() const
{
    return mState->songs;
}

int ViewsWorld::IntroByBand() const
{
    return mState->intro;
}

int ViewsWorld::IntroAlone() const
{
    return mState->introAlone;
}

int ViewsWorld::AddSong(const std::wstring& location, const std::map<API::Metadata_Type, std::wstring>& values)
{
    Services::Library& library = TheLibrary();
    Services::LibrarySession session(library);
    API::MetaMap record;
    // Set before the values are copied in, so an API::LOCATION entry among them would replace it
    // in the record, though not in the location passed to the library.
    record[API::LOCATION] = location;
    for (const auto& [key, value] : values)
        record[key] = value;
    return library.AddSong(location, record, true);
}

void ViewsWorld::ReloadLibrary()
{
    Playlists().OnImportDone();
}

int ViewsWorld::MakePlaylist(const std::wstring& name, const std::vector<int>& songIds)
{
    Services::PlaylistManager& playlists = Playlists();
    const int id = playlists.CreatePlaylist(name);
    // Announced, so that the playlist lists show it.
    playlists.RenamePlaylist(id, name);
    std::vector<std::pair<int, int>> songs;
    for (int song : songIds)
        songs.emplace_back(song, 0);
    // With no ids the playlist is still created, just empty. Ids are passed on as given, in order
    // and with repeats.
    if (!songs.empty())
        playlists.AddSongs(id, songs);
    return id;
}

std::wstring ViewsWorld::WriteWav(const std::string& name, double seconds)
{
    const fs::path folder = Home() / "files";
    fs::create_directories(folder);
    const std::string path = (folder / name).string();
    // Thirty seconds become 30 * 44100 = 1323000 frames of two channels.
    const auto frames = static_cast<int64_t>(seconds * 44100.0);
    const std::string error = sonvia::input::test::WriteWav(path, sonvia::input::test::MakeSignal(frames, 2), 2, 44100);
    // A failed write is reported without stopping the caller, and the path is returned all the
    // same.
    EXPECT_EQ("", error);
    return Helpers::FromUtf8(path);
}

std::wstring ViewsWorld::DefaultEchoverse()
{
    Services::SkinManager* skins = CoreImp::Get().GetSkinManager();
    // Installs once; when a default is already recorded, its path is returned unchanged.
    if (skins->GetDefaultSkin().empty())
        skins->InstallDefaultSkin();
    return skins->GetDefaultSkin();
}

void ViewsWorld::Reset()
{
    CoreImp& core = CoreImp::Get();
    if (Services::Engine* engine = core.GetEngine())
        engine->Stop();
    if (Services::SkinManager* skins = core.GetSkinManager())
        skins->ClearSkin();
    Services::PlaylistManager& playlists = Playlists();
    playlists.SetCurrentIndex(-1);
    playlists.SetActivePlaylist(-2);
    if (!playlists.ArePlaylistsVisible())
        playlists.SetPlaylistsVisible(true);
    playlists.GetPlaylist(-2, std::wstring());
    playlists.SetFocusedPlaylist(-2);
    // Answers a test queued but never used would otherwise go to the next test's first dialog.
    DialogScript::Get().Clear();
    ModalAnswers::Get().Clear();
    ProcessEvents();
}

// ---- dialogs ---------------------------------------------------------------------------------

DialogScript& DialogScript::Get()
{
    static DialogScript script;
    return script;
}

void DialogScript::QueuePaths(const std::vector<std::wstring>& paths)
{
    // The paths are copied into the answer because it runs later, when the dialog opens. The
    // dialog's type is decided then too: a folder dialog takes the first path, or an empty one if
    // there are none, and OK is returned in either case.
    Queue([paths](wxDialog* dialog) {
        if (auto* files = dynamic_cast<UI::Panels::FileChoiceDialog*>(dialog)) {
            wxArrayString chosen;
            for (const std::wstring& path : paths)
                chosen.Add(path);
            files->Answer(chosen);
        } else if (auto* folder = dynamic_cast<UI::Panels::FolderChoiceDialog*>(dialog)) {
            folder->Answer(paths.empty() ? wxString() : wxString(paths.front()));
        }
        return static_cast<int>(wxID_OK);
    });
}

void DialogScript::QueueText(const wxString& text)
{
    Queue([text](wxDialog* dialog) {
        if (auto* prompt = dynamic_cast<wxTextEntryDialog*>(dialog))
            prompt->SetValue(text);
        return static_cast<int>(wxID_OK);
    });
}

void DialogScript::Clear()
{
    mAnswers.clear();
    mSeen.clear();
}

// wxWidgets calls this before showing a modal dialog. Returning wxID_NONE lets it carry on as
// usual; another value becomes ShowModal's result and the dialog never appears.
int DialogScript::Enter(wxDialog* dialog)
{
    Seen seen;
    seen.title = dialog->GetTitle();
    if (auto* files = dynamic_cast<wxFileDialog*>(dialog)) {
        seen.kind = "file";
        seen.message = files->GetMessage();
        seen.wildcard = files->GetWildcard();
        seen.folder = files->GetDirectory();
        seen.style = files->GetWindowStyle();
    } else if (auto* folder = dynamic_cast<wxDirDialog*>(dialog)) {
        seen.kind = "folder";
        seen.message = folder->GetMessage();
        if (auto* choice = dynamic_cast<UI::Panels::FolderChoiceDialog*>(folder))
            seen.folder = choice->GetStartFolder();
    } else if (auto* prompt = dynamic_cast<wxTextEntryDialog*>(dialog)) {
        seen.kind = "text";
        seen.style = prompt->GetWindowStyle();
    } else if (dynamic_cast<UI::LoginDialog*>(dialog) != nullptr) {
        seen.kind = "login";
    } else if (dynamic_cast<UI::SharePlaylistDialog*>(dialog) != nullptr) {
        seen.kind = "share";
    } else {
        return wxID_NONE;
    }
    // Recorded before it is answered, so cancelled dialogs show up in GetSeen too.
    mSeen.push_back(seen);
    if (mAnswers.empty())
        return wxID_CANCEL;
    // Taken off the queue before it runs, so an answer that opens a further dialog leaves that one
    // the next entry.
    const std::function<int(wxDialog*)> answer = std::move(mAnswers.front());
    mAnswers.pop_front();
    return answer(dialog);
}

// ---- gestures --------------------------------------------------------------------------------

Gestures::Gestures()
{
    // Both handlers capture this, so they must not outlast the object; the destructor withdraws
    // them.
    UI::Panels::SetPopUpHandler([this](wxWindow*, wxMenu& menu) {
        // The menu belongs to the code that opened it, so the stored pointer is good just as long
        // as that menu lives.
        menus.push_back(&menu);
        if (choose != 0) {
            wxCommandEvent event(wxEVT_MENU, choose);
            event.SetEventObject(&menu);
            menu.ProcessEvent(event);
        }
    });
    UI::Panels::SetDragHandler([this](wxWindow* source, wxDataObject& data) {
        std::vector<unsigned char> bytes(data.GetDataSize(data.GetPreferredFormat()));
        if (!bytes.empty())
            data.GetDataHere(data.GetPreferredFormat(), bytes.data());
        // Empty data is recorded as an empty entry, so the number of entries still equals the
        // number of drags. Without onDrag the drag ends as wxDragNone.
        dragged.push_back(bytes);
        return onDrag ? onDrag(source, data) : wxDragNone;
    });
}

Gestures::~Gestures()
{
    UI::Panels::SetPopUpHandler(nullptr);
    UI::Panels::SetDragHandler(nullptr);
}

EventCounter::EventCounter(SnEvent& event) : mEvent(event)
{
    // The event has to outlive the counter, because the destructor unsubscribes from it.
    mEvent.Subscribe(this);
}

EventCounter::~EventCounter()
{
    mEvent.Unsubscribe(this);
}

int EventCounter::Invoke(API::IBase*, API::IEventArgs*)
{
    ++count;
    return 0;
}

// ---- list events -----------------------------------------------------------------------------

void SendListEvent(wxWindow* view, wxEventType type, long row, int column, int keyCode)
{
    wxListEvent event(type, 0);
    event.m_itemIndex = row;
    event.m_col = column;
    event.m_code = keyCode;
    event.SetEventObject(view);
    // Handled before the call returns, so a test can check the effect at once.
    view->GetEventHandler()->ProcessEvent(event);
}

void SendColumnClick(wxWindow* view, int column, int x)
{
    wxListEvent event(wxEVT_LIST_COL_CLICK, 0);
    event.m_col = column;
    event.m_itemIndex = -1;
    event.m_pointDrag = wxPoint(x, 5);
    event.SetEventObject(view);
    view->GetEventHandler()->ProcessEvent(event);
}

void SendPress(wxWindow* view, wxEventType type, int x, int y)
{
    wxMouseEvent event(type);
    event.m_x = x;
    event.m_y = y;
    event.SetEventObject(view);
    view->GetEventHandler()->ProcessEvent(event);
}

wxPoint RowPoint(UI::Controls::ListViewControl* list, long row, int x)
{
    list->EnsureVisible(row);
    ProcessEvents();
    // Searches downwards for the first pixel that hits the row, then steps 2 further in, off the
    // edge: a row starting at y = 60 gives 62. If the row is not found, the test is marked failed
    // and y is -1.
    for (int y = 0; y < list->GetClientSize().GetHeight(); ++y) {
        if (list->HitTestRow(x, y) == row)
            return wxPoint(x, y + 2);
    }
    ADD_FAILURE() << "row " << row << " is not on screen";
    return wxPoint(x, -1);
}

std::vector<std::wstring> ColumnTexts(UI::Controls::ListViewControl* list, int column)
{
    std::vector<std::wstring> texts;
    for (long row = 0; row < list->GetItemCount(); ++row)
        texts.push_back(list->GetItemText(row, column).ToStdWstring());
    return texts;
}

}  // namespace Sonvia::Testing
