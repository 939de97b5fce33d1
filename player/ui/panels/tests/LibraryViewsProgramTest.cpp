// The whole program under a private X server on a library of generated
// songs: the library task's list shows them, a real click on the "Artist"
// header sorts them, a real double click on a row plays it on the "Null"
// device (the row shows the playing image, the now-playing line names the
// song); a screenshot while it plays.
#include "ChildProgram.h"
#include "GuiTesting.h"
#include "ProgramHome.h"
#include "ProgramTestMain.h"
#include "XvfbServer.h"

#include "InfoPanel.h"
#include "LibraryPanel.h"
#include "ListViewControl.h"
#include "MainForm.h"
#include "MainPanel.h"
#include "SongRows.h"
#include "SongView.h"
#include "SonviaApp.h"
#include "ToolPanel.h"
#include "TrackControl.h"

#include "TestMedia.h"

#include "core/CoreImp.h"
#include "engine/Engine.h"
#include "helpers/Utf8Text.h"
#include "manager/PlaylistManager.h"
#include "services/TaskManager.h"

#include <gtest/gtest.h>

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
using Sonvia::UI::Panels::SongRows;
using Sonvia::UI::Panels::SongView;

namespace {

constexpr int LibraryTaskId = 1;
// These are column ids, not positions; ColumnOf turns them into a position before a width or a
// cell is read.
constexpr int ArtistColumn = 4;
constexpr int NowPlayingColumn = -2;

// Title and artist of each generated song, in no order of either.
const std::vector<std::pair<std::string, std::string>> kSongs = {
    {"Apricot", "Delta Choir"}, {"Bramble", "Able Trio"}, {"Cinder", "Clear Lake"}, {"Dune", "Bright Coast"}};

Sonvia::Services::PlaylistManager& Playlists()
{
    return *Sonvia::CoreImp::Get().GetPlaylistManager();
}

// Null as long as any part of the way from the main form to the library panel is missing or the
// panel isn't on screen. The waiting steps can therefore poll it from the start; the steps after
// them use the result unchecked, because the list has been seen by then.
SongView* Songs()
{
    Sonvia::UI::MainForm* form = Sonvia::UI::MainForm::GetInstance();
    auto* main = form != nullptr ? dynamic_cast<Sonvia::UI::Panels::MainPanel*>(form->GetPanels().main) : nullptr;
    auto* library =
        main != nullptr ? dynamic_cast<Sonvia::UI::Panels::LibraryPanel*>(main->GetView(LibraryTaskId)) : nullptr;
    return library != nullptr && library->IsShownOnScreen() ? library->GetShownSongView() : nullptr;
}

// Empty until the tool panel and its info panel exist, so a comparison in a waiting step just
// fails and is tried again.
wxString SongLine()
{
    Sonvia::UI::MainForm* form = Sonvia::UI::MainForm::GetInstance();
    auto* tool = form != nullptr ? dynamic_cast<Sonvia::UI::Panels::ToolPanel*>(form->GetPanels().tool) : nullptr;
    auto* info = tool != nullptr ? dynamic_cast<Sonvia::UI::Panels::InfoPanel*>(tool->GetInfo()) : nullptr;
    return info != nullptr ? info->GetTrack()->GetSongText() : wxString();
}

// The list's two parts: its header above, its rows below.
void ListParts(Sonvia::UI::Controls::ListViewControl* list, wxWindow*& header, wxWindow*& body)
{
    // Both stay null when no child fits, so a caller never gets a window left over from before.
    header = nullptr;
    body = nullptr;
    for (wxWindow* part : list->GetChildren()) {
        if (!part->IsShown())
            continue;
        // The topmost visible child is the header, whatever order the children come in.
        if (header == nullptr || part->GetPosition().y < header->GetPosition().y)
            header = part;
    }
    // A second pass is needed because the header is known only after all children have been looked
    // at. Of the rest, the tallest is taken as the rows.
    for (wxWindow* part : list->GetChildren()) {
        if (part->IsShown() && part != header && (body == nullptr || part->GetSize().y > body->GetSize().y))
            body = part;
    }
}

std::vector<std::wstring> ColumnTexts(SongView* view, int id)
{
    std::vector<std::wstring> texts;
    const int column = view->ColumnOf(id);
    // Read from the rows as the list shows them, top to bottom, so the result also tells the sort
    // order.
    for (long row = 0; row < view->GetRows().GetCount(); ++row)
        texts.push_back(view->GetRows().GetCellText(row, column).ToStdWstring());
    return texts;
}

// The screen point in the middle of a column's header.
wxPoint HeaderPoint(SongView* view, int id)
{
    Sonvia::UI::Controls::ListViewControl* list = view->GetList();
    wxWindow* header = nullptr;
    wxWindow* body = nullptr;
    ListParts(list, header, body);
    const int column = view->ColumnOf(id);
    // The widths of the columns before it give the left edge. With widths 20, 60 and 200 before a
    // column 100 wide, the middle lies at 280 + 50 = 330 from the header's left edge.
    int x = 0;
    for (int before = 0; before < column; ++before)
        x += list->GetColumnWidth(before);
    const wxRect rect = header->GetScreenRect();
    return wxPoint(rect.x + x + list->GetColumnWidth(column) / 2, rect.y + rect.height / 2);
}

// The screen point in the middle of a row's title cell (the list is not scrolled).
wxPoint RowPoint(SongView* view, long row)
{
    Sonvia::UI::Controls::ListViewControl* list = view->GetList();
    wxWindow* header = nullptr;
    wxWindow* body = nullptr;
    ListParts(list, header, body);
    wxRect item;
    // Only the height is taken from row 0; all rows are as high. With 20 pixels a row, the middle
    // of row 2 is 2 * 20 + 10 = 50 below the top of the rows.
    list->GetItemRect(0, item);
    const int column = view->ColumnOf(19);
    int x = 0;
    for (int before = 0; before < column; ++before)
        x += list->GetColumnWidth(before);
    const wxRect rect = body->GetScreenRect();
    return wxPoint(rect.x + x + list->GetColumnWidth(column) / 2,
                   rect.y + static_cast<int>(row) * item.height + item.height / 2);
}

std::vector<std::string> MakeSongs(const fs::path& folder)
{
    fs::create_directories(folder);
    // One signal serves all the files; they differ only in their tags, which is what the list
    // shows and sorts by.
    const auto signal = sonvia::input::test::MakeSignal(20 * 44100, 2);
    std::vector<std::string> paths;
    for (const auto& [title, artist] : kSongs) {
        paths.push_back((folder / (title + ".mp3")).string());
        // The writer returns its error as text, so an empty string means the file was written.
        EXPECT_EQ("", sonvia::input::test::WriteMp3(paths.back(), signal, 2, 44100,
                                                      {{"title", title}, {"artist", artist}}, 3));
    }
    return paths;
}

// The script is put together first and carried out by the child program when Run is called. Each
// Then acts on a state that the WaitFor before it has seen, so the order of the steps matters.
TEST(LibraryViewsProgram, TheLibraryListSortsByArtistAndPlaysTheRowDoubleClicked)
{
    ProgramHome home(Sonvia::Testing::ProgramXvfb().Display());
    // Must be written before the program starts, so that it plays on the "Null" device and needs
    // no sound hardware.
    home.WriteNullOutputOptions();
    static std::vector<std::string> songs;
    // Static, like the two variables below, so that the steps' lambdas can use it without a
    // capture.
    songs = MakeSongs(home.Root() / "music");
    // The first row after sorting by artist ("Bramble" by "Able Trio"), and
    // the entry it shows.
    static std::wstring first;
    static int firstEntry = -1;

    ProgramScript script;
    script
        .WaitFor("window",
                 MainWindowUp)
        .Then("songs and the library",
              [](SonviaApp&) {
                  std::vector<std::wstring> locations;
                  for (const std::string& song : songs)
                      locations.push_back(Sonvia::Helpers::FromUtf8(song));
                  Playlists().AddLocations(-2, locations, true);
                  // Adding songs doesn't bring the list up; the library task has to be visible, as
                  // Songs() gives only a panel that is on screen.
                  Sonvia::CoreImp::Get().GetTaskManager()->SetTaskVisibleById(LibraryTaskId, true, 0);
              })
        .WaitFor("the library lists the songs",
                 [](SonviaApp&) {
                     SongView* view = Songs();
                     if (view == nullptr || view->GetPlaylistId() != -2 ||
                         view->GetRows().GetCount() != static_cast<long>(kSongs.size()))
                         return false;
                     // The row count alone isn't enough: a row whose artist is still empty would
                     // sort to the front and put the wrong song first.
                     const std::vector<std::wstring> artists = ColumnTexts(view, ArtistColumn);
                     return std::none_of(artists.begin(), artists.end(),
                                         [](const std::wstring& artist) { return artist.empty(); });
                 },
                 30000)
        .Then("click the Artist header",
              [](SonviaApp&) {
                  wxUIActionSimulator pointer;
                  // The point is worked out just before the click, from the layout as it is now,
                  // since a real click lands on whatever is under the pointer.
                  const wxPoint point = HeaderPoint(Songs(), ArtistColumn);
                  pointer.MouseMove(point.x, point.y);
                  pointer.MouseClick();
              })
        .WaitFor("sorted by artist",
                 [](SonviaApp&) {
                     SongView* view = Songs();
                     const std::vector<std::wstring> artists = ColumnTexts(view, ArtistColumn);
                     // The click has to show in three places: the view's sort column, the one the
                     // playlist manager keeps, and the cells themselves. The artists then run Able
                     // Trio, Bright Coast, Clear Lake, Delta Choir.
                     if (view->GetSortColumn() != ArtistColumn || Playlists().GetSortColumn(-2) != ArtistColumn ||
                         !std::is_sorted(artists.begin(), artists.end()))
                         return false;
                     first = ColumnTexts(view, 19).front();
                     // Noted after sorting, because the current index checked later counts entries
                     // of the playlist, not rows.
                     firstEntry = view->GetRows().EntryOfRow(0);
                     return first == L"Bramble";
                 })
        .Then("double click the first row",
              [](SonviaApp&) {
                  wxUIActionSimulator pointer;
                  // Row 0 is "Bramble" here, as the step before waited for exactly that.
                  const wxPoint point = RowPoint(Songs(), 0);
                  pointer.MouseMove(point.x, point.y);
                  pointer.MouseDblClick();
              })
        .WaitFor("playing the row",
                 [](SonviaApp&) {
                     SongView* view = Songs();
                     Sonvia::Services::Engine& engine = *Sonvia::CoreImp::Get().GetEngine();
                     // All of this must hold in the same poll: the engine plays, the library is
                     // the active playlist, the current entry is the one behind the clicked row,
                     // that row has the playing image and the line names title and artist.
                     return engine.IsPlaying() && Playlists().GetActivePlaylistId() == -2 &&
                            Playlists().GetCurrentIndex() == firstEntry &&
                            view->GetRows().GetCellImage(0, view->ColumnOf(NowPlayingColumn)) ==
                                SongRows::PlayingImage &&
                            SongLine() == "Bramble - Able Trio";
                 },
                 20000)
        .Screenshot("library-views-program-playing.png")
        .Close();
    // The limit for the whole run is well above the longest single waits of 30000 and 20000, so a
    // step that fails is reported by its own name.
    const ProgramOutcome outcome = ChildProgram(home, script).Run(120000);
    // A note is "ok " and the step's name, so these texts must change together with the names in
    // the script.
    for (const char* step : {"ok the library lists the songs", "ok sorted by artist", "ok playing the row"})
        EXPECT_TRUE(outcome.HasNote(step)) << step << "\n" << outcome.Describe();
    // Exit and code are checked apart: a program that had to be stopped is told from one that
    // ended by itself with an error.
    EXPECT_TRUE(outcome.exited) << outcome.Describe();
    EXPECT_EQ(0, outcome.exitCode) << outcome.Describe();
}

}  // namespace
