// The song lists inside the library panel, as the program holds them: one
// panel (and one library task) for the whole binary on the program's
// services, driven through the events the list control sends.
#include "LibraryViewsFixture.h"

#include "ContextMenu.h"
#include "ImportManager.h"
#include "Library.h"
#include "LibrarySession.h"
#include "PlaylistEntryDataObject.h"
#include "SkinDataObject.h"
#include "SkinManager.h"
#include "SongDropTarget.h"
#include "wxDataObjectCompositeEx.h"

#include "engine/Engine.h"

#include <algorithm>
#include <cwctype>
#include <tuple>

namespace Sonvia::Testing {
namespace {

// Takes its argument by value, so the caller's string keeps its case and only the copy is folded,
// one wchar_t at a time: L"Cells" comes back as L"cells". The sort checks compare folded text,
// because capitals would otherwise order before small letters.
std::wstring Lower(std::wstring text)
{
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return text;
}

TEST_F(LibraryViews, TheLibraryListShowsItsSevenColumnsAndServesEveryCellFromItsRows)
{
    // Relies on the library list being the one the panel shows when the test begins. The id check
    // just below fails at once if another playlist is up, before the column checks can mislead.
    SongView* view = Panel()->GetShownSongView();
    ASSERT_NE(nullptr, view);
    EXPECT_EQ(-2, view->GetPlaylistId());
    EXPECT_EQ((std::vector<int>{-2, -3, 19, 4, 5, -1, 33}), Ids(view));
    ListViewControl* list = view->GetList();
    // The column set holds seven ids, and the control adds one filler column after them, so 7 + 1
    // = 8. The filler has no id and does not appear in Ids().
    EXPECT_EQ(8, list->GetColumnCount()) << "the set and the filler";
    EXPECT_EQ(static_cast<long>(Library().GetEntries().size()), list->GetItemCount());

    const int name = view->ColumnOf(19);
    const std::vector<std::wstring> names = ColumnTexts(list, name);
    // is_sorted with a strict less-than accepts equal neighbours, so two songs of the same name
    // pass in either order.
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end(),
                               [](const std::wstring& a, const std::wstring& b) { return Lower(a) < Lower(b); }));
    EXPECT_EQ(1, HeaderImage(list, name)) << "sorted up by song name";
    EXPECT_EQ(7, HeaderImage(list, view->ColumnOf(-3)));
    EXPECT_EQ(4, HeaderImage(list, view->ColumnOf(-1)));
    EXPECT_EQ(-1, HeaderImage(list, view->ColumnOf(4)));

    const long radio = RowNamed(view, L"Radio");
    // RowNamed can answer with a negative number, and the cell reads that follow need a real row,
    // so the test stops here rather than going on without one.
    ASSERT_GE(radio, 0);
    EXPECT_EQ("Streaming Audio", list->GetItemText(radio, view->ColumnOf(-3)));
    EXPECT_EQ(6, CellImage(list, radio, view->ColumnOf(-3)));
    const long cells = RowNamed(view, L"Cells");
    EXPECT_EQ("", list->GetItemText(cells, view->ColumnOf(-3)));
    EXPECT_EQ(-1, CellImage(list, cells, view->ColumnOf(-3)));

    // White and light grey stripes; an entry that failed to play in red.
    const UIResources& look = UIResources::Get();
    // Stripes go by row number: row 0 is white and row 1 grey, so row 3 must be grey too. That is
    // why the later checks on row 3 expect the grey to remain while its text colour changes.
    EXPECT_EQ(*wxWHITE, list->GetItemBackgroundColour(0));
    EXPECT_EQ(wxColour(237, 236, 236), list->GetItemBackgroundColour(1));
    EXPECT_EQ(look.RowTextColour, list->GetItemTextColour(3));
    // The list is sorted by name, so row 3 need not be entry 3 of the playlist; EntryOfRow makes
    // the translation. The new colour is expected straight away, with no refresh in between, and
    // again after RefreshList has run.
    Playlists().MarkItemUnavailable(view->GetRows().EntryOfRow(3));
    EXPECT_EQ(look.RowAltTextColour, list->GetItemTextColour(3));
    EXPECT_EQ(wxColour(237, 236, 236), list->GetItemBackgroundColour(3));
    view->RefreshList();
    EXPECT_EQ(look.RowAltTextColour, list->GetItemTextColour(3));

    // Any other playlist: eight columns, in play order.
    const std::vector<GeneratedSong>& songs = World().Songs();
    // The songs are taken as 5, 1, 9, out of their index order, so a list that fell back to that
    // order would show 1, 5, 9 and fail the name check below.
    const int id = World().MakePlaylist(L"Eight", {songs[5].id, songs[1].id, songs[9].id});
    SongView* other = Show(id);
    EXPECT_EQ((std::vector<int>{-2, 2, -3, 19, 4, 5, -1, 33}), Ids(other));
    EXPECT_EQ((std::vector<std::wstring>{L"1", L"2", L"3"}), ColumnTexts(other->GetList(), other->ColumnOf(2)));
    EXPECT_EQ((std::vector<std::wstring>{songs[5].name, songs[1].name, songs[9].name}),
              ColumnTexts(other->GetList(), other->ColumnOf(19)));
    // The sort image sits on column 2, the one whose cells read 1, 2, 3: play order counts as an
    // ascending sort on that column.
    EXPECT_EQ(1, HeaderImage(other->GetList(), other->ColumnOf(2)));
}

