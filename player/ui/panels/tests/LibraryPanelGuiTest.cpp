// The library panel and task: one song list per playlist shown, the search
// fields, hiding the playlist area, and following deletions and updates.
#include "LibraryViewsFixture.h"

#include "InfoObject.h"
#include "LocalSkinPanel.h"

#include <wx/dcclient.h>
#include <wx/splitter.h>

namespace Sonvia::Testing {
namespace {

// The lists are made lazily, so the search text has to reach both the list that exists when Search
// runs and the one made afterwards.
TEST_F(LibraryViews, EachPlaylistGetsItsListOnceAndSearchesReachTheListsShownLater)
{
    EXPECT_EQ(-2, Panel()->GetShownSongView()->GetPlaylistId()) << "the library at the start";
    const std::vector<GeneratedSong>& songs = World().Songs();
    const int a = World().MakePlaylist(L"Search A", {songs[10].id, songs[22].id, songs[30].id});
    const int b = World().MakePlaylist(L"Search B", {songs[21].id, songs[12].id, songs[25].id});
    // The pointer is kept for the comparison below; moving to -2 in between makes the second
    // Show(a) look its list up again, not just keep it on screen.
    SongView* first = Show(a);
    Show(-2);
    EXPECT_EQ(first, Show(a)) << "made once, then shown again";

    LibraryTask& task = Task();
    EXPECT_EQ(static_cast<API::IComponent*>(Panel()), task.GetComponent());
    UI::Panels::LocalSkinPanel* skins = Panel()->GetSkinLibrary();
    // Later checks count from this value, since showing lists may already have refreshed the
    // Echoverses: field 1 must leave it alone, field 2 must add exactly one.
    const int refreshed = skins->GetRefreshCount();
    task.Search(1, "Song 1");
    EXPECT_EQ(1, first->GetList()->GetItemCount()) << "Song 17 only";
    EXPECT_EQ(refreshed, skins->GetRefreshCount());
    // This list is made only now, after the search, and still starts with the filter: of its three
    // songs two remain.
    SongView* later = Show(b);
    EXPECT_EQ(2, later->GetList()->GetItemCount()) << "Song 27 is filtered out";
    EXPECT_EQ("Song 1", later->GetFilter());

    task.Search(2, "echo*");
    EXPECT_EQ(refreshed + 1, skins->GetRefreshCount());
    EXPECT_EQ("echo*", skins->GetLastFilter());
    EXPECT_EQ("Song 1", Panel()->GetMusicFilter()) << "field 2 leaves the songs";
    // Field -1 changes neither filter, so both keep the text of the searches before.
    task.Search(-1, "ignored");
    EXPECT_EQ("echo*", skins->GetLastFilter());
    EXPECT_EQ("Song 1", Panel()->GetMusicFilter());
    // Field 0 reaches both sides at once: the empty text clears the Echoverse filter and brings
    // the list back to all three songs.
    task.Search(0, "");
    EXPECT_EQ("", skins->GetLastFilter());
    EXPECT_EQ(3, later->GetList()->GetItemCount());

    // What the task shows of itself.
    Helpers::InfoObject info(0);
    task.GetInfo(&info);
    EXPECT_STREQ("Library", info.GetName());
    EXPECT_STREQ("Browse Library Media", info.GetDescription());
    EXPECT_EQ(1, info.GetFirstNumber());
    EXPECT_NE(nullptr, info.GetImage2());
    EXPECT_EQ(1, task.GetFieldCount());
    Helpers::InfoObject field(0);
    task.GetFieldInfo(2, &field);
    EXPECT_STREQ("Echoverses", field.GetName());
    EXPECT_STREQ("Search Echoverse Library", field.GetDescription());
    // The same object is filled a second time, so the description of field 2 has to be
    // overwritten.
    task.GetFieldInfo(1, &field);
    EXPECT_STREQ("Search Music Library", field.GetDescription());
}

TEST_F(LibraryViews, HidingThePlaylistAreaGivesTheSongsTheWidthAndShowingItRestoresIt)
{
    wxSplitterWindow* splitter = Panel()->GetInnerSplitter();
    ASSERT_TRUE(splitter->IsSplit());
    splitter->SetSashPosition(180, true);
    ProcessEvents();
    // The position is read back after the events, because the splitter may adjust the 180 asked
    // for; the restored sash is compared with this value.
    const int sash = splitter->GetSashPosition();
    SongView* songs = Panel()->GetShownSongView();

    // The image the header draws 12 pixels after its text hides the area.
    PlaylistView* playlists = Panel()->GetPlaylists();
    // Measured in the list's own font, so that the click positions follow the header text whatever
    // font the display gives.
    wxClientDC dc(playlists->GetList());
    dc.SetFont(playlists->GetList()->GetFont());
    const int text = dc.GetTextExtent("Playlists").GetWidth();
    SendColumnClick(playlists, 0, text + 2);
    EXPECT_TRUE(Playlists().ArePlaylistsVisible()) << "a click on the text";
    SendColumnClick(playlists, 0, text + 8);
    EXPECT_TRUE(Playlists().ArePlaylistsVisible()) << "a click between the text and the image";
    // Of the offsets 2, 8 and 20 only the last lies beyond the gap of 12 and so hits the image.
    SendColumnClick(playlists, 0, text + 20);
    EXPECT_FALSE(Playlists().ArePlaylistsVisible());
    EXPECT_FALSE(splitter->IsSplit());
    // Once unsplit, a splitter has only its first window; the same song list moves there and is
    // not made anew.
    EXPECT_EQ(songs, splitter->GetWindow1());
    EXPECT_EQ(5, HeaderImage(songs->GetList(), songs->ColumnOf(-2)));

    // The now-playing header brings it back instead of sorting.
    const int sortColumn = songs->GetSortColumn();
    // The sort column is read before the click, as a header click would otherwise sort by that
    // column.
    SendColumnClick(songs, songs->ColumnOf(-2));
    EXPECT_TRUE(Playlists().ArePlaylistsVisible());
    ASSERT_TRUE(splitter->IsSplit());
    EXPECT_EQ(playlists, splitter->GetWindow1());
    EXPECT_EQ(songs, splitter->GetWindow2());
    EXPECT_EQ(sash, splitter->GetSashPosition());
    EXPECT_EQ(sortColumn, songs->GetSortColumn());
    // -1 means no image: the header shows image 5 only while the area is hidden.
    EXPECT_EQ(-1, HeaderImage(songs->GetList(), songs->ColumnOf(-2)));
}

TEST_F(LibraryViews, DeletionsAndUpdatesReachOnlyTheListsThatExist)
{
    const std::vector<GeneratedSong>& songs = World().Songs();
    const int shown = World().MakePlaylist(L"Shown once", {songs[1].id});
    const int never = World().MakePlaylist(L"Never shown", {songs[2].id});
    Show(shown);
    Show(-2);
    // Counted after the first playlist has its list and before the second is touched, so any list
    // made by mistake shows up as a difference.
    const size_t views = Panel()->GetSongViews().size();
    ASSERT_NE(nullptr, Panel()->FindSongView(shown));

    Playlists().AddSongs(never, {{songs[3].id, 0}});
    EXPECT_EQ(nullptr, Panel()->FindSongView(never)) << "an update makes no list";
    // Removing a playlist that has no list must not take away another one's.
    Playlists().RemovePlaylist(never);
    EXPECT_EQ(views, Panel()->GetSongViews().size());

    // The deleted playlist was focused: the library takes its place.
    Show(shown);
    Playlists().RemovePlaylist(shown);
    EXPECT_EQ(nullptr, Panel()->FindSongView(shown));
    // Exactly one list goes, and the panel is not left empty: the library's list is shown in its
    // place.
    EXPECT_EQ(views - 1, Panel()->GetSongViews().size());
    ASSERT_NE(nullptr, Panel()->GetShownSongView());
    EXPECT_EQ(-2, Panel()->GetShownSongView()->GetPlaylistId());
}

}  // namespace
}  // namespace Sonvia::Testing
