// The cache of loaded playlists, the playlist list and keys, the active and
// focused playlists, the current entry, the search filter and reloading
// after an import.
#include "PlaylistManagerTestSupport.h"

#include "LibrarySession.h"
#include "helpers/Utf8Text.h"
#include "model/PlaylistViewColumn.h"

#include <algorithm>

namespace Sonvia::Testing {
namespace {

namespace Column = Services::PlaylistViewColumn;
using Services::PlaylistManager;

// Most tests here put their rows in before StartAll, so that the manager meets them at start-up,
// and a QueueEventLog compares whole event lists, so one more, one fewer or a changed order of
// events fails a test.
class PlaylistCacheTest : public PlaylistManagerTest {
protected:
    // Five songs in -2 and in playlist 5, named "Song 0" to "Song 4" and
    // added in reverse name order, so that -2's sort shows.
    void AddFive()
    {
        // The id is given outright, so that the tests can write 5 for this playlist.
        Exec("INSERT INTO PLAYLIST (ID, NAME) VALUES (5, 'Five');");
        for (int n = 4; n >= 0; --n)
            songs[n] = AddSong(L"/music/song" + std::to_wstring(n) + L".wav", {{API::NAME, L"Song " + std::to_wstring(n)}});
        // Playlist 5 takes the songs in name order, the reverse of the order they were added in,
        // so index n is "Song n" there without a sort.
        for (int n = 0; n < 5; ++n)
            AppendEntry(5, songs[n]);
    }

