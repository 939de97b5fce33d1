/*
 * Tests single playlist entries against a real library fixture: songs, skins and entries are
 * stored first, a fake owner loads the stored list into a Playlist, and its entries are then read
 * or changed. Values are read as text by column number. Removal is passed on to the owner, which
 * here only records the call, so a test can compare the calls as strings. Default-built items,
 * which belong to no playlist, serve as the empty case.
 */
#include "model/PlaylistItem.h"

#include "FakePlaylistOwner.h"
#include "IMediaObject.h"
#include "PlaybackTestSupport.h"
#include "model/Playlist.h"
#include "model/PlaylistViewColumn.h"

#include <sstream>

using namespace Sonvia::API;
using Sonvia::Services::Playlist;
using Sonvia::Services::PlaylistItem;
namespace Column = Sonvia::Services::PlaylistViewColumn;

namespace {

class PlaylistItemTest : public PlaybackTest::LibraryFixture {
protected:
    PlaybackTest::FakePlaylistOwner owner{library.get()};
};

}  // namespace

TEST_F(PlaylistItemTest, IsBuiltFromItsRow)
{
    const int skin = AddSkin(L"/skins/Club.sns", L"Club", L"uuid-1", L"Dee");
    ASSERT_GT(skin, 0);
    const int id = library->CreatePlaylist(L"Rows");
    AppendEntry(id, AddSong(L"/music/a.mp3", {{NAME, L"A"}, {ARTIST, L"Ann"}}), skin);
    const int plain = AppendEntry(id, AddSong(L"/music/b.mp3"));
    Playlist& playlist = owner.Load(id);
    ASSERT_EQ(playlist.GetItemCount(), 2);

    PlaylistItem& paired = playlist.GetEntries()[0];
    EXPECT_EQ(paired.GetRow(), 0);
    EXPECT_EQ(paired.GetPlayIndex(), 0);
    EXPECT_TRUE(paired.HasSkin());
    EXPECT_TRUE(paired.IsVisible());
    EXPECT_TRUE(paired.IsAvailable());
    EXPECT_FALSE(paired.IsCurrent());
    // Loading a row leaves the song file name empty even though the song has a location;
    // SetSongFile or Deserialize is what fills it.
    EXPECT_EQ(paired.GetSongFile(), L"");
    EXPECT_EQ(paired.GetMeta(Column::SONG_NAME), L"A");
    EXPECT_EQ(paired.GetMeta(Column::SONG_ARTIST), L"Ann");
    // GetMeta gives text for numeric columns too, so ids are compared in their decimal form.
    EXPECT_EQ(paired.GetMeta(Column::PLAYLIST_ID), std::to_wstring(id));
    EXPECT_EQ(paired.GetMeta(Column::SKIN_ID), std::to_wstring(skin));
    EXPECT_EQ(paired.GetMeta(Column::SKIN_NAME), L"Club");
    EXPECT_EQ(paired.GetMeta(Column::SKIN_LOCATION), L"/skins/Club.sns");
    EXPECT_EQ(paired.GetMeta(Column::SKIN_UUID), L"uuid-1");

    PlaylistItem& alone = playlist.GetEntries()[1];
    EXPECT_EQ(alone.GetMeta(Column::ID), std::to_wstring(plain));
    EXPECT_EQ(alone.GetPlayIndex(), 1);
    EXPECT_FALSE(alone.HasSkin());
    EXPECT_EQ(alone.GetMeta(Column::SKIN_NAME), L"");

    // Outside the row: empty, whichever side.
    for (int column : {-1, Column::Count, 1000})
        EXPECT_EQ(alone.GetMeta(column), L"") << column;
    // A valid column is asked for here, so the empty answer comes from the item having no row, not
    // from a column out of range.
    EXPECT_EQ(PlaylistItem().GetMeta(Column::SONG_LOCATION), L"");
}

TEST_F(PlaylistItemTest, ANewPairingShowsBeforeTheRowsAreReadAgainAndCopiesKeepIt)
{
    const int skin = AddSkin(L"/skins/Old.sns", L"Old", L"u-old", L"a");
    const int id = library->CreatePlaylist(L"Pairing");
    AppendEntry(id, AddSong(L"/music/a.mp3"), skin);
    Playlist& playlist = owner.Load(id);
    PlaylistItem& entry = playlist.GetEntries()[0];

    // SetSkin takes only id, name and location, and those three columns must answer with the new
    // values at once, although the loaded row still names the old skin.
    entry.SetSkin(42, L"New", L"/skins/New.sns");
    EXPECT_EQ(entry.GetMeta(Column::SKIN_NAME), L"New");
    EXPECT_EQ(entry.GetMeta(Column::SKIN_LOCATION), L"/skins/New.sns");
    EXPECT_EQ(entry.GetMeta(Column::SKIN_ID), L"42");
    EXPECT_EQ(entry.GetMeta(Column::SKIN_UUID), L"u-old");  // the row itself is unchanged

    const PlaylistItem copy = entry;
    // Skin id 0 ends the pairing. The copy was taken before this call and holds its own pairing,
    // so it must still show "New".
    entry.SetSkin(0, L"", L"");
    EXPECT_FALSE(entry.HasSkin());
    EXPECT_TRUE(copy.HasSkin());
    EXPECT_EQ(copy.GetSkinName(), L"New");

    // Nor does a change to a copy reach the entry it was copied from.
    PlaylistItem exported = copy;
    exported.SetSongFile(L"a.mp3");
    exported.SetSkinFile(L"New.sns");
    EXPECT_EQ(copy.GetSongFile(), L"");
    EXPECT_EQ(copy.GetSkinFile(), L"");
    EXPECT_EQ(exported.GetSkinName(), L"New");
}