// Walks one view through successive sort states, so the order of the clicks matters: each expected
// direction depends on the column and direction the click before it left behind.
TEST_F(LibraryViews, HeaderClicksSortUpThenDownAndTurnShuffleOff)
{
    SongView* view = Panel()->GetShownSongView();
    ListViewControl* list = view->GetList();
    const int artist = view->ColumnOf(4);
    const int name = view->ColumnOf(19);
    // The list starts out sorted by name, so this first click changes the column and sorts up. The
    // second click hits the column already sorted and only turns the direction round.
    SendColumnClick(view, artist);
    std::vector<std::wstring> artists = ColumnTexts(list, artist);
    EXPECT_TRUE(std::is_sorted(artists.begin(), artists.end()));
    EXPECT_EQ(1, HeaderImage(list, artist));
    EXPECT_EQ(-1, HeaderImage(list, name));
    SendColumnClick(view, artist);
    artists = ColumnTexts(list, artist);
    // Reading the cells from back to front and finding them ascending means the list itself runs
    // downwards. Equal artists still pass.
    EXPECT_TRUE(std::is_sorted(artists.rbegin(), artists.rend()));
    EXPECT_EQ(2, HeaderImage(list, artist));
    EXPECT_FALSE(view->IsSortAscending());

    // By album, ties by artist, then by track number.
    const int album = view->ColumnOf(5);
    SendColumnClick(view, album);
    // Tuples compare member by member, which is exactly the rule under test: album decides, then
    // artist, then track. The track is held as a number because as text "10" would come before
    // "2".
    std::vector<std::tuple<std::wstring, std::wstring, long>> keys;
    for (long row = 0; row < list->GetItemCount(); ++row) {
        // Entry(row) gives the playlist item behind a visible row, so the keys come from the
        // metadata in the order shown, and the track number can be checked although the list has
        // no column for it.
        Services::PlaylistItem* entry = view->GetRows().Entry(row);
        keys.emplace_back(Lower(entry->GetMeta(5)), Lower(entry->GetMeta(4)), ReadLeadingNumber(entry->GetMeta(28)));
    }
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    EXPECT_EQ(1, HeaderImage(list, album));
    EXPECT_EQ(-1, HeaderImage(list, artist));

    // A shuffled playlist shows no sort image; any header click sorts it again.
    Playlists().SetShuffle(-2, true);
    view->RefreshList();
    EXPECT_EQ(-1, HeaderImage(list, album));
    // Album was sorted up before the shuffle, so an ordinary second click would turn it downwards.
    // Coming out of a shuffle the click sorts up afresh, which the ascending check below confirms.
    SendColumnClick(view, album);
    EXPECT_FALSE(Playlists().IsShuffled(-2));
    EXPECT_TRUE(view->IsSortAscending());
    EXPECT_EQ(1, HeaderImage(list, album));

    // The filler sorts nothing; the now-playing column is not sortable.
    SendColumnClick(view, list->GetColumnCount() - 1);
    SendColumnClick(view, view->ColumnOf(-2));
    // Album, column 5, was the last column that accepted a click, so it must still be the sort
    // column after the two clicks that sort nothing.
    EXPECT_EQ(5, view->GetSortColumn());
}