    // songs[n] is the id AddSong returned for "Song n", whatever order the songs were added in;
    // zero until AddFive has run.
    int songs[5] = {};
};

TEST_F(PlaylistCacheTest, StartUpMakesTheLibraryPlaylistActiveAndFocusedSortedByName)
{
    AddFive();
    // The log has to exist before StartAll, or the events of start-up itself would be lost.
    QueueEventLog log(*manager);
    StartAll();

    EXPECT_EQ(-2, manager->GetActivePlaylistId());
    EXPECT_EQ(-2, manager->GetFocusedPlaylistId());
    // An index of -1 means that no entry is current: start-up chooses a playlist but no song.
    EXPECT_EQ(-1, manager->GetCurrentIndex());
    EXPECT_EQ((std::vector<std::wstring>{L"Song 0", L"Song 1", L"Song 2", L"Song 3", L"Song 4"}), Names(-2));
    EXPECT_EQ(Column::SONG_NAME, manager->GetSortColumn(-2));
    EXPECT_EQ((std::vector<std::wstring>{Queue(L"ActivePlaylistChange", -2, -1), Queue(L"QueueStateChange", -2, -1),
                                         Queue(L"FocusedPlaylistChange", -2, -1)}),
              log.Entries());
}

TEST_F(PlaylistCacheTest, PlaylistsAreListedSpecialOnesFirstAndCarryTheirFlagMasks)
{
    Exec("INSERT INTO PLAYLIST (ID, NAME) VALUES (1, 'One'); INSERT INTO PLAYLIST (ID, NAME) VALUES (5, 'Five');");
    StartAll();

    std::vector<std::pair<std::wstring, int>> playlists;
    // The return value is the size of the list: three special playlists and the two inserted
    // above.
    EXPECT_EQ(5, manager->GetPlaylists(playlists));
    std::vector<int> ids;
    for (const auto& playlist : playlists)
        ids.push_back(playlist.second);
    EXPECT_EQ((std::vector<int>{-2, -3, -4, 1, 5}), ids);
    EXPECT_EQ(L"Library", playlists[0].first);
    EXPECT_EQ(L"Five", playlists[4].first);
    EXPECT_EQ(5, manager->FindPlaylistIdByName(L"Five"));
    // The lookup by name minds case, and -1 is its answer for no match; it cannot be mistaken for
    // a playlist, as the special ids begin at -2.
    EXPECT_EQ(-1, manager->FindPlaylistIdByName(L"five"));
    EXPECT_EQ(-4, manager->FindPlaylistIdByName(PlaylistManager::StreamingPlaylistName));

    // An ordinary playlist has all ten bits of 0x3ff set; each special one has a subset of them.
    // The numbers are written out, so a change to any single flag shows here.
    const std::pair<int, unsigned> masks[] = {{-2, 0x279}, {-3, 0x329}, {-4, 0x209}, {5, 0x3ff}};
    for (const auto& [id, mask] : masks)
        EXPECT_EQ(mask, manager->GetPlaylistInterface(id)->GetFlags()) << id;
    EXPECT_TRUE(manager->CanRemoveSongs(-2));
    EXPECT_FALSE(manager->CanDeletePlaylist(-2));
    EXPECT_TRUE(manager->CanDeletePlaylist(5));

    // The two ways to get an interface differ: a playlist made with a key starts with no flags and
    // counts as new, while one opened by name without a key has the full mask and does not.
    API::IPlaylist* made = manager->NewPlaylistInterface("Plug-in list", "plugin.key");
    ASSERT_NE(nullptr, made);
    EXPECT_EQ(0u, made->GetFlags());
    EXPECT_TRUE(made->IsNew());
    EXPECT_EQ(L"plugin.key", manager->GetPlaylistKey(made->GetId()));
    API::IPlaylist* opened = manager->OpenPlaylist("Opened", nullptr);
    ASSERT_NE(nullptr, opened);
    EXPECT_FALSE(opened->IsNew());
    EXPECT_EQ(0x3ffu, opened->GetFlags());
}

TEST_F(PlaylistCacheTest, AKeyIsAnnouncedOnceAndAPlaylistWithoutOneHasNone)
{
    StartAll();
    const int id = manager->CreatePlaylist(L"Keyed");
    QueueEventLog log(*manager);
    manager->MapPlaylistKey(L"key", id);
    // The second call maps what is already mapped, and so must add no second PlaylistListChange to
    // the log.
    manager->MapPlaylistKey(L"key", id);
    EXPECT_EQ((std::vector<std::wstring>{Queue(L"PlaylistListChange", id, -1)}), log.Take());
    EXPECT_EQ(L"key", manager->GetPlaylistKey(id));
    EXPECT_EQ(L"", manager->GetPlaylistKey(-2));
    // One key may name several playlists.
    manager->MapPlaylistKey(L"key", -2);
    EXPECT_EQ(L"key", manager->GetPlaylistKey(-2));

    // The library reuses the id of the newest playlist once it is deleted:
    // its key goes with it.
    manager->RemovePlaylist(id);
    EXPECT_EQ(L"", manager->GetPlaylistKey(id));
    // Removal drops the key of that one playlist, not the key itself: -2 was given the same key
    // and keeps it.
    EXPECT_EQ(L"key", manager->GetPlaylistKey(-2));
    const int other = manager->CreatePlaylist(L"Other");
    manager->MapPlaylistKey(L"second", other);
    // Deleting a playlist with its songs is a second way out, and has to drop the key just as
    // RemovePlaylist does.
    manager->DeletePlaylistAndSongs(other);
    EXPECT_EQ(L"", manager->GetPlaylistKey(other));
    // A playlist created now may get the id just freed; a key left behind would turn up on it
    // here.
    EXPECT_EQ(L"", manager->GetPlaylistKey(manager->CreatePlaylist(L"Later")));
}

TEST_F(PlaylistCacheTest, TheSearchFilterMatchesTitleArtistAlbumAndEchoverseName)
{
    // No title, artist or album below contains "ocean", so the "OCEAN" case can find "Beta" only
    // through the name of its Echoverse.
    const int skin = AddSkin(L"/skins/ocean.sns", L"Ocean Room");
    const struct {
        const wchar_t* name;
        const wchar_t* artist;
        const wchar_t* album;
        int skin;
    } rows[] = {
        {L"Alpha Song", L"The Band", L"First", 0},
        {L"Beta", L"Zed", L"Second", skin},
        {L"Gamma", L"Band of Three", L"Third", 0},
        {L"Delta 7", L"X", L"Y", 0},
    };
    Exec("INSERT INTO PLAYLIST (ID, NAME) VALUES (5, 'Five');");
    for (const auto& row : rows) {
        const int song = AddSong(std::wstring(L"/music/") + row.name + L".wav",
                                 {{API::NAME, row.name}, {API::ARTIST, row.artist}, {API::ALBUM, row.album}});
        AppendEntry(5, song, row.skin);
    }
    StartAll();
    manager->GetPlaylist(5);
    // GetVisibleItemCount takes no playlist id, so playlist 5 is made the active one before its
    // count is compared below.
    manager->SetActivePlaylist(5);
    // Case is ignored and a match may lie anywhere in the text: "BAND" finds the artists "The
    // Band" and "Band of Three". "?" stands for one character and "*" for a run of them, so "A*7"
    // finds "Delta 7" from its last "a" to the "7".
    const struct {
        const wchar_t* filter;
        std::vector<std::wstring> visible;
    } cases[] = {
        {L"", {L"Alpha Song", L"Beta", L"Gamma", L"Delta 7"}},
        {L"BAND", {L"Alpha Song", L"Gamma"}},
        {L"OCEAN", {L"Beta"}},
        {L"SEC", {L"Beta"}},
        {L"G?MMA", {L"Gamma"}},
        {L"A*7", {L"Delta 7"}},
        {L"?", {L"Alpha Song", L"Beta", L"Gamma", L"Delta 7"}},
        {L"ZZZ", {}},
    };
    for (const auto& test : cases) {
        Services::Playlist* playlist = manager->GetPlaylist(5, test.filter);
        std::vector<std::wstring> visible;
        // GetEntries still returns the entries a filter hides; only their visible mark changes, so
        // it is asked of each one.
        for (Services::PlaylistItem& entry : playlist->GetEntries()) {
            if (entry.IsVisible())
                visible.push_back(entry.GetMeta(Column::SONG_NAME));
        }
        EXPECT_EQ(test.visible, visible) << Helpers::ToUtf8(test.filter);
        EXPECT_EQ(static_cast<int>(test.visible.size()), manager->GetVisibleItemCount()) << Helpers::ToUtf8(test.filter);
    }
}

TEST_F(PlaylistCacheTest, RemovingTheActiveFocusedPlayingPlaylistFallsBackToTheLibrary)
{
    Exec("INSERT INTO PLAYLIST (ID, NAME) VALUES (5, 'Five');");
    // Twenty seconds of sound, so that the song cannot end by itself before the playlist is
    // removed.
    AppendEntry(5, AddSong(Wav("a.wav", 20.0), {{API::NAME, L"A"}}));
    StartAll();
    manager->PlayEntry(5, 0, false);
    manager->SetFocusedPlaylist(5);
    ASSERT_TRUE(engine->IsPlaying());

    QueueEventLog log(*manager);
    // The probe adds the engine's state to each event as it is logged, which shows between which
    // two events the sound stops.
    log.probe = [this] { return engine->IsPlaying() ? L" playing" : L" stopped"; };
    manager->RemovePlaylist(5);
    // The library playlist becomes active and the queue state is announced while the song still
    // sounds. The stop comes before the focus moves, and DeletePlaylist is last, when nothing
    // points to playlist 5 any more.
    EXPECT_EQ((std::vector<std::wstring>{Queue(L"UpdatePlaylistItem", 5, 0) + L" playing",
                                         Queue(L"ActivePlaylistChange", -2, -1) + L" playing",
                                         Queue(L"QueueStateChange", -2, -1) + L" playing",
                                         Queue(L"FocusedPlaylistChange", -2, -1) + L" stopped",
                                         Queue(L"DeletePlaylist", 5, -1) + L" stopped"}),
              log.Take());
    EXPECT_EQ(-2, manager->GetActivePlaylistId());
    EXPECT_EQ(-2, manager->GetFocusedPlaylistId());
    EXPECT_EQ(nullptr, manager->FindLoadedPlaylist(5));
    EXPECT_TRUE(Query("SELECT * FROM PLAYLIST WHERE ID = 5").empty());
    EXPECT_TRUE(Query("SELECT * FROM PLAYLIST_ENTRY WHERE PLAYLIST_ID = 5").empty());

    // The library playlist cannot be removed: the call raises no event and leaves its row in
    // place.
    manager->RemovePlaylist(-2);
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_EQ(1u, Query("SELECT * FROM PLAYLIST WHERE ID = -2").size());
}

TEST_F(PlaylistCacheTest, TheCurrentMarkMovesWithItsEventsAndEntriesCanBeMarkedUnavailable)
{
    AddFive();
    StartAll();
    QueueEventLog log(*manager);
    manager->SetCurrentIndex(2);
    manager->SetCurrentIndex(4);
    manager->SetCurrentIndex(-1);
    // Each move updates the entry that loses the mark, then the one that gains it, then the queue
    // state. Going from -1 to 2 has no old entry and going from 4 to -1 no new one, so these give
    // two events and the middle move three.
    EXPECT_EQ((std::vector<std::wstring>{
                  Queue(L"UpdatePlaylistItem", -2, 2), Queue(L"QueueStateChange", -2, 2),
                  Queue(L"UpdatePlaylistItem", -2, 2), Queue(L"UpdatePlaylistItem", -2, 4), Queue(L"QueueStateChange", -2, 4),
                  Queue(L"UpdatePlaylistItem", -2, 4), Queue(L"QueueStateChange", -2, -1)}),
              log.Take());
    EXPECT_EQ(-1, manager->GetCurrentIndex());
    EXPECT_EQ(nullptr, manager->GetCurrentItem());

    manager->MarkItemUnavailable(1);
    // With five entries the last index is 4, so 5 and -1 lie just outside either end; both are
    // ignored without an event.
    manager->MarkItemUnavailable(5);
    manager->MarkItemUnavailable(-1);
    EXPECT_EQ((std::vector<std::wstring>{Queue(L"UpdatePlaylistItem", -2, 1)}), log.Take());
    EXPECT_FALSE(manager->GetItemAt(-2, 1)->IsAvailable());
    EXPECT_EQ(nullptr, manager->GetItemAt(-2, 5));
}

TEST_F(PlaylistCacheTest, AnImportKeepsEachEntrysMarksAndAnnouncesEveryCachedPlaylist)
{
    AddFive();
    StartAll();
    // Asking for playlist 5 loads it into the cache, which is why the import has to announce it as
    // well as -2.
    manager->GetPlaylist(5);
    manager->SetCurrentIndex(4);
    manager->MarkItemUnavailable(2);
    // Indexes shift when the import adds rows, so the entry ids are kept to tell afterwards that
    // the marks are still on the same entries.
    const int currentId = manager->GetItemAt(-2, 4)->GetEntryId();
    const int unavailableId = manager->GetItemAt(-2, 2)->GetEntryId();

    // Rows the import worker adds through its own connection, sorting first by name.
    {
        Services::Library worker(Helpers::FromUtf8(databasePath));
        worker.Initialize();
        Services::LibrarySession session(worker);
        for (const wchar_t* name : {L"A first", L"A second"}) {
            API::MetaMap record;
            record[API::NAME] = name;
            worker.AddSong(std::wstring(L"/music/") + name + L".wav", record, true);
        }
        worker.Close();
    }
    QueueEventLog log(*manager);
    // The manager learns of the worker's rows only through this event; it then reads its cached
    // playlists again from the database.
    playlistHost.ImportDone.Fire(nullptr, false);

    EXPECT_EQ((std::vector<std::wstring>{Queue(L"UpdatePlaylist", -2, -1), Queue(L"UpdatePlaylist", 5, -1),
                                         Queue(L"QueueStateChange", -2, -1)}),
              log.Take());
    EXPECT_EQ((std::vector<std::wstring>{L"A first", L"A second", L"Song 0", L"Song 1", L"Song 2", L"Song 3", L"Song 4"}),
              Names(-2));
    // Two new songs sort before the old ones, so the current entry moves from 4 to 6 and the
    // unavailable one from 2 to 4.
    EXPECT_EQ(6, manager->GetCurrentIndex());
    EXPECT_EQ(currentId, manager->GetCurrentItem()->GetEntryId());
    EXPECT_FALSE(manager->GetItemAt(-2, 4)->IsAvailable());
    EXPECT_EQ(unavailableId, manager->GetItemAt(-2, 4)->GetEntryId());
    // Index 2 is in this list on purpose: the mark belongs to the entry that stood there and must
    // not stay behind at the old position.
    for (int index : {0, 1, 2, 3, 5, 6})
        EXPECT_TRUE(manager->GetItemAt(-2, index)->IsAvailable()) << index;

    // Progress reports reload the same way.
    playlistHost.ImportProgress.Fire(nullptr, false);
    // Three events again: one for each of the two cached playlists and one for the queue state.
    EXPECT_EQ(3u, log.Take().size());
}

TEST_F(PlaylistCacheTest, AShuffledPlaylistKeepsItsOrderAcrossAReloadWithNewEntriesAfterIt)
{
    AddFive();
    StartAll();
    manager->Shuffle(5);
    std::vector<int> order;
    for (Services::PlaylistItem& entry : manager->GetPlaylist(5)->GetEntries())
        order.push_back(entry.GetEntryId());
    // Not the highest row id, which SQLite would hand to the new entry.
    const auto gone = std::min_element(order.begin(), order.end());
    // The row goes straight from the database, so the loaded playlist still holds the entry until
    // the reload below.
    Exec("DELETE FROM PLAYLIST_ENTRY WHERE ID = " + std::to_string(*gone) + ";");
    order.erase(gone);
    const int added = AppendEntry(5, songs[0]);
    order.push_back(added);

    playlistHost.ImportDone.Fire(nullptr, false);
    std::vector<int> reloaded;
    for (Services::PlaylistItem& entry : manager->GetPlaylist(5)->GetEntries())
        reloaded.push_back(entry.GetEntryId());
    // The four entries left keep their shuffled order, the deleted one drops out, and the new one
    // comes last instead of being shuffled in.
    EXPECT_EQ(order, reloaded);
    EXPECT_TRUE(manager->IsShuffled(5));
}

TEST_F(PlaylistCacheTest, UnloadingTheActiveLibraryPlaylistLoadsItAgainToPlay)
{
    AddSong(Wav("a.wav", 20.0), {{API::NAME, L"A"}});
    StartAll();
    manager->UnloadPlaylist(-2);
    EXPECT_EQ(nullptr, manager->FindLoadedPlaylist(-2));
    // Unloading frees the cached entries only: -2 stays the active id with nothing loaded behind
    // it, and Play has to load it again. With no current entry, Play starts at index 0.
    EXPECT_EQ(-2, manager->GetActivePlaylistId());
    manager->Play();
    EXPECT_EQ(0, manager->GetCurrentIndex());
    EXPECT_TRUE(engine->IsPlaying());
    EXPECT_NE(nullptr, manager->FindLoadedPlaylist(-2));
}

}  // namespace
}  // namespace Sonvia::Testing
