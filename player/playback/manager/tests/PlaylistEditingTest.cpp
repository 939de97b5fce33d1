// Editing playlists: removing entries and songs, emptying and deleting,
// Echoverse pairing, adding songs and records, and a stream's tags stored in
// the library, with the rows read back by SQL and the events in order.
#include "PlaylistManagerTestSupport.h"

#include "CSQLiteDataTable.h"
#include "LibrarySession.h"
#include "helpers/Utf8Text.h"
#include "model/PlaylistViewColumn.h"

#include "UrlFixtures.h"

#include <algorithm>

namespace Sonvia::Testing {
namespace {

namespace Column = Services::PlaylistViewColumn;
using namespace sonvia::bass::test;

// Each test calls MakeLists first, acts through the manager and then compares what it finds in
// three places: the rows read by SQL (Stored, SongExists), the entries the manager holds (Names,
// GetItemAt) and the events a QueueEventLog collected. A change that reaches the database but not
// the manager's entries, or the other way round, therefore fails a test.
class PlaylistEditingTest : public PlaylistManagerTest {
protected:
    // Songs "A" to "D" (30 s WAVs) in -2; playlist 5 holds A, B, C and playlist 7 holds C and D.
    void MakeLists()
    {
        // The two playlists get fixed IDs, so the expected rows and events can name 5 and 7
        // directly. The library playlist -2 is used without being inserted here.
        Exec("INSERT INTO PLAYLIST (ID, NAME) VALUES (5, 'Five'); INSERT INTO PLAYLIST (ID, NAME) VALUES (7, 'Seven');");
        for (const char* name : {"A", "B", "C", "D"})
            songs[name] = AddSong(Wav(std::string(name) + ".wav", 30.0), {{API::NAME, Helpers::FromUtf8(name)}});
        // The order of these calls gives the play index. C, held by both lists, is entry 2 of
        // playlist 5 and entry 0 of playlist 7, which the removal tests rely on.
        for (const char* name : {"A", "B", "C"})
            AppendEntry(5, songs[name]);
        for (const char* name : {"C", "D"})
            AppendEntry(7, songs[name]);
        // The rows are written before the start, so playlists 5 and 7 count as lists the manager
        // found, not as lists it made during this run. The library removal test depends on that
        // difference.
        StartAll();
    }

    // "name|PLAY_INDEX" of the playlist's stored entries in play order.
    std::vector<std::string> Stored(int playlistId)
    {
        // The play index stands beside the name so that renumbering shows: after a removal the
        // remaining entries have to count from 0 without a gap.
        return Query("SELECT SONG.NAME, PLAY_INDEX FROM PLAYLIST_ENTRY JOIN SONG ON SONG.ID = SONG_ID "
                     "WHERE PLAYLIST_ID = " + std::to_string(playlistId) + " ORDER BY PLAY_INDEX");
    }
    // The name goes into the SQL text as it is, so it must not contain a single quote.
    bool SongExists(const std::string& name) { return !Query("SELECT ID FROM SONG WHERE NAME = '" + name + "'").empty(); }
    // Gives the place of the first entry with that name in the manager's own order, or -1 when
    // there is none. Tests use it where the position in the library playlist is not the point.
    int IndexOf(int playlistId, const std::wstring& name)
    {
        const std::vector<std::wstring> names = Names(playlistId);
        const auto found = std::find(names.begin(), names.end(), name);
        return found == names.end() ? -1 : static_cast<int>(found - names.begin());
    }