// The three songs are chosen for their differing cells: an ordinary file, a stream and a protected
// entry each give another text in the added columns.
TEST_F(LibraryViews, TheColumnMenuInsertsBeforeTheRightClickedColumnAndFillsIt)
{
    const int id = World().MakePlaylist(L"Columns", {SongNamed(L"Cells"), SongNamed(L"Radio"), SongNamed(L"Locked")});
    SongView* view = Show(id);
    ListViewControl* list = view->GetList();
    // Must exist before the right click, since it records the menu that the event pops up; the
    // test then reads it from gestures.menus.
    Gestures gestures;
    const int artist = view->ColumnOf(4);
    SendListEvent(view, wxEVT_LIST_COL_RIGHT_CLICK, -1, artist);
    ASSERT_EQ(1u, gestures.menus.size());
    wxMenu& menu = view->GetColumnMenu();
    EXPECT_EQ(&menu, gestures.menus[0]);
    // These ids are not offered in the menu at all. Some of them, such as 19, 2 and -1, are
    // columns the list does show, so the user has no way to take those off here.
    for (int fixed : {19, 32, 33, 34, 0, 2, 18, -1})
        EXPECT_EQ(nullptr, menu.FindItem(fixed)) << fixed;
    ASSERT_NE(nullptr, menu.FindItem(4));
    EXPECT_TRUE(menu.IsChecked(4));
    EXPECT_FALSE(menu.IsChecked(24));

    // Each new column takes the place of column 4 and pushes it one to the right, so the position
    // is read again on each turn. Column 4 starts at position 4: 24 goes in at 4, 17 at 5, 22 at
    // 6, 7 at 7 and 23 at 8, which leaves column 4 at 9.
    for (int column : {24, 17, 22, 7, 23}) {
        const int at = view->ColumnOf(4);
        // The right click comes before the choice because it tells the view which column to insert
        // in front of; the menu choice itself carries only the id of the column to add.
        SendListEvent(view, wxEVT_LIST_COL_RIGHT_CLICK, -1, at);
        ChooseMenuItem(view, column);
        EXPECT_EQ(at, view->ColumnOf(column)) << column;
        EXPECT_EQ(at + 1, view->ColumnOf(4)) << column;
        EXPECT_TRUE(menu.IsChecked(column));
        EXPECT_EQ(0, HeaderImage(list, at));
    }
    // Looks up both row and column on each call, so the checks hold wherever the insertions above
    // have moved the columns.
    const auto cell = [&](const wchar_t* name, int column) {
        return list->GetItemText(RowNamed(view, name), view->ColumnOf(column)).ToStdWstring();
    };
    EXPECT_EQ(L" 3:35", cell(L"Cells", 24));
    EXPECT_EQ(L"stream", cell(L"Radio", 24));
    EXPECT_EQ(L"44.100 kHz", cell(L"Cells", 22));
    EXPECT_EQ(L"unknown", cell(L"Radio", 22));
    EXPECT_EQ(L"192 kbps", cell(L"Cells", 7));
    EXPECT_EQ(L"5.0 MB", cell(L"Cells", 23));
    EXPECT_EQ(L"Protected Stream", cell(L"Locked", 17));
    EXPECT_EQ(L"http://127.0.0.1:9/radio", cell(L"Radio", 17));
    EXPECT_EQ(list->GetColumnCount(), static_cast<int>(view->GetColumnSet().size()) + 1);

    // Choosing a shown column takes it away.
    ChooseMenuItem(view, 4);
    // Here -1 is a position meaning "not in the set". It is not the column id -1, which is the
    // pairing column.
    EXPECT_EQ(-1, view->ColumnOf(4));
    EXPECT_FALSE(menu.IsChecked(4));
    EXPECT_EQ(list->GetColumnCount(), static_cast<int>(view->GetColumnSet().size()) + 1);
}

TEST_F(LibraryViews, APressInThePairingColumnPairsAndUnpairsTheEntry)
{
    // An Echoverse has to be loaded first: the press on a row names only the entry, and the
    // pairing is made with the current one.
    std::wstring echoverse = World().DefaultEchoverse();
    ASSERT_TRUE(LoadEchoverse(echoverse));
    const std::vector<GeneratedSong>& songs = World().Songs();
    const int id = World().MakePlaylist(L"Pairs", {songs[0].id, songs[1].id});
    SongView* view = Show(id);
    ListViewControl* list = view->GetList();
    const int pairing = view->ColumnOf(-1);
    int left = 0;
    // Adding up the widths of the columns before it gives the left edge of the pairing column.
    // Five pixels further in is safely inside the cell, provided the list is not scrolled
    // sideways.
    for (int column = 0; column < pairing; ++column)
        left += list->GetColumnWidth(column);
    const wxPoint row = RowPoint(list, 1, left + 5);
    // The pairing is checked on the playlist itself as well as on the cells. The list is in play
    // order, so row 1 is entry 1 and no translation is needed.
    Services::Playlist* playlist = Playlists().FindLoadedPlaylist(id);

    SendPress(view, wxEVT_LEFT_DOWN, left + 5, row.y);
    EXPECT_TRUE(playlist->GetEntries()[1].HasSkin());
    EXPECT_FALSE(playlist->GetEntries()[0].HasSkin());
    EXPECT_EQ("Click to unmatch this Song and Echoverse", list->GetItemText(1, pairing));
    EXPECT_EQ(4, CellImage(list, 1, pairing));

    // Elsewhere in the row a press only selects.
    SendPress(view, wxEVT_LEFT_DOWN, 3, row.y);
    EXPECT_TRUE(playlist->GetEntries()[1].HasSkin());

    SendPress(view, wxEVT_LEFT_DOWN, left + 5, row.y);
    EXPECT_FALSE(playlist->GetEntries()[1].HasSkin());
    EXPECT_EQ("", list->GetItemText(1, pairing));

    // The context menu's "Play Echoverse" is enabled only for a paired entry.
    list->SelectItem(0);
    EXPECT_FALSE(view->GetState(11));
    // Pairs the entry through the playlist service rather than by a press, and the menu state is
    // asked again with the selection unchanged: the answer must come from the entry as it is now.
    Playlists().AssignCurrentSkin(id, 0);
    EXPECT_TRUE(view->GetState(11));
}