TEST_F(PlaylistItemTest, RemoveFindsTheEntryByItsIdNotItsPlayIndex)
{
    const int id = library->CreatePlaylist(L"Sorted");
    const int a = AppendEntry(id, AddSong(L"/music/a.mp3"));
    const int b = AppendEntry(id, AddSong(L"/music/b.mp3"));
    const int c = AppendEntry(id, AddSong(L"/music/c.mp3"));
    // Gaps in the stored order, and an order that is not the entries' order of creation.
    Exec("UPDATE PLAYLIST_ENTRY SET PLAY_INDEX = 40 WHERE ID = " + std::to_string(a));
    Exec("UPDATE PLAYLIST_ENTRY SET PLAY_INDEX = 7 WHERE ID = " + std::to_string(b));
    Exec("UPDATE PLAYLIST_ENTRY SET PLAY_INDEX = 20 WHERE ID = " + std::to_string(c));
    // Play indexes 40, 7 and 20 put the entries in the order b, c, a. Entry c then has position 1,
    // play index 20 and was created third, so no two of these numbers can be mistaken for each
    // other.
    Playlist& playlist = owner.Load(id);
    ASSERT_EQ(playlist.GetEntries()[1].GetMeta(Column::ID), std::to_wstring(c));
    EXPECT_EQ(playlist.GetEntries()[1].GetPlayIndex(), 20);

    playlist.GetEntries()[1].Remove();
    // The fake owner takes nothing out of the list, so position 2 still exists after the first
    // removal and still means entry a.
    playlist.GetEntries()[2].Remove();
    PlaylistItem().Remove();  // an entry of no playlist does nothing
    const std::wstring n = std::to_wstring(id);
    EXPECT_EQ(owner.calls,
              (std::vector<std::wstring>{L"RemoveEntries " + n + L" 1 keep", L"RemoveEntries " + n + L" 2 keep"}));
}

TEST_F(PlaylistItemTest, GivesTheMediaObjectOfAnUnprotectedSong)
{
    const int open = AddSong(L"http://radio/open");
    const int locked = AddSong(L"http://radio/locked");
    // The song is marked as protected before the load, so the playlist is read from a library that
    // already holds the mark.
    library->BeginSession();
    library->SetSongProtected(locked, 1);
    library->EndSession();
    const int id = library->CreatePlaylist(L"Media");
    AppendEntry(id, open);
    AppendEntry(id, locked);
    Playlist& playlist = owner.Load(id);

    IMediaObject* media = playlist.GetEntries()[0].GetMediaObject();
    ASSERT_NE(media, nullptr);
    EXPECT_EQ(media->GetId(), open);
    EXPECT_STREQ(media->GetLocation(), "http://radio/open");
    // The caller owns a reference to the returned object and has to give it back; the object must
    // not be used after this line.
    media->Release();
    // Null is an ordinary answer, for a protected song as well as for an item of no playlist, so
    // callers have to check for it.
    EXPECT_EQ(playlist.GetEntries()[1].GetMediaObject(), nullptr);
    EXPECT_EQ(PlaylistItem().GetMediaObject(), nullptr);
}

TEST_F(PlaylistItemTest, OneEntryAsPlaylistXml)
{
    const int skin = AddSkin(L"/skins/S.sns", L"S", L"u", L"a");
    const int id = library->CreatePlaylist(L"One");
    AppendEntry(id, AddSong(L"/music/x y.flac"), skin);
    Playlist& playlist = owner.Load(id);
    std::ostringstream out;
    // Only the file names are written, without their folders: "/music/x y.flac" becomes "x
    // y.flac", with its space kept as it is.
    playlist.GetEntries()[0].Serialize(out);
    EXPECT_EQ(out.str(),
              "<item><song><location>x y.flac</location></song><skin><location>S.sns</location></skin></item>");

    PlaylistItem read;
    std::istringstream in(out.str());
    read.Deserialize(in);
    // The two names come back through different getters: the song's as its file, the skin's as its
    // location.
    EXPECT_EQ(read.GetSongFile(), L"x y.flac");
    EXPECT_EQ(read.GetSkinLocation(), L"S.sns");
}
