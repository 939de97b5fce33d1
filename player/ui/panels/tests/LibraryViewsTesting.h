#pragma once
// What the library views' window tests share: the program's services in a
// private home (a real SONVIA.db filled with generated songs, the engine
// service on the "Null" device, the package stream handlers), handler calls
// from the import worker carried to the GUI thread, one shown frame, and
// the file dialogs, text prompts and login page answered through a modal
// dialog hook. Set up once per test binary.
#include "GuiTesting.h"

#include "api/IEventHandler.h"
#include "metadata/Metadata_Type.h"

#include <wx/dialog.h>
#include <wx/dnd.h>
#include <wx/menu.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

class wxFrame;
class wxListEvent;

namespace Sonvia {
class SnEvent;
}
namespace Sonvia::Services {
class Library;
class PlaylistManager;
}  // namespace Sonvia::Services

namespace Sonvia::UI::Controls {
class ListViewControl;
}
namespace Sonvia::UI::Panels {
class LibraryTask;
}

namespace Sonvia::Testing {

// One generated song of the library.
struct GeneratedSong {
    int id = 0;
    std::wstring name;
    std::wstring artist;
    std::wstring album;
    int track = 0;
};

class ViewsWorld {
public:
    static ViewsWorld& Get();

    wxFrame* Frame() const;
    Services::PlaylistManager& Playlists() const;
    Services::Library& TheLibrary() const;
    std::filesystem::path Home() const;
    // The library's task, made on first use and added to the task service;
    // it goes with this world (a repeat of the tests builds a new one).
    UI::Panels::LibraryTask& LibraryTask();
    // Runs once this world has gone, for what a test made for it (a repeat
    // of the tests builds a new world).
    void AtEnd(std::function<void()> work);

    const std::vector<GeneratedSong>& Songs() const;
    // The songs played for real, with these names and artists.
    int IntroByBand() const;
    int IntroAlone() const;
    // A song in the library (not yet in the cached library playlist: see
    // ReloadLibrary); its id.
    int AddSong(const std::wstring& location, const std::map<API::Metadata_Type, std::wstring>& values);
    // The playlist manager reads the library again and announces it.
    void ReloadLibrary();
    // A stored playlist holding the songs in order; its id.
    int MakePlaylist(const std::wstring& name, const std::vector<int>& songIds);
    // A WAV file of that many seconds in the private home.
    std::wstring WriteWav(const std::string& name, double seconds);
    // The built-in default Echoverse, installed and recorded; its path.
    std::wstring DefaultEchoverse();

    // Back to the start: the library focused and active, nothing playing or
    // loaded, the playlist area shown, no filter in the manager.
    void Reset();

    struct State;
    State* mState = nullptr;
};

// Every dialog these tests answer themselves: file and folder dialogs,
// text prompts, the login page and the share dialog. Each is answered by
// the next queued answer (which may fill it in); without one it is
// cancelled. Message boxes go on to ModalAnswers.
class DialogScript : public wxModalDialogHook {
public:
    struct Seen {
        std::string kind;  // "file", "folder", "text", "login", "share"
        wxString title;
        wxString message;
        wxString wildcard;
        wxString folder;
        long style = 0;
    };

    static DialogScript& Get();

    void Queue(std::function<int(wxDialog*)> answer) { mAnswers.push_back(std::move(answer)); }
    // Chooses these paths (files) or this path (folder) and answers OK.
    void QueuePaths(const std::vector<std::wstring>& paths);
    void QueueText(const wxString& text);
    const std::vector<Seen>& GetSeen() const { return mSeen; }
    void Clear();

    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog*) override {}

private:
    std::deque<std::function<int(wxDialog*)>> mAnswers;
    std::vector<Seen> mSeen;
};

// Stands in for the user at popups and drags for as long as it lives:
// a popup records the menu and, when a command is set, chooses it; a drag
// records the data's bytes and runs the drop the test set up.
class Gestures {
public:
    Gestures();
    ~Gestures();

    // The command the next popups choose (0: none).
    int choose = 0;
    std::vector<wxMenu*> menus;
    std::vector<std::vector<unsigned char>> dragged;
    std::function<wxDragResult(wxWindow*, wxDataObject&)> onDrag;
};

// Counts an event's deliveries.
class EventCounter : public API::IEventHandler {
public:
    explicit EventCounter(SnEvent& event);
    ~EventCounter() override;
    int Invoke(API::IBase*, API::IEventArgs*) override;
    SONVIA_RESERVED_SLOTS

    int count = 0;

private:
    SnEvent& mEvent;
};

// List events as the list control sends them.
void SendListEvent(wxWindow* view, wxEventType type, long row, int column = -1, int keyCode = 0);
void SendColumnClick(wxWindow* view, int column, int x = 0);
// A press at the point (the list's coordinates) handed to the view as the
// list hands it on.
void SendPress(wxWindow* view, wxEventType type, int x, int y);
// A point inside the row, in the list's coordinates (its first column).
wxPoint RowPoint(UI::Controls::ListViewControl* list, long row, int x = 5);
// The column texts of a list's rows (one column).
std::vector<std::wstring> ColumnTexts(UI::Controls::ListViewControl* list, int column);

}  // namespace Sonvia::Testing