// The question shown for real and left without an answer, or answered by
// Return (its default is No): nothing is removed, from the library or from a
// playlist.
TEST_F(LibraryViews, EscapeReturnOrTheCloseBoxOnTheRemoveQuestionRemovesNothing)
{
    const std::vector<GeneratedSong>& songs = World().Songs();
    const int id = World().MakePlaylist(L"Kept", {songs[2].id, songs[3].id});
    // Counted before either playlist is touched, because removing a song from an ordinary playlist
    // must not shrink the library either.
    const size_t inLibrary = Library().GetEntries().size();
    // The library and an ordinary playlist are both tried, each with all three ways of leaving the
    // box. As nothing may be removed, the counts taken once per playlist serve for all three
    // passes.
    for (int playlist : {-2, id}) {
        SongView* view = Show(playlist);
        const size_t entries = Playlists().GetPlaylist(playlist)->GetEntries().size();
        const long rows = view->GetList()->GetItemCount();
        for (Leave way : {Leave::Escape, Leave::Return, Leave::CloseBox}) {
            SCOPED_TRACE(std::to_string(playlist) + ", " + NameOf(way));
            // Selected anew on each pass, so the Delete key has an entry to ask about every time.
            view->GetList()->SelectItem(1);
            // The key event is passed in as a callable because the question is modal: the event
            // does not return until the box is left, so the helper has to be in place around it.
            EXPECT_TRUE(
                RunAndLeaveBox([view] { SendListEvent(view, wxEVT_LIST_KEY_DOWN, -1, -1, WXK_DELETE); }, way));
            EXPECT_EQ(entries, Playlists().GetPlaylist(playlist)->GetEntries().size());
            EXPECT_EQ(rows, view->GetList()->GetItemCount());
        }
    }
    EXPECT_EQ(inLibrary, Library().GetEntries().size());
}

TEST_F(LibraryViews, TheDeleteKeyAsksTheQuestionOfItsPlaylistBeforeRemoving)
{
    SongView* library = Panel()->GetShownSongView();
    const long before = library->GetList()->GetItemCount();
    library->GetList()->SelectItem(2);
    // No answer has been queued, and the box then counts as answered No. The question is recorded
    // but the row count must stay the same.
    SendListEvent(library, wxEVT_LIST_KEY_DOWN, -1, -1, WXK_DELETE);
    ASSERT_EQ(1u, ModalAnswers::Get().GetShown().size());
    EXPECT_EQ("Remove Songs", ModalAnswers::Get().GetShown()[0].caption);
    EXPECT_EQ("Are you sure you want to permanently remove the selected song(s) from your Sonvia music library?",
              ModalAnswers::Get().GetShown()[0].text);
    EXPECT_EQ(before, library->GetList()->GetItemCount()) << "answered No";

    const std::vector<GeneratedSong>& songs = World().Songs();
    const int id = World().MakePlaylist(L"Removals", {songs[2].id, songs[3].id, songs[4].id});
    SongView* view = Show(id);
    view->GetList()->SelectItem(1);
    // Emptied first so that GetShown()[0] below is the new question and not the library's. The Yes
    // must be queued before the key is sent, since the box takes its answer while the event runs.
    ModalAnswers::Get().Clear();
    ModalAnswers::Get().Queue(wxID_YES);
    // Backspace is tried here, Delete above and the keypad's Delete below; all three lead to the
    // same removal path.
    SendListEvent(view, wxEVT_LIST_KEY_DOWN, -1, -1, WXK_BACK);
    ASSERT_EQ(1u, ModalAnswers::Get().GetShown().size());
    EXPECT_EQ("Do you want to remove the selected song(s) from this playlist", ModalAnswers::Get().GetShown()[0].text);
    EXPECT_EQ((std::vector<std::wstring>{songs[2].name, songs[4].name}),
              ColumnTexts(view->GetList(), view->ColumnOf(19)));
    // Of entries 0, 1 and 2 the middle one goes, leaving songs[2] at 0 and songs[4] at 1. The
    // selection falls back to entry 0 and does not slide on to the entry that moved up.
    EXPECT_EQ(std::vector<int>{0}, view->GetSelectedEntries()) << "the entry above is selected";
    EXPECT_EQ(before, library->GetList()->GetItemCount()) << "the songs stay in the library";

    // A playlist whose entries may not be removed asks nothing.
    API::IPlaylist* locked = Playlists().NewPlaylistInterface("Plug-in list", nullptr);
    ASSERT_NE(nullptr, locked);
    Playlists().AddSongs(locked->GetId(), {{songs[6].id, 0}});
    // With its flags at 0 the playlist no longer allows removal. The song is already in the list
    // and gets selected below, so the missing question is due to the flags and not to an empty
    // selection.
    locked->SetFlags(0);
    SongView* plugin = Show(locked->GetId());
    plugin->GetList()->SelectItem(0);
    ModalAnswers::Get().Clear();
    SendListEvent(plugin, wxEVT_LIST_KEY_DOWN, -1, -1, WXK_NUMPAD_DELETE);
    EXPECT_TRUE(ModalAnswers::Get().GetShown().empty());
    EXPECT_EQ(1, plugin->GetList()->GetItemCount());
}

