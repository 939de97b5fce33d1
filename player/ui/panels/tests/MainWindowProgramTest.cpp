// The main window as a user meets it, the whole program under a private X
// server driven by real clicks and keys (XTest): the song list's selection
// and keys, the search box's hint, Ctrl+Q, the playlist header's hide image,
// the program's own prompts ended by a close request, and the options file
// written by the options dialog's OK.
#include "FileSystemPath.h"
#include "ChildProgram.h"
#include "GuiTesting.h"
#include "ProgramHome.h"
#include "ProgramTestMain.h"
#include "X11Screen.h"
#include "XvfbServer.h"

#include "CustomToolBar.h"
#include "LocalSkinPanel.h"
#include "PictureControl.h"
#include "LibraryPanel.h"
#include "ListViewControl.h"
#include "MainForm.h"
#include "MainPanel.h"
#include "PlaylistView.h"
#include "SearchBoxControl.h"
#include "SongRows.h"
#include "SongView.h"
#include "SonviaApp.h"
#include "TaskPanel.h"
#include "ToolPanel.h"

#include "TestMedia.h"

#include "core/CoreImp.h"
#include "engine/Engine.h"
#include "helpers/Utf8Text.h"
#include "manager/PlaylistManager.h"
#include "services/TaskManager.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/toplevel.h>
#include <wx/dcclient.h>
#include <wx/menu.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;
using Sonvia::SonviaApp;
using Sonvia::Testing::ChildProgram;
using Sonvia::Testing::MainWindowUp;
using Sonvia::Testing::ProgramHome;
using Sonvia::Testing::ProgramOutcome;
using Sonvia::Testing::ProgramScript;
using Sonvia::UI::Controls::ListViewControl;
using Sonvia::UI::Panels::LibraryPanel;
using Sonvia::UI::Panels::PlaylistView;
using Sonvia::UI::Panels::SongView;

