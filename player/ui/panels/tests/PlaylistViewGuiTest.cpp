// The playlist list inside the library panel and in chooser mode: its rows,
// selection and tools, drops, and its commands with their dialogs answered
// through the modal hooks.
#include "FileSystemPath.h"
#include "LibraryViewsFixture.h"

#include "ContextMenu.h"
#include "CustomToolBar.h"
#include "PlaylistDropTarget.h"
#include "PlaylistEntryDataObject.h"
#include "SharePlaylistDialog.h"
#include "wxDataObjectCompositeEx.h"

#include "ICookieSource.h"
#include "ImportManager.h"
#include "Library.h"
#include "LibrarySession.h"
#include "LoginCookies.h"
#include "events/StatusEventArgs.h"
#include "services/ActionManager.h"
#include "services/ConfigurationManagerImpl.h"
#include "services/PathManager.h"
#include "services/StatusManager.h"
#include "services/TaskManager.h"
#include "support/FakeOnlineService.h"

#include <wx/filedlg.h>

#include <filesystem>
#include <fstream>

namespace Sonvia::Testing {
namespace {

using UI::PlaylistDropTarget;

// Ids come back in the manager's own order, the negative ids of the special playlists included.
// The vector is a copy, so callers may remove playlists while they walk it, and two calls can be
// compared to show that nothing changed.
std::vector<int> PlaylistIds()
{
    std::vector<std::pair<std::wstring, int>> pairs;
    ViewsWorld::Get().Playlists().GetPlaylists(pairs);
    std::vector<int> ids;
    for (const auto& pair : pairs)
        ids.push_back(pair.second);
    return ids;
}

bool HasPlaylist(int id)
{
    const std::vector<int> ids = PlaylistIds();
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Gives the row's image index, where -1 stands for a row without an image.
int RowImage(ListViewControl* list, long row)
{
    wxListItem item;
    item.SetId(row);
    // GetItem fills in only the fields the mask asks for. Without this line the image index would
    // not be fetched from the control.
    item.SetMask(wxLIST_MASK_IMAGE);
    list->GetItem(item);
    return item.GetImage();
}

// Makes the program see a logged-in user for as long as the object lives. LoginCookies is handed a
// bare pointer to it, so the destructor has to take that pointer back. It sets null rather than an
// earlier source, so two of these must not overlap.
class LoggedIn : public Net::ICookieSource {
public:
    LoggedIn() { Net::LoginCookies::SetSource(this); }
    ~LoggedIn() override { Net::LoginCookies::SetSource(nullptr); }
    // The first argument is ignored: the user name cookie answers "listener" wherever it is asked
    // for, and other cookies are empty.
    std::wstring GetCookieValue(const std::wstring&, const std::wstring& name) override
    {
        return name == Net::LoginCookies::UserNameCookie() ? L"listener" : L"";
    }
};

// Each test starts with the special playlists alone and makes what it needs. The helpers speak in
// playlist ids and look up the row each time, because rows shift when playlists or key headers
// come and go.
class PlaylistList : public LibraryViews {
protected:
    // Only the special playlists, so that the rows fit the list.
    void SetUp() override
    {
        // The base has to be set up first, since the loop below already uses its playlist manager.
        LibraryViews::SetUp();
        for (int id : PlaylistIds()) {
            // Special playlists have negative ids (-2, -3 and -4 in these tests), so the test for
            // positive ids spares them.
            if (id > 0)
                Playlists().RemovePlaylist(id);
        }
        ProcessEvents();
    }
    PlaylistView* View() { return Panel()->GetPlaylists(); }
    ListViewControl* List() { return View()->GetList(); }
    // A failed ASSERT here leaves only this helper, not the calling test. The test then goes on
    // with the old selection, so later failures may merely follow from this one.
    void Select(int playlistId)
    {
        const long row = RowOf(playlistId);
        ASSERT_GE(row, 0) << playlistId;
        List()->SelectItem(row);
    }
    // Acts out a drop without a mouse: the bytes are put into the target's composite data object,
    // as a drag source would supply them, and then delivered at the given point. The result tells
    // whether the row took them, with wxDragNone for a refusal.
    wxDragResult Drop(const wxPoint& at, const std::vector<PlaylistEntryRecord>& records)
    {
        auto* target = dynamic_cast<PlaylistDropTarget*>(List()->GetDropTarget());
        const std::vector<unsigned char> bytes = UI::WritePlaylistEntryRecords(records);
        EXPECT_TRUE(target->GetComposite()->SetData(PlaylistEntryDataObject::Format(), bytes.size(), bytes.data()));
        return target->DeliverData(at.x, at.y, wxDragCopy);
    }
    wxDragResult DropFile(const wxPoint& at, const std::wstring& path)
    {
        auto* target = dynamic_cast<PlaylistDropTarget*>(List()->GetDropTarget());
        const std::string uris = "file://" + Helpers::ToUtf8(path) + "\r\n";
        EXPECT_TRUE(target->GetComposite()->SetData(wxDataFormat(wxDF_FILENAME), uris.size(), uris.data()));
        return target->DeliverData(at.x, at.y, wxDragCopy);
    }
    size_t Entries(int playlistId) { return Playlists().GetPlaylist(playlistId)->GetEntries().size(); }
    // The latest message box, or an empty record when none was shown. A missing box then fails the
    // comparison of caption or text instead of calling back() on an empty list.
    const ModalAnswers::Shown& LastBox()
    {
        // Static because a reference to it is returned and has to outlive the call.
        static const ModalAnswers::Shown none;
        const auto& shown = ModalAnswers::Get().GetShown();
        return shown.empty() ? none : shown.back();
    }
};

TEST_F(PlaylistList, KeyedPlaylistsStandUnderABoldHeaderAndThePlayingImageFollowsTheActivePlaylist)
{
    const int p1 = World().MakePlaylist(L"P1", {});
    const int p2 = World().MakePlaylist(L"P2", {});
    const int p3 = World().MakePlaylist(L"P3", {});
    const int p4 = World().MakePlaylist(L"P4", {});
    // Two playlists share one key, with P3 between them. One header is expected, above P2, the
    // first of them; P4 keeps its place after P3 and is only indented.
    Playlists().MapPlaylistKey(L"K", p2);
    Playlists().MapPlaylistKey(L"K", p4);
    ListViewControl* list = List();
    EXPECT_EQ(-2, View()->RowPlaylistId(0));
    EXPECT_EQ(-3, View()->RowPlaylistId(1));
    EXPECT_EQ(-4, View()->RowPlaylistId(2));
    const long first = RowOf(p1);
    // Rows 0 to 2 belong to the special playlists, so the first user playlist cannot stand above
    // row 3.
    ASSERT_GE(first, 3);
    // The rows from P1 downwards. A header answers with playlist id 0, and the four spaces are
    // part of the text of a playlist under a key.
    const std::vector<std::pair<int, wxString>> expected = {
        {p1, "P1"}, {0, "K"}, {p2, "    P2"}, {p3, "P3"}, {p4, "    P4"}};
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(expected[i].first, View()->RowPlaylistId(first + static_cast<long>(i))) << i;
        EXPECT_EQ(expected[i].second, list->GetItemText(first + static_cast<long>(i))) << i;
    }
    EXPECT_EQ(wxFONTWEIGHT_BOLD, list->GetItemFont(first + 1).GetWeight());
    const wxFont plain = list->GetItemFont(first + 2);
    // An invalid font means that the row has none of its own, which counts as plain too.
    EXPECT_TRUE(!plain.IsOk() || plain.GetWeight() != wxFONTWEIGHT_BOLD);

    // The library row carries the playing image until another playlist is made active. The image
    // then has to leave row 0 as well as appear on P3.
    EXPECT_EQ(2, RowImage(list, 0));
    EXPECT_EQ(-1, RowImage(list, RowOf(p3)));
    Playlists().SetActivePlaylist(p3);
    EXPECT_EQ(-1, RowImage(list, 0));
    EXPECT_EQ(2, RowImage(list, RowOf(p3)));

    // The header row keeps its selection, has no delete or share, no menu,
    // and leaves the focus where it was.
    Select(p1);
    // Focus is put on a real playlist first, so that the checks after the header is selected can
    // tell "unchanged" from "never set".
    EXPECT_EQ(p1, Playlists().GetFocusedPlaylistId());
    EXPECT_TRUE(View()->GetListToolBar()->GetTool(PlaylistView::DeleteTool)->IsEnabled());
    list->SelectItem(first + 1);
    EXPECT_EQ(first + 1, list->GetFirstSelected());
    EXPECT_EQ(p1, Playlists().GetFocusedPlaylistId());
    EXPECT_FALSE(View()->GetListToolBar()->GetTool(PlaylistView::DeleteTool)->IsEnabled());
    EXPECT_FALSE(View()->GetListToolBar()->GetTool(PlaylistView::ShareTool)->IsEnabled());
    Gestures gestures;
    SendListEvent(View(), wxEVT_LIST_ITEM_RIGHT_CLICK, first + 1);
    EXPECT_TRUE(gestures.menus.empty());

    // Renaming: special playlists refuse the edit, a header does not.
    wxListEvent begin(wxEVT_LIST_BEGIN_LABEL_EDIT, 0);
    // The event is built by hand, so the row is written straight into its field. Row 1 is the
    // special playlist -3. A list event starts out allowed, and only a veto from the view makes
    // IsAllowed false.
    begin.m_itemIndex = 1;
    View()->GetEventHandler()->ProcessEvent(begin);
    EXPECT_FALSE(begin.IsAllowed());
    wxListEvent header(wxEVT_LIST_BEGIN_LABEL_EDIT, 0);
    header.m_itemIndex = first + 1;
    View()->GetEventHandler()->ProcessEvent(header);
    EXPECT_TRUE(header.IsAllowed());
    wxListEvent end(wxEVT_LIST_END_LABEL_EDIT, 0);
    // No edit control is open here: the event alone carries the new text. The view has to pass the
    // name to the manager and end with the renamed row showing it and selected.
    end.m_itemIndex = RowOf(p3);
    end.m_item.SetText("Third");
    View()->GetEventHandler()->ProcessEvent(end);
    EXPECT_EQ(L"Third", Playlists().GetPlaylistName(p3));
    EXPECT_EQ("Third", list->GetItemText(RowOf(p3)));
    EXPECT_EQ(RowOf(p3), list->GetFirstSelected());
}

TEST_F(PlaylistList, TheLibraryRowAnswersAsThirtyTwoBitsAndCannotBeDeleted)
{
    Select(-2);
    std::vector<std::wstring> selection;
    View()->GetSelection(selection);
    // The id -2 is written as an unsigned 32-bit number: 4294967296 - 2 = 4294967294.
    EXPECT_EQ(std::vector<std::wstring>{L"4294967294"}, selection);
    // Each of the three delete keys is sent while the library row is selected. The command that
    // also deletes songs follows, and one check afterwards covers all four attempts.
    for (int key : {WXK_DELETE, WXK_NUMPAD_DELETE, WXK_BACK})
        SendListEvent(View(), wxEVT_LIST_KEY_DOWN, -1, -1, key);
    View()->ExecuteCommand(PlaylistView::DeletePlaylistAndSongs);
    EXPECT_TRUE(ModalAnswers::Get().GetShown().empty()) << "nothing asked";
    EXPECT_TRUE(HasPlaylist(-2));
    // The row surviving is not enough: its songs must still be there too.
    EXPECT_GT(Entries(-2), 40u);

    // Ids without a command do nothing.
    const std::vector<int> before = PlaylistIds();
    for (int id : {1, 3, 4, 5, 17, -1})
        View()->Execute(id);
    // Comparing the whole list catches a playlist that was added, removed or moved.
    EXPECT_EQ(before, PlaylistIds());
    EXPECT_TRUE(ModalAnswers::Get().GetShown().empty());
    EXPECT_TRUE(DialogScript::Get().GetSeen().empty());
}

TEST_F(PlaylistList, AChooserListsOnlyChoosablePlaylistsWithTwoToolsAndNoImages)
{
    const int mine = World().MakePlaylist(L"Chooseable", {});
    // The second argument makes it a chooser. It is a child window of the test frame, so it has to
    // be destroyed at the end or it would stay there for as long as the frame does.
    auto* chooser = new PlaylistView(World().Frame(), true);
    chooser->Initialize();
    EXPECT_EQ(125, chooser->GetSize().GetWidth());
    ListViewControl* list = chooser->GetList();
    EXPECT_EQ(-2, chooser->RowPlaylistId(0));
    // The special playlists -3 and -4 cannot be chosen, and FindRow gives -1 for a playlist that
    // has no row.
    EXPECT_EQ(-1, chooser->FindRow(-3));
    EXPECT_EQ(-1, chooser->FindRow(-4));
    ASSERT_GE(chooser->FindRow(mine), 0);
    for (long row = 0; row < list->GetItemCount(); ++row)
        EXPECT_EQ(-1, RowImage(list, row));
    EXPECT_NE(nullptr, chooser->GetListToolBar()->GetTool(PlaylistView::NewTool));
    EXPECT_NE(nullptr, chooser->GetListToolBar()->GetTool(PlaylistView::DeleteTool));
    EXPECT_EQ(nullptr, chooser->GetListToolBar()->GetTool(PlaylistView::ShareTool));
    EXPECT_EQ(nullptr, chooser->GetListToolBar()->GetTool(PlaylistView::ImportMusicTool));

    list->SelectItem(chooser->FindRow(mine));
    EXPECT_EQ(-2, Playlists().GetFocusedPlaylistId()) << "the chooser moves no focus";
    // Clicks the column header at x = 0, 4, 8 up to 196, so that no spot along it can hide the
    // playlists from a chooser.
    for (int x = 0; x < 200; x += 4)
        SendColumnClick(chooser, 0, x);
    EXPECT_TRUE(Playlists().ArePlaylistsVisible());

    // Every size gives the one column the whole width.
    chooser->SetSize(wxSize(300, 200));
    // Sends a size event even if the toolkit has not delivered one for the new size yet. The width
    // is compared after pending events have run.
    chooser->SendSizeEvent();
    ProcessEvents();
    EXPECT_EQ(chooser->GetClientSize().GetWidth(), list->GetColumnWidth(0));

    chooser->Close();
    chooser->Destroy();
}

TEST_F(PlaylistList, DropsGoOnlyToPlaylistsThatTakeThem)
{
    const std::vector<GeneratedSong>& songs = World().Songs();
    const int target = World().MakePlaylist(L"Target", {songs[0].id});
    ListViewControl* list = List();
    // Worked out once and used again below while no row is added above the target. After another
    // playlist is made, the later drop asks for the point anew.
    const wxPoint onTarget = RowPoint(list, RowOf(target));
    auto* drops = dynamic_cast<PlaylistDropTarget*>(list->GetDropTarget());
    ASSERT_NE(nullptr, drops);

    // Highlighting follows the pointer over rows that take drops only.
    EXPECT_EQ(wxDragCopy, drops->OnDragOver(onTarget.x, onTarget.y, wxDragCopy));
    EXPECT_EQ(RowOf(target), View()->GetDropRow());
    EXPECT_EQ(wxTheColourDatabase->Find("LIGHT BLUE"), list->GetItemBackgroundColour(RowOf(target)));
    const wxPoint onWeb = RowPoint(list, RowOf(-3));
    // Moving onto a row that refuses drops must also clear the earlier highlight: the drop row
    // goes back to -1 and the target's background to white.
    EXPECT_EQ(wxDragNone, drops->OnDragOver(onWeb.x, onWeb.y, wxDragCopy));
    EXPECT_EQ(-1, View()->GetDropRow());
    EXPECT_EQ(*wxWHITE, list->GetItemBackgroundColour(RowOf(target)));
    drops->OnLeave();

    // The target started with one song, so two records make three entries.
    EXPECT_EQ(wxDragCopy, Drop(onTarget, {{songs[1].id, 0}, {songs[2].id, 0}}));
    EXPECT_EQ(3u, Entries(target));
    for (int special : {-3, -4})
        EXPECT_EQ(wxDragNone, Drop(RowPoint(list, RowOf(special)), {{songs[3].id, 0}})) << special;
    EXPECT_EQ(wxDragNone, DropFile(RowPoint(list, RowOf(-4)), L"/nowhere.wav"));

    // A playlist dragged onto its own row adds nothing; after that drag its
    // row takes drops again.
    Gestures gestures;
    // The hook runs inside the begin-drag event, in place of the real drag loop. The view is
    // therefore still in its own drag when the same bytes come back to the row they left.
    gestures.onDrag = [&](wxWindow*, wxDataObject&) {
        const std::vector<unsigned char>& bytes = gestures.dragged.back();
        return Drop(onTarget, ReadPlaylistEntryRecords(bytes.data(), bytes.size()));
    };
    SendListEvent(View(), wxEVT_LIST_BEGIN_DRAG, RowOf(target));
    ASSERT_EQ(1u, gestures.dragged.size());
    // Dragging a playlist carries one record for each of its entries, three at this point.
    EXPECT_EQ(3u, ReadPlaylistEntryRecords(gestures.dragged[0].data(), gestures.dragged[0].size()).size());
    EXPECT_EQ(3u, Entries(target));
    // The same row takes a song from elsewhere once the drag is over, 3 + 1 = 4. This fails if the
    // view goes on treating the row as the source of a drag.
    EXPECT_EQ(wxDragCopy, Drop(onTarget, {{songs[4].id, 0}}));
    EXPECT_EQ(4u, Entries(target));

    // An empty playlist starts no drag.
    const int empty = World().MakePlaylist(L"Nothing", {});
    SendListEvent(View(), wxEVT_LIST_BEGIN_DRAG, RowOf(empty));
    // Still the one drag from before, so the empty playlist started none.
    EXPECT_EQ(1u, gestures.dragged.size());

    // Files onto a playlist come in with their tags; below the rows they go
    // to the library alone.
    const std::wstring file = World().WriteWav("onto-playlist.wav", 1.0);
    // There is no waiting here: the entry has to be in the playlist when the drop returns, 4 + 1 =
    // 5.
    EXPECT_EQ(wxDragCopy, DropFile(RowPoint(list, RowOf(target)), file));
    EXPECT_EQ(5u, Entries(target));
    // Counted after the first file was dropped, so that only the second one can make the
    // difference.
    const size_t library = Entries(-2);
    const std::wstring loose = World().WriteWav("below-rows.wav", 1.0);
    // Two pixels above the lower edge of the list. This is below the last row only while the rows
    // fit, which is why SetUp removes the user playlists.
    EXPECT_EQ(wxDragCopy, DropFile(wxPoint(5, list->GetClientSize().GetHeight() - 2), loose));
    EXPECT_EQ(library + 1, Entries(-2));
    EXPECT_EQ(5u, Entries(target));
}

TEST_F(PlaylistList, DeletingAsksFirstAndMovesTheSelectionUpWhateverTheAnswer)
{
    const int keep = World().MakePlaylist(L"Keeper", {});
    const int doomed = World().MakePlaylist(L"Doomed", {});
    Select(doomed);
    EXPECT_EQ(doomed, Playlists().GetFocusedPlaylistId());
    // No answer is queued, so the question is answered No. The playlist stays, yet the selection
    // and the focus still move up to the row above.
    View()->ExecuteCommand(PlaylistView::DeletePlaylistCommand);
    EXPECT_EQ("Delete Playlist", LastBox().caption);
    EXPECT_EQ("Do you want to delete the playlist 'Doomed'?", LastBox().text);
    EXPECT_TRUE(HasPlaylist(doomed)) << "answered No";
    EXPECT_EQ(keep, Playlists().GetFocusedPlaylistId()) << "the row above is selected";

    // Selected again because the refused question moved the selection away.
    Select(doomed);
    // The answer must be queued before the command runs, since the box is modal and takes it while
    // it is being shown.
    ModalAnswers::Get().Queue(wxID_YES);
    // This time the command arrives as the tool's menu event, so the way from the toolbar to the
    // same question is covered too.
    wxCommandEvent tool(wxEVT_MENU, PlaylistView::DeleteTool);
    View()->GetEventHandler()->ProcessEvent(tool);
    EXPECT_FALSE(HasPlaylist(doomed));
    EXPECT_EQ(-1, RowOf(doomed));
    // The song view that belonged to the playlist must be gone from the panel as well.
    EXPECT_EQ(nullptr, Panel()->FindSongView(doomed));

    // With its songs: they leave the library too, and the library is selected.
    const int song = World().AddSong(L"/music/generated/doomed.mp3", {{API::NAME, L"Doomed song"}});
    // The library is reloaded before the playlist is made, so that the library's own list knows
    // the new song and its absence at the end means something.
    World().ReloadLibrary();
    const int withSongs = World().MakePlaylist(L"With songs", {song});
    Select(withSongs);
    ModalAnswers::Get().Queue(wxID_YES);
    View()->ExecuteCommand(PlaylistView::DeletePlaylistAndSongs);
    EXPECT_EQ("Delete Playlist and Songs", LastBox().caption);
    EXPECT_EQ("Do you want to delete the playlist 'With songs' and remove the songs from your Library?",
              LastBox().text);
    EXPECT_FALSE(HasPlaylist(withSongs));
    EXPECT_EQ(-1, EntryOfSong(-2, song));
    // Row 0 is the library. Here the selection goes there, not to the row above as it does after a
    // plain delete.
    EXPECT_EQ(0, List()->GetFirstSelected());
}

// The questions shown for real and left without an answer, or answered by
// Return (their default is No): nothing goes.
TEST_F(PlaylistList, EscapeReturnOrTheCloseBoxOnADeleteQuestionDeletesNothing)
{
    const int song = World().AddSong(L"/music/generated/kept.mp3", {{API::NAME, L"Kept song"}});
    World().ReloadLibrary();
    const int kept = World().MakePlaylist(L"Kept", {song});
    // Two commands and three ways to leave the box make six rounds on the same playlist. Nothing
    // is made anew between them, so a deletion in one round would show in the following ones too.
    for (int command : {PlaylistView::DeletePlaylistCommand, PlaylistView::DeletePlaylistAndSongs}) {
        for (Leave way : {Leave::Escape, Leave::Return, Leave::CloseBox}) {
            SCOPED_TRACE(std::to_string(command) + ", " + NameOf(way));
            // Needed in every round, because the question moves the selection up even when nothing
            // is deleted.
            Select(kept);
            EXPECT_TRUE(RunAndLeaveBox([this, command] { View()->ExecuteCommand(command); }, way));
            EXPECT_TRUE(HasPlaylist(kept));
            EXPECT_EQ(1u, Entries(kept));
            EXPECT_NE(-1, EntryOfSong(-2, song));
        }
    }
    // Takes the song out of the library as well. SetUp removes leftover playlists, but it would
    // not remove the song.
    Playlists().DeletePlaylistAndSongs(kept);
    ProcessEvents();
}

TEST_F(PlaylistList, NewPlaylistsStartTheirLabelEditAndTheFileMenuShowsTheLibraryFirst)
{
    Services::TaskManager* tasks = CoreImp::Get().GetTaskManager();
    // The library task is hidden first; otherwise it could not be told whether a command had
    // brought it up.
    tasks->SetTaskVisibleById(LibraryTask::TaskId, false, 0);
    wxCommandEvent tool(wxEVT_MENU, PlaylistView::NewTool);
    View()->GetEventHandler()->ProcessEvent(tool);
    EXPECT_EQ(0, tasks->IsTaskVisible(LibraryTask::TaskId)) << "the tool leaves the tasks alone";
    ASSERT_NE(nullptr, List()->GetEditControl());
    // A new playlist is added as the last row.
    const long made = List()->GetItemCount() - 1;
    const int id = View()->RowPlaylistId(made);
    EXPECT_EQ("New Playlist", List()->GetItemText(made));
    // True cancels the edit. The playlist was made before the edit began, so it stays under its
    // default name.
    List()->EndEditLabel(true);
    ProcessEvents();
    EXPECT_EQ(L"New Playlist", Playlists().GetPlaylistName(id)) << "a cancelled edit keeps the name";

    // From the File menu (the group's action) the library shows first.
    View()->Execute(PlaylistView::NewPlaylistShowingLibrary);
    EXPECT_EQ(1, tasks->IsTaskVisible(LibraryTask::TaskId));
    ASSERT_NE(nullptr, List()->GetEditControl());
    // The second playlist's edit is closed too, so that no edit control is left open while the
    // group is examined.
    List()->EndEditLabel(true);
    ProcessEvents();

    // The File menu's group.
    char name[API::ActionTextSize];
    View()->GetName(name);
    EXPECT_STREQ("File", name);
    ASSERT_EQ(5, View()->GetCount());
    char text[API::ActionTextSize];
    EXPECT_STREQ("Import File", View()->GetAction(2)->GetText(text));
    // Here -2 is the id of an action and has nothing to do with the library playlist of the same
    // number.
    EXPECT_EQ(-2, View()->GetAction(1)->GetId());
    // FindAction turns an action id into its position: id 8 is the last of the five, at index 4,
    // and an unknown id gives -1.
    EXPECT_EQ(4, View()->FindAction(8));
    EXPECT_EQ(-1, View()->FindAction(9));
    // The cast gives both sides the same pointer type. The action manager must hold this very view
    // as its "File" group.
    EXPECT_EQ(static_cast<API::IActionGroup*>(View()),
              CoreImp::Get().GetActionManager()->FindActionGroup(L"File"));
}

TEST_F(PlaylistList, ImportsGoToTheLibraryFromTheFileMenuAndToTheFocusedPlaylistFromARowMenu)
{
    Services::ImportManager* imports = CoreImp::Get().GetImportManager();
    // Subscribed before any import starts, so that none can finish unseen. The count runs on
    // through the whole test: 1 after the first import, 2 after the second.
    EventCounter done(imports->ImportDone);
    const std::wstring first = World().WriteWav("menu-import.wav", 1.0);
    DialogScript::Get().QueuePaths({first});
    View()->Execute(PlaylistView::ImportFiles);
    ASSERT_EQ(1u, DialogScript::Get().GetSeen().size());
    const DialogScript::Seen files = DialogScript::Get().GetSeen()[0];
    EXPECT_EQ("file", files.kind);
    EXPECT_EQ("Choose music files", files.message);
    // The mask keeps four flags and drops the rest. wxFD_SAVE is in the mask but not in the
    // expected value, so the check also proves that it is not set.
    EXPECT_EQ(wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_MULTIPLE,
              files.style & (wxFD_OPEN | wxFD_SAVE | wxFD_FILE_MUST_EXIST | wxFD_MULTIPLE));
    EXPECT_EQ(wxString(CoreImp::Get().GetPathManager()->GetMusicFolder()), files.folder);
    EXPECT_TRUE(files.wildcard.StartsWith("All Supported Files (*.mp1;")) << files.wildcard;
    // The part after the bar holds the patterns, with each extension in lower and upper case, so
    // that files such as "A.MP3" are offered where matching minds the case.
    EXPECT_TRUE(files.wildcard.Contains(")|*.mp1;*.MP1;*.mp2;")) << files.wildcard;
    EXPECT_TRUE(files.wildcard.Contains("*.wav;*.WAV")) << files.wildcard;
    // The import does not end within the command. Events have to be run until its done event
    // arrives.
    ASSERT_TRUE(RunUntil([&] { return done.count == 1; }, 30000));
    int song = 0;
    {
        // The session is needed only for the lookup, and the block ends it before the test goes on
        // to the library's list.
        Services::LibrarySession session(World().TheLibrary());
        song = World().TheLibrary().FindSongId(first, false);
    }
    EXPECT_GE(EntryOfSong(-2, song), 0);

    // From a playlist's menu: into the focused playlist.
    const int into = World().MakePlaylist(L"Imported into", {});
    // Selecting the row makes this the focused playlist, which is where an import chosen from the
    // row menu goes.
    Select(into);
    const std::wstring second = World().WriteWav("row-import.wav", 1.0);
    DialogScript::Get().QueuePaths({second});
    Gestures gestures;
    // The menu is not shown for real: the hook records it and picks this command from it.
    gestures.choose = PlaylistView::ImportFiles;
    SendListEvent(View(), wxEVT_LIST_ITEM_RIGHT_CLICK, RowOf(into));
    ASSERT_EQ(1u, gestures.menus.size());
    EXPECT_EQ(static_cast<wxMenu*>(View()->GetPlaylistMenu()), gestures.menus[0]);
    ASSERT_TRUE(RunUntil([&] { return done.count == 2; }, 30000));
    EXPECT_EQ(1u, Entries(into));

    // The web playlist's menu has imports, but not delete.
    gestures.choose = 0;
    SendListEvent(View(), wxEVT_LIST_ITEM_RIGHT_CLICK, RowOf(-3));
    ASSERT_EQ(2u, gestures.menus.size());
    EXPECT_EQ(static_cast<wxMenu*>(View()->GetSpecialMenu()), gestures.menus[1]);
    EXPECT_EQ(wxNOT_FOUND, gestures.menus[1]->FindItem("Delete Playlist"));
    // A user playlist's menu follows the playlist's flags.
    SendListEvent(View(), wxEVT_LIST_ITEM_RIGHT_CLICK, RowOf(into));
    EXPECT_TRUE(View()->GetPlaylistMenu()->IsEnabled(PlaylistView::DeletePlaylistAndSongs));

    // Folders and playlist files are looked for from "/".
    DialogScript::Get().Clear();
    // No path is queued, so this dialog counts as cancelled.
    View()->Execute(PlaylistView::ImportFolder);
    const std::filesystem::path list = World().Home() / "files" / "list.m3u";
    // The stream is a temporary and closes at the end of the statement, so the whole list is on
    // disk before the import reads it.
    std::ofstream(list) << Helpers::ToUtf8(second) << "\n" << Helpers::ToUtf8(first) << "\n";
    DialogScript::Get().QueuePaths({sonvia::FromPath(list)});
    const size_t playlists = PlaylistIds().size();
    View()->Execute(PlaylistView::ImportPlaylist);
    ASSERT_EQ(2u, DialogScript::Get().GetSeen().size());
    EXPECT_EQ("Choose a music folder", DialogScript::Get().GetSeen()[0].message);
    EXPECT_EQ("/", DialogScript::Get().GetSeen()[0].folder);
    EXPECT_EQ("Choose a playlist", DialogScript::Get().GetSeen()[1].message);
    EXPECT_EQ("/", DialogScript::Get().GetSeen()[1].folder);
    EXPECT_EQ("All Files (*.*)|*.*|M3U Playlists (*.m3u;*.m3u8)|*.m3u;*.M3U;*.m3u8;*.M3U8|"
              "PLS Playlists(*.pls)|*.pls;*.PLS|XSPF Playlists (*.xspf)|*.xspf;*.XSPF",
              DialogScript::Get().GetSeen()[1].wildcard);
    // The list comes in from the import thread, which ends on the GUI thread.
    EXPECT_TRUE(RunUntil(
        [&] { return PlaylistIds().size() == playlists + 1 && !Playlists().IsImportingPlaylistFiles(); }, 30000));
    // Two is the count from the imports above. The playlist file did not raise the done event
    // either.
    EXPECT_EQ(2, done.count) << "a cancelled folder dialog imports nothing";
}

TEST_F(PlaylistList, APlaylistFileChosenInImportFileBecomesAPlaylistBesideTheSongsChosenWithIt)
{
    Services::ImportManager* imports = CoreImp::Get().GetImportManager();
    EventCounter done(imports->ImportDone);
    const std::wstring song = World().WriteWav("beside-list.wav", 1.0);
    const std::wstring listed = World().WriteWav("in-list.wav", 1.0);
    // The extension is in capitals on purpose: the file must still be taken for a playlist. Its
    // name without the extension becomes the playlist's name.
    const std::filesystem::path list = World().Home() / "files" / "Chosen List.M3U";
    std::ofstream(list) << Helpers::ToUtf8(listed) << "\n";
    const size_t playlists = PlaylistIds().size();
    // One answer holds both files, so the command has to sort them itself: the list becomes a
    // playlist, the song goes to the library.
    DialogScript::Get().QueuePaths({sonvia::FromPath(list), song});
    View()->Execute(PlaylistView::ImportFiles);
    ASSERT_EQ(1u, DialogScript::Get().GetSeen().size());
    // The dialog offers the lists with the music.
    for (const char* type : {"*.m3u;*.M3U;", "*.m3u8;*.M3U8", "*.pls;*.PLS", "*.xspf;*.XSPF"})
        EXPECT_TRUE(DialogScript::Get().GetSeen()[0].wildcard.AfterFirst('|').Contains(type))
            << DialogScript::Get().GetSeen()[0].wildcard;
    ASSERT_TRUE(RunUntil([&] { return done.count == 1; }, 30000));
    // The library holds the new playlist before the import has shown it:
    // the import ends with its steps on the GUI thread.
    ASSERT_TRUE(RunUntil(
        [&] { return PlaylistIds().size() == playlists + 1 && !Playlists().IsImportingPlaylistFiles(); }, 30000));
    int made = 0;
    // Finds the new playlist by name. Zero can mark "not found" because it is the id of header
    // rows and of no playlist.
    for (int id : PlaylistIds())
        made = Playlists().GetPlaylistName(id) == L"Chosen List" ? id : made;
    ASSERT_NE(0, made) << "the list is a playlist of its own";
    ASSERT_EQ(1u, Entries(made));
    EXPECT_EQ(listed, Playlists().GetPlaylist(made)->GetEntries()[0].GetMeta(17));
    int songId = 0;
    int listId = 0;
    {
        Services::LibrarySession session(World().TheLibrary());
        songId = World().TheLibrary().FindSongId(song, false);
        // The list file is looked up as if it were a song, and the -1 expected below means that
        // the library has no such entry.
        listId = World().TheLibrary().FindSongId(sonvia::FromPath(list), false);
    }
    EXPECT_GE(EntryOfSong(-2, songId), 0) << "the song chosen with it goes to the library";
    EXPECT_EQ(-1, listId) << "the list is no song";
}

TEST_F(PlaylistList, AStreamAddressGoesIntoTheSelectedPlaylistOnly)
{
    const int into = World().MakePlaylist(L"Streams", {});
    // The stream goes to the playlist selected here. The second half repeats the command with a
    // header selected instead.
    Select(into);
    DialogScript::Get().QueueText("http://127.0.0.1:9/new-stream");
    View()->Execute(PlaylistView::ImportUrl);
    ASSERT_EQ(1u, DialogScript::Get().GetSeen().size());
    EXPECT_EQ("text", DialogScript::Get().GetSeen()[0].kind);
    EXPECT_EQ("Add a Remote Stream to the Playlist", DialogScript::Get().GetSeen()[0].title);
    ASSERT_EQ(1u, Entries(into));
    EXPECT_EQ(L"http://127.0.0.1:9/new-stream", Playlists().GetPlaylist(into)->GetEntries()[0].GetMeta(17));

    // A key's header names no playlist: nothing is added.
    const int keyed = World().MakePlaylist(L"Keyed", {});
    Playlists().MapPlaylistKey(L"Header", keyed);
    // The playlist is the only one under its key, so its header is the row directly above it.
    List()->SelectItem(RowOf(keyed) - 1);
    ASSERT_EQ(0, View()->RowPlaylistId(List()->GetFirstSelected()));
    DialogScript::Get().QueueText("http://127.0.0.1:9/other");
    View()->Execute(PlaylistView::ImportUrl);
    // Both playlists are checked: the stream must go neither to the one under the header nor to
    // the one that was selected before.
    EXPECT_EQ(0u, Entries(keyed));
    EXPECT_EQ(1u, Entries(into));
}

TEST_F(PlaylistList, APackageThatCannotBeReadIsReportedWhateverTheContainerThrows)
{
    const std::filesystem::path folder = World().Home() / "packages";
    std::filesystem::create_directories(folder);
    const std::filesystem::path plain = folder / "plain.sna";
    const std::filesystem::path damaged = folder / "damaged.sna";
    std::ofstream(plain, std::ios::binary) << "not a package at all";
    // The version word, then cipher text that is not whole blocks.
    std::ofstream(damaged, std::ios::binary) << std::string("\0\0\0\2", 4) << std::string(37, 'x');
    const size_t playlists = PlaylistIds().size();
    // The messages the status bar is told to show.
    class Told : public API::IEventHandler {
    public:
        // Keeps only status events of the kind Message. For arguments of another type the cast
        // gives null, and they are passed over.
        int Invoke(API::IBase*, API::IEventArgs* args) override
        {
            auto* status = dynamic_cast<StatusEventArgs*>(args);
            if (status != nullptr && status->Kind == StatusEventArgs::Message)
                texts.push_back(status->Text);
            return 0;
        }
        std::vector<std::wstring> texts;
        SONVIA_RESERVED_SLOTS
    } told;
    // Ends the subscription however the test is left, including by a failed ASSERT. It is declared
    // after the handler and so destroyed before it, which means the event never holds a pointer to
    // a handler that is gone.
    struct Listening {
        SnEvent& event;
        API::IEventHandler& handler;
        ~Listening() { event.Unsubscribe(&handler); }
    } listening{CoreImp::Get().GetStatusManager()->StatusChanged, told};
    listening.event.Subscribe(&told);
    struct Case {
        std::filesystem::path file;
        std::wstring text;
    };
    for (const Case& c :
         {Case{plain, L"The package \"" + sonvia::FromPath(plain) + L"\" cannot be read: its first bytes are not those of a package."},
          Case{damaged, L"The package \"" + sonvia::FromPath(damaged) + L"\" cannot be read: it is damaged."}}) {
        SCOPED_TRACE(c.file.string());
        // Emptied for each file, so that the wait below cannot be satisfied by the message of the
        // case before.
        told.texts.clear();
        DialogScript::Get().QueuePaths({sonvia::FromPath(c.file)});
        View()->Execute(PlaylistView::ImportPackage);
        // Checked away from the window's thread: told once its check ended.
        ASSERT_TRUE(RunUntil([&] { return !told.texts.empty(); }));
        // Compares the whole list: one message with this text, and no second one from another
        // place that noticed the same failure.
        EXPECT_EQ(std::vector<std::wstring>{c.text}, told.texts);
    }
    // Neither file may leave a playlist behind.
    EXPECT_EQ(playlists, PlaylistIds().size());
}

TEST_F(PlaylistList, SharingChecksTheStreamsThenTheLoginThenUploads)
{
    sonvia::test::FakeOnlineService service;
    Services::ConfigurationManagerImpl* configuration = CoreImp::Get().GetConfiguration();
    // Points the program's service addresses at the local fake, so that the upload at the end
    // arrives there. This has to happen before the first share command.
    for (const auto& [key, value] : service.addressSettings())
        configuration->GetConfiguration().GetSection(L"appSettings")->Set(Helpers::FromUtf8(key),
                                                                          Helpers::FromUtf8(value));

    const std::vector<GeneratedSong>& songs = World().Songs();
    // A playlist of local files stops at the first check, so neither the login nor the share
    // dialog may appear.
    const int local = World().MakePlaylist(L"Local only", {songs[0].id});
    Select(local);
    View()->ExecuteCommand(PlaylistView::SharePlaylist);
    EXPECT_EQ("Share Playlist Error", LastBox().caption);
    EXPECT_EQ("This playlist contains no streams.  Only playlists with internet streams can be shared.",
              LastBox().text);
    EXPECT_TRUE(DialogScript::Get().GetSeen().empty()) << "no login";

    // One local song and one stream: enough to be shared, but with a notice about what is left
    // out.
    const int mixed = World().MakePlaylist(L"Mixed", {songs[0].id, SongNamed(L"Radio")});
    Select(mixed);
    // The error box of the first part is cleared, so that the count of one below means the notice
    // alone.
    ModalAnswers::Get().Clear();
    View()->ExecuteCommand(PlaylistView::SharePlaylist);
    ASSERT_EQ(1u, ModalAnswers::Get().GetShown().size());
    EXPECT_EQ("Share Playlist Info", LastBox().caption);
    EXPECT_EQ("This playlist contains some local and/or protected files.  These files will not be shared.",
              LastBox().text);
    ASSERT_EQ(1u, DialogScript::Get().GetSeen().size());
    EXPECT_EQ("login", DialogScript::Get().GetSeen()[0].kind) << "closing it ends sharing silently";
    // Still only the notice: giving up the login brings no error box.
    EXPECT_EQ(1u, ModalAnswers::Get().GetShown().size());

    // From here to the end of the test the user name cookie is there, so the next dialog is the
    // share dialog and no longer the login.
    LoggedIn login;
    DialogScript::Get().Clear();
    // The queued function runs with the dialog when it would be shown. It checks that the
    // playlist's name is filled in and then answers OK.
    DialogScript::Get().Queue([](wxDialog* dialog) {
        auto* share = dynamic_cast<UI::SharePlaylistDialog*>(dialog);
        EXPECT_EQ("Mixed", share->GetPlaylistName());
        return static_cast<int>(wxID_OK);
    });
    wxCommandEvent tool(wxEVT_MENU, PlaylistView::ShareTool);
    View()->GetEventHandler()->ProcessEvent(tool);
    ASSERT_EQ(1u, DialogScript::Get().GetSeen().size());
    EXPECT_EQ("share", DialogScript::Get().GetSeen()[0].kind);
    // The upload goes on after the command has returned, so the test waits for the fake service to
    // receive one post.
    EXPECT_TRUE(service.waitForPosts(sonvia::test::FakeOnlineService::PlaylistUploadPath, 1, std::chrono::seconds(30)));
}

// Gestures on the playlist rows ask the manager about the playlist; what the
// song list's search hides stays hidden to Next and Previous.
TEST_F(PlaylistList, TheSearchStaysOnWhateverIsDoneWithThePlaylistRows)
{
    // "Song 05" to "Song 16": the search leaves the first and the eleventh.
    std::vector<int> ids;
    // Twelve songs at indexes 0 to 11: "Song 05" lands at index 0 and "Song 15" at index 10.
    for (const wchar_t* name : {L"05", L"06", L"07", L"08", L"09", L"10", L"11", L"12", L"13", L"14", L"15", L"16"})
        ids.push_back(SongNamed(std::wstring(L"Song ") + name));
    const int mix = World().MakePlaylist(L"Mix", ids);
    const int other = World().MakePlaylist(L"Other", {});
    Select(mix);
    Playlists().GetPlaylist(mix);
    Playlists().SetActivePlaylist(mix);
    // The question mark stands for one character, so "Song ?5" fits "Song 05" and "Song 15" and
    // hides the other ten.
    Panel()->SetMusicFilter("Song ?5");
    ASSERT_EQ(2, Playlists().GetVisibleItemCount());
    const int first = 0;
    const int second = 10;
    auto* drops = dynamic_cast<PlaylistDropTarget*>(List()->GetDropTarget());
    ASSERT_NE(nullptr, drops);
    const struct {
        const char* gesture;
        std::function<void()> run;
    } cases[] = {
        {"a right click", [this, mix] {
             // Local to the case, so the menu hook is in place only while this gesture runs.
             Gestures gestures;
             SendListEvent(View(), wxEVT_LIST_ITEM_RIGHT_CLICK, RowOf(mix));
         }},
        {"a row selected", [this, mix, other] {
             Select(other);
             Select(mix);
         }},
        {"a drag over", [this, mix, drops] {
             const wxPoint over = RowPoint(List(), RowOf(mix));
             drops->OnDragOver(over.x, over.y, wxDragCopy);
             drops->OnLeave();
         }},
    };
    for (const auto& test : cases) {
        // Every case starts from the first song, whatever the one before left behind.
        Playlists().SetCurrentIndex(first);
        test.run();
        EXPECT_EQ(2, Playlists().GetVisibleItemCount()) << test.gesture;
        // With the search still on, Next goes from index 0 to 10 and Previous back to 0. If a
        // gesture had dropped the search, Next would stop at index 1.
        Playlists().Next();
        EXPECT_EQ(second, Playlists().GetCurrentIndex()) << test.gesture;
        Playlists().Previous();
        EXPECT_EQ(first, Playlists().GetCurrentIndex()) << test.gesture;
    }
    // The search and the current song live in the panel and the manager, not in this test, so both
    // are reset before it ends.
    Panel()->SetMusicFilter("");
    Playlists().SetCurrentIndex(-1);
}

}  // namespace
}  // namespace Sonvia::Testing