// One view is taken through a permitted move and then through the refusals. The drag runs inside
// the begin-drag event, so onDrag must be set before each event is sent.
TEST_F(LibraryViews, EntriesDraggedWithinAPlaylistInPlayOrderMoveToTheDropPoint)
{
    const std::vector<GeneratedSong>& songs = World().Songs();
    const int id = World().MakePlaylist(L"Moves", {songs[10].id, songs[11].id, songs[12].id, songs[13].id});
    SongView* view = Show(id);
    ListViewControl* list = view->GetList();
    auto* target = dynamic_cast<SongDropTarget*>(list->GetDropTarget());
    ASSERT_NE(nullptr, target);

    Gestures gestures;
    wxDragResult dropped = wxDragError;
    // Builds the function that plays the drop: it takes the bytes of the drag just begun, loads
    // them into the target list's composite object and delivers them at the given row. The
    // parameters onto and row are captured by value because they are gone by the time the drag
    // calls it; the gestures and the result are captured by reference.
    const auto dropOn = [&](SongView* onto, long row) {
        return [&, onto, row](wxWindow*, wxDataObject&) {
            const std::vector<unsigned char>& bytes = gestures.dragged.back();
            auto* into = dynamic_cast<SongDropTarget*>(onto->GetList()->GetDropTarget());
            into->GetComposite()->SetData(PlaylistEntryDataObject::Format(), bytes.size(), bytes.data());
            const wxPoint at = RowPoint(onto->GetList(), row);
            dropped = into->DeliverData(at.x, at.y, wxDragMove);
            return dropped;
        };
    };
    list->SelectItem(0);
    gestures.onDrag = dropOn(view, 3);
    SendListEvent(view, wxEVT_LIST_BEGIN_DRAG, 0);
    ASSERT_EQ(1u, gestures.dragged.size());
    const std::vector<PlaylistEntryRecord> records =
        ReadPlaylistEntryRecords(gestures.dragged[0].data(), gestures.dragged[0].size());
    EXPECT_EQ((std::vector<PlaylistEntryRecord>{{songs[10].id, 0}}), records);
    EXPECT_EQ(wxDragMove, dropped);
    // The entry lands in front of the row it is dropped on. Dragging row 0 onto row 3 turns 10,
    // 11, 12, 13 into 11, 12, 10, 13, so its final position is 2, one less than the drop row,
    // because its old place closed up.
    EXPECT_EQ((std::vector<std::wstring>{songs[11].name, songs[12].name, songs[10].name, songs[13].name}),
              ColumnTexts(list, view->ColumnOf(19)));

    // Entries dragged in from another list are refused here.
    const int other = World().MakePlaylist(L"Elsewhere", {songs[14].id});
    SongView* source = Show(other);
    source->GetList()->SelectItem(0);
    gestures.onDrag = dropOn(view, 1);
    SendListEvent(source, wxEVT_LIST_BEGIN_DRAG, 0);
    EXPECT_EQ(wxDragNone, dropped);
    Show(id);
    EXPECT_EQ(4, list->GetItemCount());

    // Sorted by another column, or the library: nothing moves.
    SendColumnClick(view, view->ColumnOf(19));
    // Taken after the click has sorted the list, so the later comparison shows whether the drop
    // changed anything and not what the sort did.
    const std::vector<std::wstring> sorted = ColumnTexts(list, view->ColumnOf(19));
    list->SelectItem(0);
    gestures.onDrag = dropOn(view, 3);
    SendListEvent(view, wxEVT_LIST_BEGIN_DRAG, 0);
    EXPECT_EQ(wxDragNone, dropped);
    EXPECT_EQ(sorted, ColumnTexts(list, view->ColumnOf(19)));

    SongView* library = Show(-2);
    library->GetList()->SelectItem(0);
    gestures.onDrag = dropOn(library, 4);
    SendListEvent(library, wxEVT_LIST_BEGIN_DRAG, 0);
    EXPECT_EQ(wxDragNone, dropped);
}

TEST_F(LibraryViews, EchoversesAndFilesDroppedOnAListPairAndImport)
{
    const std::vector<GeneratedSong>& songs = World().Songs();
    const int id = World().MakePlaylist(L"Drops", {songs[15].id, songs[16].id});
    SongView* view = Show(id);
    ListViewControl* list = view->GetList();
    auto* target = dynamic_cast<SongDropTarget*>(list->GetDropTarget());
    std::wstring echoverse = World().DefaultEchoverse();
    int skinId = 0;
    {
        // The session covers the skin lookup alone and ends with the block, before the drops and
        // the import begin.
        Services::LibrarySession session(World().TheLibrary());
        skinId = World().TheLibrary().FindSkinId(echoverse);
    }
    ASSERT_GT(skinId, 0);

    // Copied into a fixed-width integer so the payload is exactly four bytes, whatever the size of
    // int.
    const std::int32_t skin = skinId;
    ASSERT_TRUE(target->GetComposite()->SetData(SkinDataObject::Format(), sizeof skin, &skin));
    const wxPoint row = RowPoint(list, 1);
    EXPECT_EQ(wxDragCopy, target->DeliverData(row.x, row.y, wxDragCopy));
    EXPECT_TRUE(Playlists().FindLoadedPlaylist(id)->GetEntries()[1].HasSkin());
    // Two pixels above the bottom edge lies well under the two rows, so there is no entry to pair
    // and the drop is refused.
    EXPECT_EQ(wxDragNone, target->DeliverData(row.x, list->GetClientSize().GetHeight() - 2, wxDragCopy))
        << "below the rows";

    // Files go to the import worker, into this playlist.
    const std::wstring song = World().WriteWav("dropped.wav", 1.0);
    // A list of URIs as text ends each entry with a carriage return and a line feed, so even a
    // single file needs them.
    const std::string uris = "file://" + Helpers::ToUtf8(song) + "\r\n";
    // The counter is attached before the drop; an import that finished quickly could otherwise
    // raise its event unheard and leave the wait below to run out.
    EventCounter done(CoreImp::Get().GetImportManager()->ImportDone);
    ASSERT_TRUE(target->GetComposite()->SetData(wxDataFormat(wxDF_FILENAME), uris.size(), uris.data()));
    EXPECT_EQ(wxDragCopy, target->DeliverData(row.x, row.y, wxDragCopy));
    // The drop reports success as soon as the file is handed over. The third row can be expected
    // only once the import has announced its end.
    ASSERT_TRUE(RunUntil([&] { return done.count > 0; }, 30000));
    EXPECT_EQ(3, list->GetItemCount());
}