namespace {

// One id serves three lookups: the main panel's view, the task manager's task and the task panel's
// tool. They have to stay in step, since the tests show the task through one and look for its view
// through another.
constexpr int LibraryTaskId = 1;
// The library is addressed as a playlist with a negative id, so AddLocations, GetPlaylistId and
// FindRow take it just like an id that NewPlaylist returned.
constexpr int LibraryPlaylistId = -2;
// A column id, not a position. SongView::ColumnOf turns it into the index the column has at that
// moment, from which cell texts and click points are worked out.
constexpr int NameColumnId = 19;

Sonvia::Services::PlaylistManager& Playlists()
{
    return *Sonvia::CoreImp::Get().GetPlaylistManager();
}

Sonvia::UI::MainForm* Form()
{
    return Sonvia::UI::MainForm::GetInstance();
}

// Walks from the form to the main panel to its library view and gives null when a link is missing
// or the view is not on screen. The waits lean on this: a look taken too early gets null and
// counts as "not yet" instead of following a null pointer.
LibraryPanel* Library()
{
    auto* main = Form() != nullptr ? dynamic_cast<Sonvia::UI::Panels::MainPanel*>(Form()->GetPanels().main) : nullptr;
    auto* library = main != nullptr ? dynamic_cast<LibraryPanel*>(main->GetView(LibraryTaskId)) : nullptr;
    return library != nullptr && library->IsShownOnScreen() ? library : nullptr;
}

PlaylistView* PlaylistList()
{
    return Library() != nullptr ? Library()->GetPlaylists() : nullptr;
}

SongView* ShownSongs()
{
    return Library() != nullptr ? Library()->GetShownSongView() : nullptr;
}

Sonvia::UI::Panels::ToolPanel* Tool()
{
    return Form() != nullptr ? dynamic_cast<Sonvia::UI::Panels::ToolPanel*>(Form()->GetPanels().tool) : nullptr;
}

// The point is in screen coordinates. The pointer is moved first because MouseClick presses
// wherever the pointer is. The click is a real input event that reaches the program through its
// event loop, so nothing has changed yet when this returns; a click step is therefore followed by
// a wait for its effect.
void ClickAt(const wxPoint& point)
{
    wxUIActionSimulator pointer;
    pointer.MouseMove(point);
    pointer.MouseClick();
}

// The key goes to whatever holds the keyboard, so a step before it must have clicked the list or
// opened the menu that should receive it.
void Press(int key, int modifiers = wxMOD_NONE)
{
    wxUIActionSimulator().Char(key, modifiers);
}

// The middle of a row of a list, on screen; in a song list in its name cell
// (a press in the pairing column would pair the entry).
wxPoint RowPoint(ListViewControl* list, long row, int x = -1)
{
    wxRect rect;
    // The rectangle is in the list's own coordinates and moves when the list scrolls or is laid
    // out again. Work the point out inside the step that clicks, not while the script is being put
    // together.
    list->GetItemRect(row, rect);
    // With x left at -1 the point lies 20 pixels in from the row's left edge. A row at y 40 with a
    // height of 20 is hit at y 50, before the change to screen coordinates.
    return list->ClientToScreen(wxPoint(x >= 0 ? x : rect.x + 20, rect.y + rect.height / 2));
}

wxPoint SongRowPoint(SongView* view, long row)
{
    // The widths of the columns in front of the name column add up to its left edge. If it stands
    // at index 2 behind columns 20 and 30 pixels wide, x is 50 and the press lands at 60, inside
    // the name cell.
    const int column = view->ColumnOf(NameColumnId);
    int x = 0;
    for (int before = 0; before < column; ++before)
        x += view->GetList()->GetColumnWidth(before);
    return RowPoint(view->GetList(), row, x + 10);
}

// True once the window has kept its place on screen for ten looks in a
// row (the panels are laid out after they are shown).
bool Settled(wxWindow* window)
{
    // One watch for the whole process. A wait must therefore ask about a single window: two asked
    // in turn would reset each other's count at every look and not get to ten.
    static wxWindow* watched = nullptr;
    static wxRect last;
    static int looks = 0;
    const wxRect now = window->GetScreenRect();
    // The remembered pointer is compared but not followed, so it may outlive its window. A new
    // window or a changed rectangle starts the count at 0, and that same look then counts as the
    // first of the ten.
    if (window != watched || now != last) {
        watched = window;
        last = now;
        looks = 0;
    }
    return ++looks >= 10;
}

// Songs "Song 1" ... "Song N" as short WAV files.
std::vector<std::wstring> MakeSongs(const fs::path& folder, int count)
{
    fs::create_directories(folder);
    // The same sound goes into each file. The songs differ by name alone, and the names are what
    // the tests compare.
    const auto signal = sonvia::input::test::MakeSignal(3 * 44100, 2);
    std::vector<std::wstring> paths;
    for (int number = 1; number <= count; ++number) {
        const fs::path path = folder / ("Song " + std::to_string(number) + ".wav");
        // An EXPECT, because gtest's ASSERT macros work only in functions that return void. After
        // a failed write the failure is recorded and the path still joins the list, so the trouble
        // also shows in later steps.
        EXPECT_EQ("", sonvia::input::test::WriteWav(path.string(), signal, 2, 44100));
        paths.push_back(sonvia::FromPath(path));
    }
    return paths;
}

// The names of a song list's rows, in row order.
std::vector<std::wstring> RowNames(SongView* view)
{
    // Goes through rows as displayed, not through playlist entries. The two numberings can differ,
    // which is why other steps translate with EntryOfRow.
    std::vector<std::wstring> names;
    const int column = view->ColumnOf(NameColumnId);
    for (long row = 0; row < view->GetRows().GetCount(); ++row)
        names.push_back(view->GetRows().GetCellText(row, column).ToStdWstring());
    return names;
}

// A wait that was met leaves the note "ok" and its name, one that ran out of time "timeout" and
// its name. The steps are checked one by one without stopping, so a run reports each missing one
// together with the whole outcome.
void ExpectNotes(const ProgramOutcome& outcome, const std::vector<std::string>& steps)
{
    for (const std::string& step : steps)
        EXPECT_TRUE(outcome.HasNote(step)) << step << "\n" << outcome.Describe();
}

// The exit code says something only about a program that came to an end, so both are checked, in
// this order.
void ExpectCleanExit(const ProgramOutcome& outcome)
{
    EXPECT_TRUE(outcome.exited) << outcome.Describe();
    EXPECT_EQ(0, outcome.exitCode) << outcome.Describe();
}

// The library task shown with the songs in the library playlist and,
// when a name is given, in a playlist of that name as well.
void AddSongsAndShowTheLibrary(ProgramScript& script, const std::vector<std::wstring>& songs, int* playlist)
{
    // Nothing happens yet: these calls append steps that Run carries out later. The songs are
    // copied into the step, but the playlist id is written through the pointer when the step runs,
    // so it must point to storage that still lives then.
    script.WaitFor("window", &MainWindowUp)
        .Then("songs",
              [songs, playlist](SonviaApp&) {
                  // Adding to "Mix" is expected to bring the songs into the library too. The wait
                  // below asks for the full count in the library playlist in both cases.
                  if (playlist != nullptr) {
                      *playlist = Playlists().NewPlaylist(L"Mix");
                      Playlists().AddLocations(*playlist, songs, false);
                  } else {
                      Playlists().AddLocations(LibraryPlaylistId, songs, false);
                  }
                  Sonvia::CoreImp::Get().GetTaskManager()->SetTaskVisibleById(LibraryTaskId, true, 0);
              })
        .WaitFor("the library lists the songs",
                 [count = songs.size()](SonviaApp&) {
                     // The terms are in order of need: the view exists, shows the right playlist,
                     // has its rows, and then keeps still. Because && stops at the first false
                     // term, the ten looks of Settled start counting once the rows are in.
                     SongView* view = ShownSongs();
                     return view != nullptr && view->GetPlaylistId() == LibraryPlaylistId &&
                            view->GetRows().GetCount() == static_cast<long>(count) && Settled(view);
                 },
                 30000);
}

// Rows start as Song 1 to Song 8. Moving entry 2 before entry 7 gives 1, 2, 4, 5, 6, 7, 3, 8, so
// Song 3 sits at index 6 and must still be selected. Going to the library and back and clicking
// row 1 has to drop that selection; otherwise Delete would take Song 3 along with Song 1.
TEST(MainWindowProgram, APlainClickSelectsOnlyTheClickedRowAfterAMoveAndDeleteRemovesOnlyIt)
{
    ProgramHome home(Sonvia::Testing::ProgramXvfb().Display());
    home.WriteNullOutputOptions();
    static std::vector<std::wstring> songs;
    songs = MakeSongs(home.Root() / "music", 8);
    // Static because the steps use it without capturing it and the step that creates the playlist
    // writes to its address. It holds the real id only after that step has run.
    static int mix = 0;

    ProgramScript script;
    // No to the first start's offer to import music, Yes to the removal.
    script.Answer(wxID_NO).Answer(wxID_YES);
    AddSongsAndShowTheLibrary(script, songs, &mix);
    script
        .WaitFor("the playlist is listed",
                 [](SonviaApp&) {
                     // FindRow is below zero while the playlist has no row, so this wait makes
                     // sure the next click has a row to aim at.
                     return PlaylistList() != nullptr && PlaylistList()->FindRow(mix) >= 0 &&
                            Settled(PlaylistList()->GetList());
                 })
        .Then("click the playlist",
              [](SonviaApp&) { ClickAt(RowPoint(PlaylistList()->GetList(), PlaylistList()->FindRow(mix))); })
        .WaitFor("its songs are shown",
                 [](SonviaApp&) {
                     SongView* view = ShownSongs();
                     return view != nullptr && view->GetPlaylistId() == mix && view->GetRows().GetCount() == 8;
                 })
        .Then("click row 3", [](SonviaApp&) { ClickAt(SongRowPoint(ShownSongs(), 2)); })
        .WaitFor("row 3 is selected",
                 [](SonviaApp&) { return ShownSongs()->GetSelectedEntries() == std::vector<int>{2}; })
        // Where a drag of row 3 down to row 7 ends: the playlist manager moves
        // the dragged entries before the entry dropped on.
        .Then("drop it on row 8", [](SonviaApp&) { Playlists().MoveEntries(mix, {2}, 7); })
        .WaitFor("the moved row stays selected",
                 [](SonviaApp&) {
                     SongView* view = ShownSongs();
                     // Index 6 exists because moving an entry leaves the count at the 8 rows
                     // waited for above.
                     return RowNames(view)[6] == L"Song 3" && view->GetSelectedEntries() == std::vector<int>{6};
                 })
        .Then("click Library",
              [](SonviaApp&) { ClickAt(RowPoint(PlaylistList()->GetList(), PlaylistList()->FindRow(-2))); })
        .WaitFor("the library is shown", [](SonviaApp&) { return ShownSongs()->GetPlaylistId() == LibraryPlaylistId; })
        .Then("click the playlist again",
              [](SonviaApp&) { ClickAt(RowPoint(PlaylistList()->GetList(), PlaylistList()->FindRow(mix))); })
        .WaitFor("the playlist is shown again", [](SonviaApp&) { return ShownSongs()->GetPlaylistId() == mix; })
        .Then("click row 1", [](SonviaApp&) { ClickAt(SongRowPoint(ShownSongs(), 0)); })
        .WaitFor("row 1 is selected",
                 [](SonviaApp&) {
                     // A loose test: a row left selected beside row 1 passes here. It comes to
                     // light after Delete, when the names are compared as a whole.
                     const std::vector<int> selected = ShownSongs()->GetSelectedEntries();
                     return !selected.empty() && selected.front() == 0;
                 })
        .Then("press Delete", [](SonviaApp&) { Press(WXK_DELETE); })
        .WaitFor("a song is removed", [](SonviaApp&) { return ShownSongs()->GetRows().GetCount() < 8; })
        .WaitFor("only the clicked song is removed",
                 [](SonviaApp&) {
                     // The wait before ends at the first loss of a row; this one compares the full
                     // order that remains without Song 1. Had Song 3 gone too, six names would be
                     // left and the comparison could not be met before the limit.
                     return RowNames(ShownSongs()) == std::vector<std::wstring>{L"Song 2", L"Song 4", L"Song 5",
                                                                                L"Song 6", L"Song 7", L"Song 3",
                                                                                L"Song 8"};
                 },
                 3000)
        .Close();
    // The steps above run here, in the child program. Their results come back as notes, so the
    // test fails through the checks on the outcome and not inside a step.
    const ProgramOutcome outcome = ChildProgram(home, script).Run(120000);
    ExpectNotes(outcome, {"ok the moved row stays selected", "ok the playlist is shown again",
                          "ok only the clicked song is removed"});
    // The note of a dialog holds its title and its text, which shows that Delete asked before it
    // removed.
    EXPECT_TRUE(outcome.HasNote("dialog Remove Songs: Do you want to remove the selected song(s) from this playlist"))
        << outcome.Describe();
    ExpectCleanExit(outcome);
}

// Row 2 is started with Enter and row 3 with the keypad's Enter. The rows differ so that the
// second round cannot be met by the song the first one left playing.
TEST(MainWindowProgram, EnterAndKeypadEnterPlayTheSelectedRow)
{
    ProgramHome home(Sonvia::Testing::ProgramXvfb().Display());
    home.WriteNullOutputOptions();
    static std::vector<std::wstring> songs;
    songs = MakeSongs(home.Root() / "music", 4);

    ProgramScript script;
    AddSongsAndShowTheLibrary(script, songs, nullptr);
    static std::wstring chosen;
    for (const auto& [row, key] : std::vector<std::pair<long, int>>{{1, WXK_RETURN}, {2, WXK_NUMPAD_ENTER}}) {
        const std::string name = "row " + std::to_string(row + 1);
        // The init capture copies the number. C++17 does not let a lambda capture a structured
        // binding by its plain name, and this loop is long over when the step runs.
        script.Then("click " + name, [row = row](SonviaApp&) { ClickAt(SongRowPoint(ShownSongs(), row)); })
            .WaitFor(name + " is selected",
                     [row = row](SonviaApp&) {
                         SongView* view = ShownSongs();
                         // The selection is given in playlist entries, so the row is translated
                         // before the two are compared.
                         if (view->GetSelectedEntries() != std::vector<int>{view->GetRows().EntryOfRow(row)})
                             return false;
                         chosen = RowNames(view)[static_cast<size_t>(row)];
                         return true;
                     })
            .Then("press " + std::string(key == WXK_RETURN ? "Enter" : "keypad Enter"),
                  [key = key](SonviaApp&) { Press(key); })
            .WaitFor(name + " plays",
                     [row = row](SonviaApp&) {
                         Sonvia::Services::Engine& engine = *Sonvia::CoreImp::Get().GetEngine();
                         SongView* view = ShownSongs();
                         // All three terms are needed: the index means something only within the
                         // active playlist, and an entry can be current without playing.
                         return engine.IsPlaying() && Playlists().GetActivePlaylistId() == LibraryPlaylistId &&
                                Playlists().GetCurrentIndex() == view->GetRows().EntryOfRow(row);
                     },
                     10000);
    }
    script.Close();
    const ProgramOutcome outcome = ChildProgram(home, script).Run(120000);
    ExpectNotes(outcome, {"ok row 2 plays", "ok row 3 plays"});
    ExpectCleanExit(outcome);
}

// The last wait has a condition that is always false. It ends either because the program quits
// while it is waiting or because time runs out, and then it leaves the note "timeout the program
// ends". The absence of that note, with a clean exit, is the proof that Ctrl+Q worked.
TEST(MainWindowProgram, CtrlQQuits)
{
    ProgramHome home(Sonvia::Testing::ProgramXvfb().Display());
    home.WriteNullOutputOptions();
    static std::vector<std::wstring> songs;
    songs = MakeSongs(home.Root() / "music", 2);

    ProgramScript script;
    AddSongsAndShowTheLibrary(script, songs, nullptr);
    // The click gives the song list the keyboard, so the shortcut has to work from inside the
    // list.
    script.Then("click row 1", [](SonviaApp&) { ClickAt(SongRowPoint(ShownSongs(), 0)); })
        .WaitFor("row 1 is selected", [](SonviaApp&) { return !ShownSongs()->GetSelectedEntries().empty(); })
        .Then("press Ctrl+Q", [](SonviaApp&) { Press('Q', wxMOD_CONTROL); })
        .WaitFor("the program ends", [](SonviaApp&) { return false; }, 10000);
    const ProgramOutcome outcome = ChildProgram(home, script).Run(60000);
    EXPECT_FALSE(outcome.HasNote("timeout the program ends")) << outcome.Describe();
    ExpectCleanExit(outcome);
}

// The box is clicked in its middle, where a hint held as real text would take the caret in among
// its letters. Typing "long" must then leave exactly "long" in the box, and the library's filter
// must be the same word.
TEST(MainWindowProgram, TheSearchBoxHintIsNeverPartOfTheText)
{
    ProgramHome home(Sonvia::Testing::ProgramXvfb().Display());
    home.WriteNullOutputOptions();
    // Filled in while waiting and required to be non-empty before the click; without a hint the
    // test would prove nothing.
    static std::wstring hint;

    ProgramScript script;
    script.WaitFor("window", &MainWindowUp)
        .Then("click Library",
              [](SonviaApp&) {
                  // The toolbar's tool carries the task's id. The point is 10 pixels in from its
                  // top left corner, so the press falls inside the button.
                  auto* tasks = dynamic_cast<Sonvia::UI::Panels::TaskPanel*>(Form()->GetPanels().task);
                  ClickAt(tasks->GetToolBar()->GetTool(LibraryTaskId)->GetScreenRect().GetPosition() +
                          wxPoint(10, 10));
              })
        .WaitFor("the library shows its hint",
                 [](SonviaApp&) {
                     hint = Tool()->GetSearchBox()->GetHintText().ToStdWstring();
                     return Library() != nullptr && !hint.empty() && Settled(Tool()->GetSearchBox());
                 })
        .Then("click the middle of the search box",
              [](SonviaApp&) {
                  const wxRect box = Tool()->GetSearchBox()->GetScreenRect();
                  ClickAt(wxPoint(box.x + box.width / 2, box.y + box.height / 2));
              })
        .WaitFor("the box has the keyboard", [](SonviaApp&) { return Tool()->GetSearchBox()->HasFocus(); })
        .Then("type long", [](SonviaApp&) { wxUIActionSimulator().Text("long"); })
        .WaitFor("the box holds what was typed",
                 [](SonviaApp&) { return Tool()->GetSearchBox()->GetValue() == "long"; }, 5000)
        .WaitFor("the library is filtered by it",
                 [](SonviaApp&) { return Library()->GetMusicFilter() == "long"; }, 5000)
        .Close();
    const ProgramOutcome outcome = ChildProgram(home, script).Run(60000);
    ExpectNotes(outcome, {"ok the box holds what was typed", "ok the library is filtered by it"});
    ExpectCleanExit(outcome);
}

// Opens a menu of the menu bar with a real click on "File" and the arrow
// keys (Right to the menu, Down to the item) and chooses the item.
void ChooseFromMenuBar(ProgramScript& script, int menu, int item)
{
    static bool opened = false;
    script
        .Then("open File",
              [](SonviaApp&) {
                  // Cleared when the step runs, not when the script is built, so a menu opened
                  // earlier cannot satisfy the wait that follows.
                  opened = false;
                  // Bound before the click, or the event could be missed. Handlers bound at run
                  // time are tried first and end the search unless they skip, so Skip lets the
                  // form's own handling of the menu go on.
                  Form()->Bind(wxEVT_MENU_OPEN, [](wxMenuEvent& event) {
                      opened = true;
                      event.Skip();
                  });
                  // "File" is the first menu, so a point 15 pixels from the bar's left edge falls
                  // on it whatever the width of the others.
                  const wxRect bar = Form()->GetMenuBar()->GetScreenRect();
                  ClickAt(wxPoint(bar.x + 15, bar.y + bar.height / 2));
              })
        .WaitFor("the menu is open", [](SonviaApp&) { return opened; })
        .Then("choose the item", [menu, item](SonviaApp&) {
            // Counts are from 0. Menu 2 with item 0 takes Right twice and Down once; menu 0 with
            // item 3 takes Down four times, because the first Down only moves onto item 0. A
            // negative item leaves the menu open with nothing chosen.
            for (int step = 0; step < menu; ++step)
                Press(WXK_RIGHT);
            if (item < 0)
                return;
            for (int step = 0; step <= item; ++step)
                Press(WXK_DOWN);
            Press(WXK_RETURN);
        });
}

// Null means that no such window is up, and the options test uses both answers: non-null to see
// the dialog open, null to see it closed. A modal dialog counts even while IsShown says no.
wxWindow* ShownTopLevel(const wxString& title)
{
    for (wxWindow* window : wxTopLevelWindows) {
        auto* top = dynamic_cast<wxTopLevelWindow*>(window);
        auto* dialog = dynamic_cast<wxDialog*>(window);
        if (top != nullptr && top->GetTitle() == title && (top->IsShown() || (dialog != nullptr && dialog->IsModal())))
            return window;
    }
    return nullptr;
}

// A close request (what SIGTERM does) while one of the program's modal
// prompts or choosers is up ends it first; the program then ends normally.
void ExpectACloseRequestEnds(const std::string& title, int item)
{
    ProgramHome home(Sonvia::Testing::ProgramXvfb().Display());
    home.WriteNullOutputOptions();
    ProgramScript script;
    // The dialog of this title has to stay up until the close request comes, so it is named here
    // instead of being given an answer.
    script.ShowDialogs(title).WaitFor("window", &MainWindowUp);
    ChooseFromMenuBar(script, 0, item);
    // (A chooser is the system's dialog, of which wx knows little: it is up
    // while a modal loop runs inside the main one.)
    script.WaitFor("the dialog is up",
                   [](SonviaApp& app) {
                       return wxEventLoopBase::GetActive() != nullptr &&
                              wxEventLoopBase::GetActive() != app.GetMainLoop();
                   },
                   20000)
        .Close()
        .WaitFor("the program ends", [](SonviaApp&) { return false; }, 30000);
    const ProgramOutcome outcome = ChildProgram(home, script).Run(90000);
    // The dialog's own end is asked for beside the program's, because a clean exit code alone
    // would not tell that the dialog had been ended.
    ExpectNotes(outcome, {"ok the dialog is up", "shown " + title, "ended " + title, "exit 0"});
    EXPECT_FALSE(outcome.HasNote("timeout the program ends")) << outcome.Describe();
    EXPECT_TRUE(outcome.finished) << outcome.Describe();
    ExpectCleanExit(outcome);
}

TEST(MainWindowProgram, ACloseRequestEndsTheImportUrlPromptFirst)
{
    ExpectACloseRequestEnds("Add a Remote Stream to the Playlist", 3);
}

TEST(MainWindowProgram, ACloseRequestEndsTheFileChooserFirst)
{
    ExpectACloseRequestEnds("Choose music files", 1);
}

// Two starts on one home, each ending with OK on Tools -> Echoverse Options:
// the second start reads what the first wrote (an empty "plugins" section
// among them) and writes the options again.
TEST(MainWindowProgram, OkOnTheEchoverseOptionsWritesNoEmptyKey)
{
    ProgramHome home(Sonvia::Testing::ProgramXvfb().Display());
    home.WriteNullOutputOptions();
    for (int start = 1; start <= 2; ++start) {
        // The script is new for each start but the home is not; that is how options.xml gets from
        // the first start to the second.
        ProgramScript script;
        script.WaitFor("window", &MainWindowUp);
        ChooseFromMenuBar(script, 2, 0);
        script.WaitFor("the options are up", [](SonviaApp&) { return ShownTopLevel("Options") != nullptr; }, 20000)
            .Then("click OK",
                  [](SonviaApp&) {
                      wxWindow* ok = ShownTopLevel("Options")->FindWindow(wxID_OK);
                      // A press on the middle of the button: one of 80 by 30 pixels at 100, 200 is
                      // hit at 140, 215.
                      ClickAt(ok->GetScreenRect().GetPosition() + wxPoint(ok->GetSize().x / 2, ok->GetSize().y / 2));
                  })
            .WaitFor("the options are closed", [](SonviaApp&) { return ShownTopLevel("Options") == nullptr; })
            .Close();
        const ProgramOutcome outcome = ChildProgram(home, script).Run(90000);
        ExpectNotes(outcome, {"ok the options are closed"});
        ExpectCleanExit(outcome);
        const std::string options = Sonvia::Testing::ReadFileText(home.Settings() / "options.xml");
        // This check comes first for a reason: an empty or missing file has no empty key either,
        // so the next check means something only once the options are known to be written.
        EXPECT_NE(std::string::npos, options.find("UnmatchedSongs")) << "start " << start << ": " << options;
        EXPECT_EQ(std::string::npos, options.find("key=\"\"")) << "start " << start << ": " << options;
    }
}

// The header of the playlist list (the generic list's top child).
wxWindow* PlaylistHeader()
{
    // Takes the shown child with the smallest y, and the earlier one if two are level. Null when
    // no child is shown.
    wxWindow* header = nullptr;
    for (wxWindow* part : PlaylistList()->GetList()->GetChildren()) {
        if (part->IsShown() && (header == nullptr || part->GetPosition().y < header->GetPosition().y))
            header = part;
    }
    return header;
}

// A point of the header this far right of the end of the text "Playlists".
wxPoint AfterTheHeaderText(int pixels)
{
    wxWindow* header = PlaylistHeader();
    // Measured in the header's own font, so the point follows the font size. The distance starts
    // from the text's width alone, so margins count as part of the pixels. With a text 60 wide, 8
    // gives x 68 in the gap and 24 gives x 84, past the middle of an image that starts at 72.
    const int text = header->GetTextExtent("Playlists").GetWidth();
    return header->ClientToScreen(wxPoint(text + pixels, header->GetClientSize().y / 2));
}

TEST(MainWindowProgram, TheHidePlaylistsImageIsClickedWhereItIsDrawn)
{
    ProgramHome home(Sonvia::Testing::ProgramXvfb().Display());
    home.WriteNullOutputOptions();
    // Counts the looks that found the playlists still visible. A click that hides them takes
    // effect a little later, so a single look would prove nothing; 25 are asked for.
    static int polls = 0;
    ProgramScript script;
    script.WaitFor("window", &MainWindowUp)
        .Then("show the library",
              [](SonviaApp&) {
                  Sonvia::CoreImp::Get().GetTaskManager()->SetTaskVisibleById(LibraryTaskId, true, 0);
              })
        .WaitFor("the playlists are shown",
                 [](SonviaApp&) {
                     return PlaylistList() != nullptr && PlaylistList()->IsShownOnScreen() &&
                            Settled(PlaylistList()->GetList());
                 })
        .Screenshot("main-window-playlist-header.png")
        // The image is drawn 12 pixels after the text (the header's margins).
        .Then("click the gap after the text", [](SonviaApp&) { ClickAt(AfterTheHeaderText(8)); })
        .WaitFor("the playlists stay",
                 [](SonviaApp&) { return Playlists().ArePlaylistsVisible() && ++polls >= 25; })
        .Then("click the right half of the image", [](SonviaApp&) { ClickAt(AfterTheHeaderText(12 + 12)); })
        .WaitFor("the playlists are hidden", [](SonviaApp&) { return !Playlists().ArePlaylistsVisible(); })
        .Close();
    const ProgramOutcome outcome = ChildProgram(home, script).Run(60000);
    ExpectNotes(outcome, {"ok the playlists stay", "ok the playlists are hidden"});
    ExpectCleanExit(outcome);
}

// The part of the screen a window covers, as the user sees it.
wxImage Pixels(wxWindow* window)
{
    // Read from the screen and not from the window, so gaps, late painting and things lying on top
    // are in the picture too.
    const wxRect rect = window->GetScreenRect();
    return Sonvia::Testing::X11Screen().Capture(rect.x, rect.y, rect.width, rect.height);
}

// Kept for people to look at. The caller ignores the result, so a picture that cannot be saved
// does not fail the test.
bool SaveWindow(wxWindow* window, const std::string& name)
{
    const wxRect rect = window->GetScreenRect();
    return Sonvia::Testing::X11Screen().SaveCapture(Sonvia::Testing::ArtifactPath(name).string(), rect.x, rect.y,
                                                    rect.width, rect.height);
}

// The weights 3, 6 and 1 add up to ten, so the result stays between 0 and 255: white gives 255,
// pure green 153, pure blue 25.
int Luminance(const wxImage& image, int x, int y)
{
    return (image.GetRed(x, y) * 3 + image.GetGreen(x, y) * 6 + image.GetBlue(x, y)) / 10;
}

TEST(MainWindowProgram, MyEchoversesAndTheSearchBoxLookWhole)
{
    ProgramHome home(Sonvia::Testing::ProgramXvfb().Display());
    home.WriteNullOutputOptions();
    ProgramScript script;
    script.WaitFor("window", &MainWindowUp)
        .Then("show the library",
              [](SonviaApp&) {
                  Sonvia::CoreImp::Get().GetTaskManager()->SetTaskVisibleById(LibraryTaskId, true, 0);
              })
        .WaitFor("the library is laid out",
                 [](SonviaApp&) {
                     return Library() != nullptr && Library()->GetSkinLibrary()->IsShownOnScreen() &&
                            Settled(Library()->GetSkinLibrary()) && Tool()->GetSearchBox()->IsShownOnScreen();
                 })
        .Then("pictures",
              [](SonviaApp&) {
                  // Paints what is still pending at once, so the pictures show the finished
                  // layout.
                  Form()->Update();
                  SaveWindow(Library()->GetSkinLibrary()->GetToolBar(), "my-echoverses-bar.png");
                  // The area runs from the left end image to the right one with 4 pixels around
                  // it. GetRight is the last pixel inside: from 100 to 299 the width is 299 - 100
                  // + 9 = 208, which is the 200 pixels of the box and 4 on each side.
                  const wxRect left = Tool()->GetSearchLeft()->GetScreenRect();
                  const wxRect right = Tool()->GetSearchRight()->GetScreenRect();
                  Sonvia::Testing::X11Screen().SaveCapture(Sonvia::Testing::ArtifactPath("search-box.png").string(),
                                                           left.x - 4, left.y - 4, right.GetRight() - left.x + 9,
                                                           left.height + 8);
              })
        // Dark text on the light bar: some pixels of the title are dark.
        .WaitFor("the title reads dark on light",
                 [](SonviaApp&) {
                     auto* bar = Library()->GetSkinLibrary()->GetToolBar();
                     const wxImage title = Pixels(bar->GetTool(5));
                     // The extremes start at the wrong ends, so an image without pixels leaves 255
                     // and 0 and fails the check. Both limits are needed: an area of one plain
                     // colour cannot be below 90 and above 150 at once.
                     int darkest = 255;
                     int lightest = 0;
                     for (int y = 0; y < title.GetHeight(); ++y) {
                         for (int x = 0; x < title.GetWidth(); ++x) {
                             darkest = std::min(darkest, Luminance(title, x, y));
                             lightest = std::max(lightest, Luminance(title, x, y));
                         }
                     }
                     return title.IsOk() && darkest < 90 && lightest > 150;
                 },
                 3000)
        .WaitFor("View By fits the bar",
                 [](SonviaApp&) {
                     auto* bar = Library()->GetSkinLibrary()->GetToolBar();
                     // GetBottom is the last row inside the tool, hence the strict comparison: a
                     // tool at y 2 with height 20 ends at 21 and just fits a bar 22 pixels high.
                     const wxRect tool = bar->GetTool(7)->GetRect();
                     return tool.y >= 0 && tool.GetBottom() < bar->GetClientSize().y;
                 },
                 3000)
        // Along the middle of the search box, from the middle of one end
        // image to the middle of the other, no pixel is the black behind.
        .WaitFor("the search box has no black gaps",
                 [](SonviaApp&) {
                     const wxRect left = Tool()->GetSearchLeft()->GetScreenRect();
                     const wxRect right = Tool()->GetSearchRight()->GetScreenRect();
                     const wxRect box = Tool()->GetSearchBox()->GetScreenRect();
                     // A strip one pixel high. With the left image at 100 and the right one at
                     // 290, both 10 wide, it starts at 105 and is 295 - 105 = 190 pixels long.
                     const int from = left.x + left.width / 2;
                     const wxImage row = Sonvia::Testing::X11Screen().Capture(
                         from, box.y + box.height / 2, right.x + right.width / 2 - from, 1);
                     // A failed capture skips the loop and comes back as false at the end, so it
                     // does not pass as a row without gaps.
                     for (int x = 0; row.IsOk() && x < row.GetWidth(); ++x) {
                         // Near-black counts as black, but all three channels must be below 16; a
                         // dark blue such as 0, 0, 40 is not a gap.
                         if (row.GetRed(x, 0) < 16 && row.GetGreen(x, 0) < 16 && row.GetBlue(x, 0) < 16)
                             return false;
                     }
                     return row.IsOk();
                 },
                 3000)
        .Close();
    const ProgramOutcome outcome = ChildProgram(home, script).Run(60000);
    ExpectNotes(outcome, {"ok the title reads dark on light", "ok View By fits the bar",
                          "ok the search box has no black gaps"});
    ExpectCleanExit(outcome);
}

}  // namespace