    // Song IDs by name, filled by MakeLists. Reading a name that was not added would insert it
    // with ID 0, so use the names "A" to "D".
    std::map<std::string, int> songs;
};

TEST_F(PlaylistEditingTest, RemovingThePlayingEntryStopsAndDeletesOnlyThatRow)
{
    MakeLists();
    manager->PlayEntry(5, 1, false);
    ASSERT_TRUE(engine->IsPlaying());
    // The log starts after PlayEntry, so it holds the events of the removal and none of the events
    // of starting the song.
    QueueEventLog log(*manager);
    manager->RemoveEntries(5, {1}, false);
    EXPECT_FALSE(engine->IsPlaying());
    EXPECT_EQ(-1, manager->GetCurrentIndex());
    // The order matters to a listener: the item event still carries index 1, the place of the
    // entry being removed, then the queue reports that no entry is current (-1), and last the
    // whole list is announced with its new numbering.
    EXPECT_EQ((std::vector<std::wstring>{Queue(L"UpdatePlaylistItem", 5, 1), Queue(L"QueueStateChange", 5, -1),
                                         Queue(L"UpdatePlaylist", 5, -1)}),
              log.Take());
    // C moves up from play index 2 to 1. B loses its row in playlist 5 but keeps its song and its
    // library entry, so -2 still counts four.
    EXPECT_EQ((std::vector<std::string>{"A|0", "C|1"}), Stored(5));
    EXPECT_TRUE(SongExists("B"));
    EXPECT_EQ(4u, Stored(-2).size());
    EXPECT_EQ((std::vector<std::wstring>{L"A", L"C"}), Names(5));
}

TEST_F(PlaylistEditingTest, RemovingFromTheLibraryDeletesTheSongEverywhereExceptFromKeptPlaylists)
{
    MakeLists();
    // C is now in -2, 5, 7 and this new list. Unlike 5 and 7, the new list was made by the running
    // manager, and that decides the outcome below: C leaves -2, 5 and 7, yet its song row and its
    // entry here stay.
    const int mine = manager->NewPlaylist(L"Mine");
    manager->AddSongs(mine, {{songs["C"], 0}});
    manager->GetPlaylist(5);
    QueueEventLog log(*manager);
    // Both positions are looked up before anything is removed, so they refer to the same
    // numbering. Removing A (0) and C (2) together leaves B and D, renumbered to 0 and 1.
    manager->RemoveEntries(-2, {IndexOf(-2, L"A"), IndexOf(-2, L"C")}, false);
    EXPECT_EQ((std::vector<std::wstring>{Queue(L"UpdatePlaylist", -2, -1), Queue(L"UpdatePlaylist", 5, -1),
                                         Queue(L"UpdatePlaylist", 7, -1)}),
              log.Take());
    EXPECT_FALSE(SongExists("A"));
    EXPECT_TRUE(SongExists("C")) << "a playlist made this run still holds it";
    EXPECT_EQ((std::vector<std::string>{"B|0", "D|1"}), Stored(-2));
    EXPECT_EQ((std::vector<std::string>{"B|0"}), Stored(5));
    EXPECT_EQ((std::vector<std::string>{"D|0"}), Stored(7));
    EXPECT_EQ((std::vector<std::string>{"C|0"}), Stored(mine));
    EXPECT_EQ((std::vector<std::wstring>{L"B", L"D"}), Names(-2));

    // Deleted with its songs, the kept playlist takes them along: no song is
    // left behind that no playlist shows.
    manager->DeletePlaylistAndSongs(mine);
    EXPECT_FALSE(SongExists("C"));
    EXPECT_TRUE(Query("SELECT * FROM PLAYLIST WHERE ID = " + std::to_string(mine)).empty());
    // Take also empties the log, so the check after the next call sees the events of that call
    // alone.
    EXPECT_EQ(Queue(L"DeletePlaylist", mine, -1), log.Take().back());
    // The library playlist itself is never deleted.
    manager->DeletePlaylistAndSongs(-2);
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_EQ(2u, Stored(-2).size());
}

TEST_F(PlaylistEditingTest, EmptyingAPlaylistDeletesItsOwnSongsAndAWebEchoverseOnlyItUsed)
{
    MakeLists();
    const int web = AddSkin(L"http://skins.example/web.sns", L"Web");
    const int local = AddSkin(L"/skins/local.sns", L"Local");
    // The last argument false keeps the song out of the library playlist. Playlist 7 is then its
    // one holder, while C and D are held by -2 as well.
    const int own = AddSong(L"/music/own.wav", {{API::NAME, L"Own"}}, false);
    AppendEntry(7, own, web);
    // Playlist 7 now has C without an Echoverse, D with the local one and Own with the web one.
    // Emptying it leaves neither Echoverse in use, so the different outcome below comes from where
    // each is located: the http one is removed, the one with a local path keeps its row.
    Exec("UPDATE PLAYLIST_ENTRY SET SKIN_ID = " + std::to_string(local) + " WHERE PLAYLIST_ID = 7 AND SONG_ID = " +
         std::to_string(songs["D"]) + ";");
    manager->GetPlaylist(7);
    QueueEventLog log(*manager);
    manager->RemoveAllEntries(7);

    EXPECT_TRUE(Stored(7).empty());
    EXPECT_FALSE(SongExists("Own"));
    EXPECT_TRUE(SongExists("C"));
    EXPECT_TRUE(SongExists("D"));
    EXPECT_EQ((std::vector<std::wstring>{L"remove:http://skins.example/web.sns"}), playlistHost.skinCalls);
    EXPECT_TRUE(Query("SELECT * FROM SKIN WHERE ID = " + std::to_string(web)).empty());
    EXPECT_EQ(1u, Query("SELECT * FROM SKIN WHERE ID = " + std::to_string(local)).size());
    // The announcement of the emptied list has to come first. What follows it is left open here.
    const std::vector<std::wstring> events = log.Take();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(Queue(L"UpdatePlaylist", 7, -1), events.front());
}

TEST_F(PlaylistEditingTest, PairingAnEntryAnnouncesItAndThePlayingEntryLoadsItsEchoverseAtOnce)
{
    MakeLists();
    const int ocean = AddSkin(L"/skins/ocean.sns", L"Ocean");
    const int attic = AddSkin(L"/skins/attic.sns", L"Attic");
    manager->GetPlaylist(5);
    QueueEventLog log(*manager);
    manager->SetEntrySkin(5, 0, ocean);
    EXPECT_EQ((std::vector<std::wstring>{Queue(L"UpdatePlaylistItem", 5, 0)}), log.Take());
    EXPECT_EQ(L"Ocean", manager->GetItemAt(5, 0)->GetMeta(Column::SKIN_NAME));
    EXPECT_EQ(1u, Query("SELECT * FROM PLAYLIST_ENTRY WHERE PLAYLIST_ID = 5 AND SKIN_ID = " + std::to_string(ocean)).size());

    // Outside the playlist: nothing.
    manager->SetEntrySkin(5, 3, ocean);
    // The valid indexes are 0 to 2, so 3 and -1 are the nearest values outside at either end.
    manager->SetEntrySkin(5, -1, ocean);
    EXPECT_TRUE(log.Take().empty());

    // The entry playing: its new Echoverse loads now.
    manager->PlayEntry(5, 2, false);
    // Starting the entry may have made calls of its own. Clearing them leaves the check and the
    // load that the pairing causes.
    playlistHost.skinCalls.clear();
    manager->SetEntrySkin(5, 2, attic);
    EXPECT_EQ((std::vector<std::wstring>{L"check", L"load:/skins/attic.sns"}), playlistHost.skinCalls);

    // Sorted by Echoverse name, a new pairing moves the entry: the whole playlist is announced.
    manager->SortPlaylistByColumn(5, Column::SKIN_NAME, true, false);
    // A is paired with Ocean, C with Attic and B with nothing. Ascending by Echoverse name, the
    // empty name comes first: B, C, A.
    EXPECT_EQ((std::vector<std::wstring>{L"B", L"C", L"A"}), Names(5));
    log.Take();
    manager->SetEntrySkin(5, 0, ocean);
    // Index 0 is B in the sorted order. Paired with Ocean it ties with A and lands behind it,
    // giving C (Attic), A, B.
    EXPECT_EQ((std::vector<std::wstring>{L"C", L"A", L"B"}), Names(5));
    EXPECT_EQ(Queue(L"UpdatePlaylist", 5, -1), log.Take().back());

    // The Echoverse loaded now pairs the current entry (C, moved by the sort);
    // removing a pairing stores 0.
    playlistHost.currentSkin = L"/skins/ocean.sns";
    manager->AssignCurrentSkinToCurrentEntry();
    EXPECT_EQ(L"C", manager->GetCurrentItem()->GetMeta(Column::SONG_NAME));
    EXPECT_EQ(L"Ocean", manager->GetCurrentItem()->GetMeta(Column::SKIN_NAME));
    // The index is asked for again because the assignment changed the value the list is sorted by,
    // so C may have moved from where it was.
    manager->RemoveEntrySkin(5, manager->GetCurrentIndex());
    EXPECT_FALSE(manager->GetCurrentItem()->HasSkin());
    EXPECT_EQ((std::vector<std::string>{"0"}), Query("SELECT SKIN_ID FROM PLAYLIST_ENTRY WHERE PLAYLIST_ID = 5 AND "
                                                     "SONG_ID = " + std::to_string(songs["C"])));
}

TEST_F(PlaylistEditingTest, AddingASongOnlyTheWebPlaylistHoldsPutsItIntoTheLibraryToo)
{
    MakeLists();
    const int web = AddSong(L"http://radio.example/web.mp3", {{API::NAME, L"Web"}}, false);
    AppendEntry(-3, web);
    QueueEventLog log(*manager);
    // Playlist 7 ends with D at index 1, so the new entries get 2 and 3 in the order given. A is
    // in the library already and adds no entry there, which is why -2 grows from four to five and
    // not to six.
    manager->AddSongs(7, {{web, 0}, {songs["A"], 0}});
    EXPECT_EQ((std::vector<std::wstring>{Queue(L"UpdatePlaylist", 7, -1), Queue(L"UpdatePlaylist", -2, -1)}),
              log.Take());
    EXPECT_EQ((std::vector<std::string>{"C|0", "D|1", "Web|2", "A|3"}), Stored(7));
    EXPECT_EQ(5u, Stored(-2).size());
    EXPECT_NE(-1, IndexOf(-2, L"Web"));
}

TEST_F(PlaylistEditingTest, APlaylistFromRecordsCarriesTheReferrerInRecordOrder)
{
    MakeLists();
    const int paired = AddSkin(L"/skins/paired.sns", L"Paired", L"uuid-paired");
    std::vector<API::MetaMap> records(3);
    // Zulu is placed before Alpha so that a list sorted by name would fail the order check. The
    // third record has no location and is left out without using up a play index.
    records[0][API::LOCATION] = L"http://radio.example/z.mp3";
    records[0][API::NAME] = L"Zulu";
    records[0][API::SKIN_UUID] = L"uuid-paired";
    records[1][API::LOCATION] = L"http://radio.example/a.mp3";
    records[1][API::NAME] = L"Alpha";
    records[2][API::NAME] = L"a gap: no location";
    QueueEventLog log(*manager);
    const int id = manager->CreatePlaylistFromEntries(records, L"From the web", L"http://ref.example/page");
    ASSERT_GT(id, 0);
    // The new list is announced first, then the library that took its two songs (4 + 2 = 6
    // entries), and last the change to the list of playlists.
    EXPECT_EQ((std::vector<std::wstring>{Queue(L"UpdatePlaylist", id, -1), Queue(L"UpdatePlaylist", -2, -1),
                                         Queue(L"PlaylistListChange", id, -1)}),
              log.Take());
    EXPECT_EQ((std::vector<std::string>{"Zulu|0", "Alpha|1"}), Stored(id));
    EXPECT_EQ((std::vector<std::string>{"http://ref.example/page", "http://ref.example/page"}),
              Query("SELECT REFERRER.LOCATION FROM SONG JOIN REFERRER ON REFERRER.ID = SONG.REFERRER_ID "
                    "WHERE SONG.NAME IN ('Zulu', 'Alpha')"));
    EXPECT_EQ(L"Paired", manager->GetItemAt(id, 0)->GetMeta(Column::SKIN_NAME));
    EXPECT_EQ(std::to_wstring(paired), manager->GetItemAt(id, 0)->GetMeta(Column::SKIN_ID));
    EXPECT_FALSE(manager->GetItemAt(id, 1)->HasSkin());
    EXPECT_EQ(L"From the web", manager->GetPlaylistName(id));
    EXPECT_EQ(6u, Stored(-2).size());
}

TEST_F(PlaylistEditingTest, AStreamsTagsReachItsSongRowAndEveryPlaylistHoldingIt)
{
    LocalHttpServer server;
    server.route("/song.mp3", serveBytes(taggedMp3().bytes, "audio/mpeg"));
    const std::wstring url = Helpers::FromUtf8(server.url("/song.mp3"));
    MakeLists();
    // This song goes into the library playlist too. With the entries below it is held by -2, 5 and
    // 7, at index 3 in playlist 5 and index 2 in playlist 7.
    const int stream = AddSong(url, {{API::NAME, L"Not yet known"}});
    AppendEntry(5, stream);
    AppendEntry(7, stream);
    manager->GetPlaylist(7);
    manager->PlayEntry(5, 3, false);
    QueueEventLog log(*manager);
    EventRecorder results(engine->LoadResult);
    ASSERT_TRUE(PumpUntil([&] { return results.Count() == 1; }));

    EXPECT_EQ((std::vector<std::string>{"Song|Artist"}),
              Query("SELECT SONG.NAME, ARTIST.NAME FROM SONG JOIN ARTIST ON ARTIST.ID = SONG.ARTIST_ID WHERE "
                    "SONG.ID = " + std::to_string(stream)));
    std::vector<std::wstring> events = log.Take();
    ASSERT_EQ(3u, events.size()) << Helpers::ToUtf8(events.empty() ? L"" : events.back());
    EXPECT_EQ(Queue(L"UpdatePlaylistItem", 5, 3), events[0]);
    // Only the event for the playing entry has a fixed place. The two list events may come in
    // either order, so they are sorted before the comparison, where -2 comes before 7.
    std::sort(events.begin() + 1, events.end());
    EXPECT_EQ(Queue(L"UpdatePlaylist", -2, -1), events[1]);
    EXPECT_EQ(Queue(L"UpdatePlaylist", 7, -1), events[2]);
    EXPECT_EQ(L"Song", NameAt(5, 3));
    EXPECT_EQ(L"Song", NameAt(7, 2));
    EXPECT_EQ(3, manager->GetCurrentIndex());
}

TEST_F(PlaylistEditingTest, FillingTheActivePlaylistAfresh)
{
    MakeLists();
    const int paired = AddSkin(L"/skins/paired.sns", L"Paired", L"uuid-paired");
    manager->GetPlaylist(5);
    manager->SetActivePlaylist(5);
    std::vector<API::MetaMap> records(2);
    records[0][API::LOCATION] = L"http://radio.example/one.mp3";
    records[0][API::NAME] = L"One";
    records[0][API::SKIN_UUID] = L"uuid-paired";
    records[1][API::LOCATION] = L"http://radio.example/two.mp3";
    records[1][API::NAME] = L"Two";
    // With true the new records replace A, B and C instead of following them. Playlist 5 was the
    // active one, and after the refill the library playlist -2 is active in its place.
    manager->FillPlaylist(5, records, true);

    EXPECT_EQ(-2, manager->GetActivePlaylistId());
    EXPECT_EQ((std::vector<std::string>{"One|0", "Two|1"}), Stored(5));
    EXPECT_EQ(std::to_wstring(paired), manager->GetItemAt(5, 0)->GetMeta(Column::SKIN_ID));
    EXPECT_EQ(-1, IndexOf(-2, L"One")) << "filled songs stay out of the library playlist";
    EXPECT_TRUE(SongExists("A")) << "A is in the library playlist too";
}

TEST_F(PlaylistEditingTest, ClearingAPluginsPlaylistDeletesItsSongsOnlyWhenItMadeThem)
{
    MakeLists();
    API::IPlaylist* opened = manager->OpenPlaylist("Opened", nullptr);
    API::IPlaylist* made = manager->NewPlaylistInterface("Made", nullptr);
    ASSERT_NE(nullptr, opened);
    ASSERT_NE(nullptr, made);
    manager->AddSongs(opened->GetId(), {{songs["A"], 0}});
    API::MetaMap own;
    own[API::LOCATION] = L"/music/own.wav";
    own[API::NAME] = L"Own";
    // AddSong returns the index of the new entry, 0 in an empty list. Own comes in through the
    // list's own interface, while A above was a song that existed before.
    EXPECT_EQ(0, made->AddSong(&own));
    EXPECT_EQ(1, made->GetItemCount());

    opened->Clear();
    EXPECT_TRUE(Stored(opened->GetId()).empty());
    EXPECT_TRUE(SongExists("A"));
    // The same pointer is used after Clear: the list itself stays and reports zero entries.
    made->Clear();
    EXPECT_TRUE(Stored(made->GetId()).empty());
    EXPECT_FALSE(SongExists("Own"));
    EXPECT_EQ(0, made->GetItemCount());
}

}  // namespace
}  // namespace Sonvia::Testing