TEST_F(LibraryViews, ARefreshKeepsTheScrollAndTheSelectedEntryAndFollowsThePlayingOne)
{
    SongView* view = Panel()->GetShownSongView();
    ListViewControl* list = view->GetList();
    const long page = list->GetCountPerPage();
    // Without rows to spare beyond a page the list could not scroll far enough for row 8 to become
    // the top, and the checks on the scroll position would mean nothing.
    ASSERT_GT(list->GetItemCount(), page + 12) << "a library longer than the list";
    // Goes to the end first so that the next call has to scroll back up, which brings row 8 in at
    // the upper edge. Asked for from the top, row 8 might already be visible and nothing would
    // move.
    list->EnsureVisible(list->GetItemCount() - 1);
    list->EnsureVisible(8);
    ProcessEvents();
    const long top = list->GetTopItem();
    ASSERT_GT(top, 0);
    // In a list control, item -1 stands for all items, so this clears the whole selection before
    // one row is picked.
    list->SetItemState(-1, 0, wxLIST_STATE_SELECTED);
    list->SelectItem(top + 2);
    // Remembers the entry's id, not its row, because the sort that follows may put the entry on
    // another row.
    const int selected = view->GetRows().EntryIdOfRow(top + 2);

    SendColumnClick(view, view->ColumnOf(4));
    EXPECT_EQ(top, list->GetTopItem());
    ASSERT_EQ(1, list->GetSelectedItemCount());
    EXPECT_EQ(selected, view->GetRows().EntryIdOfRow(list->GetFirstSelected()));

    // A playing entry off screen does not move the list.
    Playlists().SetActivePlaylist(-2);
    // The top row is greater than 0, so row 0 is out of sight and the refresh must leave the
    // scroll alone.
    Playlists().SetCurrentIndex(view->GetRows().EntryOfRow(0));
    SendColumnClick(view, view->ColumnOf(4));
    EXPECT_EQ(top, list->GetTopItem());

    // One on screen stays in sight when the playlist moves it away.
    std::vector<int> ids;
    for (const GeneratedSong& song : World().Songs())
        ids.push_back(song.id);
    const int id = World().MakePlaylist(L"Follow", ids);
    SongView* playlist = Show(id);
    ListViewControl* rows = playlist->GetList();
    rows->EnsureVisible(rows->GetItemCount() - 1);
    rows->EnsureVisible(20);
    ProcessEvents();
    const long shown = rows->GetTopItem();
    // The entry about to move must start far enough down that position 0 is off screen; only then
    // does the list have to scroll to follow it.
    ASSERT_GT(shown, 2);
    Playlists().SetActivePlaylist(id);
    Playlists().SetCurrentIndex(shown + 1);
    // This playlist is in play order, so row shown + 1 is also the entry index. Moving that entry
    // to 0 takes the current index, the scroll and the selection along with it.
    Playlists().MoveEntries(id, {static_cast<int>(shown) + 1}, 0);
    EXPECT_EQ(0, Playlists().GetCurrentIndex());
    EXPECT_EQ(0, rows->GetTopItem());
    EXPECT_EQ(0, rows->GetFirstSelected());
    EXPECT_EQ(3, CellImage(rows, 0, playlist->ColumnOf(-2)));
}

TEST_F(LibraryViews, AFilterMatchingNothingKeepsTheColumnsAndTheSameFilterTwiceIsNoRefresh)
{
    SongView* view = Panel()->GetShownSongView();
    ListViewControl* list = view->GetList();
    const int columns = list->GetColumnCount();
    view->SetFilter("zzz-nothing", true);
    EXPECT_EQ(0, list->GetItemCount());
    EXPECT_EQ(columns, list->GetColumnCount());
    view->SetFilter("Song 1", true);
    EXPECT_EQ(10, list->GetItemCount());

    World().AddSong(L"/music/generated/late.mp3", {{API::NAME, L"Song 1 late"}});
    // The new song reaches the playlist only through the reload. The visible rows still come from
    // the earlier filter run, hence 10 until RefreshList makes it 11.
    Playlists().ReloadPlaylist(-2);
    view->SetFilter("Song 1", true);
    EXPECT_EQ(10, list->GetItemCount()) << "the same text refreshes nothing";
    view->RefreshList();
    EXPECT_EQ(11, list->GetItemCount());
    // The panel is shared by the whole binary, so the filter is cleared for the tests that come
    // after.
    view->SetFilter("", true);
}

// Large lists sort and filter on a worker: the rows keep the old order
// until the new one is ready, then keep the selected entry; a filter typed
// on while another runs leaves only the last.
TEST_F(LibraryViews, ALargeListSortsAndFiltersOnAWorkerAndKeepsTheSelection)
{
    SongView* view = Panel()->GetShownSongView();
    ListViewControl* list = view->GetList();
    // Puts the limit back in its destructor because a failed ASSERT returns from the test early,
    // and the shared view would otherwise keep the lowered limit.
    struct Background {
        SongView* view;
        ~Background() { view->SetBackgroundEntries(SongView::DefaultBackgroundEntries); }
    } background{view};
    // Lowers the limit so far that this small library already counts as large and goes to the
    // worker.
    view->SetBackgroundEntries(1);
    list->SetItemState(-1, 0, wxLIST_STATE_SELECTED);
    list->SelectItem(3);
    const int selected = view->GetRows().EntryIdOfRow(3);

    const int artist = view->ColumnOf(4);
    SendColumnClick(view, artist);
    EXPECT_EQ(1, HeaderImage(list, artist)) << "the header follows the click at once";
    // The result lands through the event loop, so events have to be run until the view is no
    // longer busy; reading the rows before that would show the old order.
    ASSERT_TRUE(RunUntil([view] { return !view->IsBusy(); }));
    std::vector<std::wstring> artists = ColumnTexts(list, artist);
    EXPECT_TRUE(std::is_sorted(artists.begin(), artists.end()));
    EXPECT_EQ(4, Playlists().GetSortColumn(-2));
    ASSERT_EQ(1, list->GetSelectedItemCount());
    EXPECT_EQ(selected, view->GetRows().EntryIdOfRow(list->GetFirstSelected()));

    // Two clicks in a row: the second sorts what the first left.
    SendColumnClick(view, artist);
    SendColumnClick(view, artist);
    // The list was ascending, so the first click asks for descending and the second for ascending
    // again. A lost second click would leave it descending and fail below.
    ASSERT_TRUE(RunUntil([view] { return !view->IsBusy(); }));
    artists = ColumnTexts(list, artist);
    EXPECT_TRUE(std::is_sorted(artists.begin(), artists.end()));
    EXPECT_TRUE(view->IsSortAscending());

    // The playing entry on screen stays in sight and marked when the new
    // order lands.
    Playlists().SetActivePlaylist(-2);
    const long top = list->GetTopItem();
    Playlists().SetCurrentIndex(view->GetRows().EntryOfRow(top + 1));
    const int playing = view->GetRows().EntryIdOfRow(top + 1);
    SendColumnClick(view, view->ColumnOf(5));
    ASSERT_TRUE(RunUntil([view] { return !view->IsBusy(); }));
    EXPECT_EQ(5, Playlists().GetSortColumn(-2));
    // Finds where the playing entry went by its id, as both its row and its index may have
    // changed. If it is not found, row ends equal to the item count, which the assertion after the
    // loop catches.
    long row = 0;
    while (row < list->GetItemCount() && view->GetRows().EntryIdOfRow(row) != playing)
        ++row;
    ASSERT_LT(row, list->GetItemCount());
    EXPECT_GE(row, list->GetTopItem());
    // The bound includes one row beyond a full page, which leaves room for a row only partly
    // visible at the bottom.
    EXPECT_LE(row, list->GetTopItem() + list->GetCountPerPage());
    EXPECT_EQ(Playlists().GetCurrentIndex(), view->GetRows().EntryOfRow(row));
    EXPECT_EQ(3, CellImage(list, row, view->ColumnOf(-2)));
    // Takes away the current entry, so the selection checks further down concern the selected
    // entry alone.
    Playlists().SetCurrentIndex(-1);

    const long all = list->GetItemCount();
    view->SetFilter("Song 1", true);
    view->SetFilter("Song 2", true);
    // Typed on before the first two filters have landed. Only this text may decide the rows, so
    // each name must begin with it.
    view->SetFilter("Song 3", true);
    ASSERT_TRUE(RunUntil([view] { return !view->IsBusy(); }));
    const int name = view->ColumnOf(19);
    std::vector<std::wstring> names = ColumnTexts(list, name);
    EXPECT_EQ(10u, names.size());
    for (const std::wstring& shown : names)
        EXPECT_EQ(0u, shown.find(L"Song 3")) << Helpers::ToUtf8(shown);
    view->SetFilter("", true);
    ASSERT_TRUE(RunUntil([view] { return !view->IsBusy(); }));
    EXPECT_EQ(all, list->GetItemCount());

    // The entries change while the worker sorts: the order is found again
    // from the new entries and lands with the selection.
    list->SetItemState(-1, 0, wxLIST_STATE_SELECTED);
    list->SelectItem(2);
    const int kept = view->GetRows().EntryIdOfRow(2);
    // Starts the sort without waiting for it; the song is added and the playlist reloaded while
    // the view may still be busy. The new song must then appear in its sorted place, giving all +
    // 1 rows.
    SendColumnClick(view, name);
    World().AddSong(L"/music/generated/added.mp3", {{API::NAME, L"Song 0 added"}});
    Playlists().ReloadPlaylist(-2);
    ASSERT_TRUE(RunUntil([view] { return !view->IsBusy(); }));
    EXPECT_EQ(all + 1, list->GetItemCount());
    EXPECT_EQ(19, Playlists().GetSortColumn(-2));
    names = ColumnTexts(list, name);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end(),
                               [](const std::wstring& a, const std::wstring& b) { return Lower(a) < Lower(b); }));
    ASSERT_EQ(1, list->GetSelectedItemCount());
    EXPECT_EQ(kept, view->GetRows().EntryIdOfRow(list->GetFirstSelected()));
}

TEST_F(LibraryViews, DoubleClickPlaysTheEntryThroughTheEngine)
{
    SongView* view = Panel()->GetShownSongView();
    ListViewControl* list = view->GetList();
    // Goes from song to entry and from entry to row, since the list is sorted and an activation
    // event carries a row.
    const long row = view->GetRows().RowOfEntry(EntryOfSong(-2, World().IntroByBand()));
    ASSERT_GE(row, 0);
    SendListEvent(view, wxEVT_LIST_ITEM_ACTIVATED, row);
    Services::Engine* engine = CoreImp::Get().GetEngine();
    // Playback begins some time after the double click, so the engine is polled while events run.
    ASSERT_TRUE(RunUntil([&] { return engine->IsPlaying(); }));
    EXPECT_EQ(-2, Playlists().GetActivePlaylistId());
    EXPECT_EQ(3, CellImage(list, row, view->ColumnOf(-2)));
    // Picks a row that is certainly not the playing one, to show that the mark is not painted on
    // every row.
    EXPECT_EQ(-1, CellImage(list, row == 0 ? 1 : 0, view->ColumnOf(-2)));

    // "Play Song" from the context menu plays without an Echoverse.
    list->SetItemState(-1, 0, wxLIST_STATE_SELECTED);
    const long alone = view->GetRows().RowOfEntry(EntryOfSong(-2, World().IntroAlone()));
    list->SelectItem(alone);
    Gestures gestures;
    // Sets the item to be chosen before the right click, because the menu is shown and answered
    // within that event.
    gestures.choose = 12;
    SendListEvent(view, wxEVT_LIST_ITEM_RIGHT_CLICK, alone);
    ASSERT_EQ(1u, gestures.menus.size());
    EXPECT_EQ(static_cast<wxMenu*>(view->GetContextMenu()), gestures.menus[0]);
    EXPECT_EQ(wxNOT_FOUND, gestures.menus[0]->FindItem("Upload to My Shared Folder"));
    EXPECT_EQ(3, CellImage(list, alone, view->ColumnOf(-2)));
    // The mark has to leave the first entry as well as appear on the second.
    EXPECT_EQ(-1, CellImage(list, row, view->ColumnOf(-2)));
}

TEST_F(LibraryViews, CheckBoxListsCheckEveryRowFromTheirHeader)
{
    auto* view = new SongView(World().Frame(), -3);
    // Asked for before Initialize, so that the check box column is there, in front, when the
    // columns are first looked at.
    view->ShowCheckBoxes(true);
    view->Initialize();
    const std::vector<GeneratedSong>& songs = World().Songs();
    Playlists().AddSongs(-3, {{songs[20].id, 0}, {songs[21].id, 0}});
    view->RefreshList();
    ListViewControl* list = view->GetList();
    EXPECT_EQ(SongView::CheckBoxColumnId, view->GetColumnSet()[0].id);
    EXPECT_EQ(list->GetUncheckedImage(), HeaderImage(list, 0));
    // Column 0 is the check box column, so its header does not sort: one click checks every row
    // and the next unchecks them all.
    SendColumnClick(view, 0);
    EXPECT_TRUE(view->IsAllChecked());
    EXPECT_TRUE(list->IsItemChecked(0));
    EXPECT_TRUE(list->IsItemChecked(1));
    EXPECT_EQ(list->GetCheckedImage(), HeaderImage(list, 0));
    SendColumnClick(view, 0);
    EXPECT_FALSE(list->IsItemChecked(1));
    view->Close();
    // A window is removed with Destroy, not delete, and its child list goes with it, so neither
    // pointer may be used from here on.
    view->Destroy();
    // The playlists belong to services shared by the whole binary, so the two songs added to -3
    // are taken out again.
    Playlists().RemoveAllEntries(-3);
}

}  // namespace
}  // namespace Sonvia::Testing
