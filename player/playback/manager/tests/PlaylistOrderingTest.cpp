// Sorting cached playlists by one or several keys, and moving entries with
// the stored play order (PLAY_INDEX, read back by SQL) kept in step.
#include "PlaylistManagerTestSupport.h"

#include "helpers/Utf8Text.h"
#include "manager/PlaylistFilterJob.h"
#include "manager/PlaylistSortJob.h"
#include "manager/PlaylistSorter.h"
#include "model/PlaylistViewColumn.h"

#include <algorithm>
#include <thread>

namespace Sonvia::Testing {
namespace {

namespace Column = Services::PlaylistViewColumn;
using Services::PlaylistSorter;

// The tests here change playlist 5 through the manager and then look at it twice: Names gives the
// order the manager holds in memory, Stored the order SQL reads back from the tables. Where
// entries are moved, both are checked, because a move that reached only one of them would show its
// error no sooner than the next load.
class PlaylistOrderingTest : public PlaylistManagerTest {
protected:
    // Playlist 5 with songs named "0" to "4" in play order.
    void MakeFive()
    {
        // The playlist row and its entries are in the tables before StartAll, and GetPlaylist
        // comes last because MoveEntries, FindLoadedPlaylist and the sort jobs work on a playlist
        // that is already loaded.
        Exec("INSERT INTO PLAYLIST (ID, NAME) VALUES (5, 'Five');");
        for (int n = 0; n < 5; ++n)
            AppendEntry(5, AddSong(L"/music/" + std::to_wstring(n) + L".wav", {{API::NAME, std::to_wstring(n)}}));
        StartAll();
        manager->GetPlaylist(5);
    }

    // The song names of playlist 5 in stored order, with their PLAY_INDEX.
    std::vector<std::string> Stored(const char* direction = "ASC")
    {
        // Query joins the columns of a row with a bar, so song "2" at play index 0 reads "2|0".
        // The direction is pasted into the statement as it stands and must be ASC or DESC; DESC
        // lists the highest index first.
        return Query(std::string("SELECT SONG.NAME, PLAY_INDEX FROM PLAYLIST_ENTRY JOIN SONG ON SONG.ID = SONG_ID "
                                 "WHERE PLAYLIST_ID = 5 ORDER BY PLAY_INDEX ") +
                     direction);
    }

    std::vector<std::wstring> W(std::vector<const wchar_t*> names)
    {
        // Builds strings from the literals, so that an expected order can be written as a plain
        // braced list and compared with what Names returns.
        return std::vector<std::wstring>(names.begin(), names.end());
    }
};

TEST_F(PlaylistOrderingTest, MovingEntriesRenumbersTheStoredPlayOrder)
{
    MakeFive();
    QueueEventLog log(*manager);
    // The second argument holds positions, not song names, and the third is the position they go
    // in front of. Positions 2 and 3 of 0 1 2 3 4 go before position 0 and keep their own order,
    // which gives 2 3 0 1 4.
    manager->MoveEntries(5, {2, 3}, 0);
    EXPECT_EQ(W({L"2", L"3", L"0", L"1", L"4"}), Names(5));
    EXPECT_EQ((std::vector<std::string>{"2|0", "3|1", "0|2", "1|3", "4|4"}), Stored());
    // Moving two entries is announced by one event for the whole playlist, not by one per entry.
    EXPECT_EQ((std::vector<std::wstring>{Queue(L"UpdatePlaylist", 5, -1)}), log.Take());

    // The target counts positions as they are before the entry is taken out, so 5, the size of the
    // list, means behind the last entry. Position 1 of 2 3 0 1 4 is song "3", which ends up last.
    manager->MoveEntries(5, {1}, 5);
    EXPECT_EQ(W({L"2", L"0", L"1", L"4", L"3"}), Names(5));
    EXPECT_EQ((std::vector<std::string>{"2|0", "0|1", "1|2", "4|3", "3|4"}), Stored());
    EXPECT_EQ(std::vector<int>{Column::PLAY_INDEX}, manager->GetPlaylist(5)->GetSortColumns());

    // The current mark moves with its entry.
    manager->SetActivePlaylist(5);
    manager->SetCurrentIndex(0);
    // Song "2" leaves position 0 and goes in front of position 3 of 2 0 1 4 3, which is "4". With
    // its old place closed up it lands at 3 - 1 = 2, and the current index has to follow it from 0
    // to 2.
    manager->MoveEntries(5, {0}, 3);
    EXPECT_EQ(W({L"0", L"1", L"2", L"4", L"3"}), Names(5));
    EXPECT_EQ(2, manager->GetCurrentIndex());
    EXPECT_EQ(L"2", NameAt(5, manager->GetCurrentIndex()));
}

TEST_F(PlaylistOrderingTest, ADescendingPlaylistKeepsDescendingPlayIndexes)
{
    MakeFive();
    manager->SortPlaylistByColumn(5, Column::PLAY_INDEX, false, false);
    EXPECT_EQ(W({L"4", L"3", L"2", L"1", L"0"}), Names(5));
    // The list shows 4 3 2 1 0, so position 0 is song "4", which goes in front of "1". In a
    // descending playlist the top row must hold the highest play index: the rows are numbered 4
    // down to 0, and "3" now gets 4. Ascending numbers would turn the list round at the next load.
    manager->MoveEntries(5, {0}, 3);
    EXPECT_EQ(W({L"3", L"2", L"4", L"1", L"0"}), Names(5));
    EXPECT_EQ((std::vector<std::string>{"3|4", "2|3", "4|2", "1|1", "0|0"}), Stored("DESC"));
    int column = 0;
    // Starts as the opposite of the expected value, so the check below passes only if GetSortOrder
    // writes to it.
    bool ascending = true;
    manager->GetSortOrder(5, column, ascending);
    EXPECT_EQ(Column::PLAY_INDEX, column);
    EXPECT_FALSE(ascending);
    EXPECT_EQ(std::vector<int>{Column::PLAY_INDEX}, manager->GetPlaylist(5)->GetSortColumns());
}

TEST_F(PlaylistOrderingTest, MovingInAShuffledPlaylistOrSortingOneNotLoadedDoesNothing)
{
    MakeFive();
    manager->Shuffle(5);
    // The shuffled order is not known beforehand, so the order in memory and the stored rows are
    // both recorded here and compared after the refused move. The log starts after the shuffle and
    // so holds nothing of it.
    const std::vector<std::wstring> shuffled = Names(5);
    const std::vector<std::string> stored = Stored();
    QueueEventLog log(*manager);
    manager->MoveEntries(5, {0}, 4);
    EXPECT_EQ(shuffled, Names(5));
    EXPECT_EQ(stored, Stored());
    EXPECT_TRUE(log.Entries().empty());

    // Playlist 77 has not been loaded. Sorting it must not load it as a side effect, which is why
    // the lookup afterwards still has to give null.
    manager->SortPlaylistByColumn(77, Column::SONG_NAME, true, true);
    EXPECT_EQ(nullptr, manager->FindLoadedPlaylist(77));
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(PlaylistOrderingTest, SortKeysFromTheSongView)
{
    Exec("INSERT INTO PLAYLIST (ID, NAME) VALUES (5, 'Five');");
    const int skin = AddSkin(L"/skins/a.sns", L"A room");
    // Both rows that are paired with an Echoverse are also streams, one with its scheme in
    // capitals. The two yes-or-no keys therefore expect the same orders from different columns.
    const struct {
        const wchar_t* name;
        const wchar_t* artist;
        const wchar_t* album;
        const wchar_t* track;
        const wchar_t* year;
        const wchar_t* location;
        bool paired;
    } rows[] = {
        {L"t10", L"Bee", L"Two", L"10", L"1000", L"/music/t10.mp3", false},
        {L"t2", L"Bee", L"Two", L" 2", L"999", L"http://radio.example/t2", true},
        {L"t1", L"Bee", L"One", L"1", L"2001", L"/music/t1.mp3", false},
        {L"a1", L"Ant", L"Zed", L"+1x", L"1999", L"FTP://files.example/a1.mp3", true},
    };
    for (const auto& row : rows) {
        const int song = AddSong(row.location, {{API::NAME, row.name},
                                                {API::ARTIST, row.artist},
                                                {API::ALBUM, row.album},
                                                {API::TRACK_NUMBER, row.track},
                                                {API::YEAR, row.year}});
        AppendEntry(5, song, row.paired ? skin : 0);
    }
    StartAll();
    manager->GetPlaylist(5);

    const struct {
        // The last key weighs most and the ones before it settle ties. For track, album, artist:
        // Ant comes before Bee, then album One before Two, then track 2 before 10, which gives a1
        // t1 t2 t10. Descending is the exact reverse, and the yes-or-no keys put the rows that
        // have the property first when ascending.
        std::vector<int> keys;
        bool ascending;
        std::vector<std::wstring> order;
    } cases[] = {
        // The song view's three keys for a click on the artist column.
        {{Column::SONG_TRACK_NUMBER, Column::SONG_ALBUM, Column::SONG_ARTIST}, true, W({L"a1", L"t1", L"t2", L"t10"})},
        {{Column::SONG_TRACK_NUMBER, Column::SONG_ALBUM, Column::SONG_ARTIST}, false, W({L"t10", L"t2", L"t1", L"a1"})},
        // Years compare as text: "999" after "2001".
        {{Column::SONG_YEAR}, true, W({L"t10", L"a1", L"t1", L"t2"})},
        {{Column::SONG_NAME, PlaylistSorter::HasSkinKey}, true, W({L"a1", L"t2", L"t1", L"t10"})},
        {{Column::SONG_NAME, PlaylistSorter::HasSkinKey}, false, W({L"t10", L"t1", L"t2", L"a1"})},
        {{Column::SONG_NAME, PlaylistSorter::IsStreamKey}, true, W({L"a1", L"t2", L"t1", L"t10"})},
        {{Column::SONG_NAME, PlaylistSorter::IsStreamKey}, false, W({L"t10", L"t1", L"t2", L"a1"})},
        // A key outside the rows leaves the order of the keys before it.
        {{Column::SONG_NAME, 99}, true, W({L"a1", L"t1", L"t10", L"t2"})},
    };
    for (const auto& test : cases) {
        // The cases run one after another on the same playlist, so each sort starts from the order
        // the last one left. The rows differ in the keys of each case, so the starting order has
        // no influence on the result.
        manager->SortPlaylist(5, test.keys, test.ascending, false);
        EXPECT_EQ(test.order, Names(5)) << test.keys.back() << (test.ascending ? " ascending" : " descending");
        // The column reported is the heaviest key, even when it is 99 and had no effect on the
        // order.
        EXPECT_EQ(test.keys.back(), manager->GetSortColumn(5));
    }
}

TEST_F(PlaylistOrderingTest, NamesSortRegardlessOfLetterCaseAndAccents)
{
    Exec("INSERT INTO PLAYLIST (ID, NAME) VALUES (5, 'Five');");
    for (const wchar_t* name : {L"banana", L"\u00c9clair", L"Apple", L"cherry", L"\u00e9lan"})
        AppendEntry(5, AddSong(std::wstring(L"/music/") + name, {{API::NAME, name}}));
    StartAll();
    manager->GetPlaylist(5);
    // Created after the playlist is loaded, so that the log holds the events of the sort alone.
    QueueEventLog log(*manager);
    manager->SortPlaylistByColumn(5, Column::SONG_NAME, true, true);
    EXPECT_EQ(W({L"Apple", L"banana", L"cherry", L"\u00c9clair", L"\u00e9lan"}), Names(5));
    EXPECT_EQ((std::vector<std::wstring>{Queue(L"UpdatePlaylist", 5, -1)}), log.Take());
}

// The song view's way for large lists: the order and the matches found on
// another thread, then put in place unless the entries changed meanwhile.
TEST_F(PlaylistOrderingTest, ASortOrFilterFoundByAWorkerLandsOnlyOnTheSameEntries)
{
    Exec("INSERT INTO PLAYLIST (ID, NAME) VALUES (5, 'Five');");
    // "Ocean Room" shares no word with a song title, so a filter for OCEAN can find "charlie" only
    // through its Echoverse, and only if letter case does not count.
    const int skin = AddSkin(L"/skins/ocean.sns", L"Ocean Room");
    for (const wchar_t* name : {L"delta", L"Bravo", L"alpha", L"charlie"})
        AppendEntry(5, AddSong(std::wstring(L"/music/") + name + L".wav", {{API::NAME, name}}),
                    name[0] == L'c' ? skin : 0);
    StartAll();
    manager->GetPlaylist(5);
    // Reads the visible mark from the loaded entries themselves. A filter hides entries without
    // removing them, so Names would still list them all.
    const auto visible = [this] {
        std::vector<std::wstring> names;
        for (Services::PlaylistItem& entry : manager->FindLoadedPlaylist(5)->GetEntries()) {
            if (entry.IsVisible())
                names.push_back(entry.GetMeta(Column::SONG_NAME));
        }
        return names;
    };

    QueueEventLog log(*manager);
    // A sort has three steps: PrepareSort takes what it needs from the playlist, Run works out the
    // order inside the job, and FinishSort applies it back on the manager's side. Until FinishSort
    // the playlist stays as it was.
    std::unique_ptr<Services::PlaylistSortJob> sort = manager->PrepareSort(5, {Column::SONG_NAME}, false);
    ASSERT_NE(nullptr, sort);
    // Joined at once, so Run happens on another thread but not at the same time as the test's own
    // calls. The changes that go on meanwhile are played out step by step further down.
    std::thread([&sort] { sort->Run(); }).join();
    EXPECT_TRUE(manager->FinishSort(5, *sort, true));
    EXPECT_EQ(W({L"delta", L"charlie", L"Bravo", L"alpha"}), Names(5));
    EXPECT_EQ(Column::SONG_NAME, manager->GetSortColumn(5));
    EXPECT_EQ((std::vector<std::wstring>{Queue(L"UpdatePlaylist", 5, -1)}), log.Take());

    // Matched by title or by the entry's Echoverse.
    std::unique_ptr<Services::PlaylistFilterJob> filter = manager->PrepareFilter(5, L"OCEAN");
    std::thread([&filter] { filter->Run(); }).join();
    EXPECT_TRUE(manager->FinishFilter(5, *filter));
    EXPECT_EQ(W({L"charlie"}), visible());

    // An entry added while the worker ran: nothing lands, nothing is announced.
    sort = manager->PrepareSort(5, {Column::SONG_NAME}, true);
    filter = manager->PrepareFilter(5, L"A");
    // AppendEntry writes to the tables, and the reload brings the fifth entry into the loaded
    // playlist. Both jobs were prepared for four entries and no longer fit.
    AppendEntry(5, AddSong(L"/music/echo.wav", {{API::NAME, L"echo"}}));
    manager->ReloadPlaylist(5);
    // Throws away the events of the reload, so the check for an empty log speaks of the two
    // refused jobs alone.
    log.Take();
    sort->Run();
    filter->Run();
    const std::vector<std::wstring> before = Names(5);
    EXPECT_FALSE(manager->FinishSort(5, *sort, true));
    EXPECT_FALSE(manager->FinishFilter(5, *filter));
    EXPECT_EQ(before, Names(5));
    EXPECT_TRUE(log.Entries().empty());
    // A playlist that is not loaded gives no job at all, so callers must test the pointer before
    // they call Run.
    EXPECT_EQ(nullptr, manager->PrepareSort(77, {Column::SONG_NAME}, true));

    // The same filter asked again after new rows were read matches them too
    // (a new entry starts visible).
    manager->GetPlaylist(5, L"OCEAN");
    EXPECT_EQ(W({L"charlie"}), visible());
    AppendEntry(5, AddSong(L"/music/foxtrot.wav", {{API::NAME, L"foxtrot"}}));
    manager->ReloadPlaylist(5);
    // "foxtrot" came in visible with the reload. If the manager skipped a filter text equal to the
    // last one, it would stay in view; the matches have to be worked out again.
    manager->GetPlaylist(5, L"OCEAN");
    EXPECT_EQ(W({L"charlie"}), visible());

    // The same entries, two of them swapped while the worker ran: found out
    // part way through, and what was already done goes back to where the
    // swap left it. The sort meets the swap at its last two entries by name,
    // the filter at the last two positions.
    const auto positionOf = [&](const wchar_t* name) {
        // Looks the name up anew at each call, because the swaps below change positions. The name
        // must be in the playlist: for an unknown one the result is the size of the list, which is
        // no valid index.
        const std::vector<std::wstring> names = Names(5);
        return static_cast<size_t>(std::find(names.begin(), names.end(), name) - names.begin());
    };
    const auto pairing = [&](const wchar_t* name) {
        return manager->FindLoadedPlaylist(5)->GetEntries()[positionOf(name)].GetSkinName();
    };
    // Refers to the manager's own vector, so the swaps below change the loaded playlist directly,
    // with no reload and no change in the number of entries. Comparing sizes is therefore not
    // enough to notice them.
    std::vector<Services::PlaylistItem>& entries = manager->FindLoadedPlaylist(5)->GetEntries();
    manager->SetActivePlaylist(5);
    manager->SetCurrentIndex(static_cast<int>(positionOf(L"charlie")));
    log.Take();
    sort = manager->PrepareSort(5, {Column::SONG_NAME}, true);
    std::swap(entries[positionOf(L"echo")], entries[positionOf(L"foxtrot")]);
    std::vector<std::wstring> moved = Names(5);
    sort->Run();
    EXPECT_FALSE(manager->FinishSort(5, *sort, true));
    EXPECT_EQ(moved, Names(5));
    // The order alone would not show an entry put back with the wrong contents, so the pairing and
    // the current index of "charlie" are checked as well.
    EXPECT_EQ(L"Ocean Room", pairing(L"charlie"));
    EXPECT_EQ(static_cast<int>(positionOf(L"charlie")), manager->GetCurrentIndex());

    filter = manager->PrepareFilter(5, L"");
    std::swap(entries[entries.size() - 2], entries[entries.size() - 1]);
    moved = Names(5);
    filter->Run();
    EXPECT_FALSE(manager->FinishFilter(5, *filter));
    EXPECT_EQ(moved, Names(5));
    // The refused filter must also take back the visible marks it had already set on the rows
    // ahead of the swap.
    EXPECT_EQ(W({L"charlie"}), visible());
    EXPECT_TRUE(log.Entries().empty());

    // A sort that lands takes the playing mark and the filter with each entry.
    sort = manager->PrepareSort(5, {Column::SONG_NAME}, true);
    sort->Run();
    EXPECT_TRUE(manager->FinishSort(5, *sort, true));
    EXPECT_EQ(W({L"alpha", L"Bravo", L"charlie", L"delta", L"echo", L"foxtrot"}), Names(5));
    EXPECT_EQ(W({L"charlie"}), visible());
    // Sorted by name, "alpha" is 0, "Bravo" 1 and "charlie" 2. The index and the entry's own mark
    // are kept separately and must agree.
    EXPECT_EQ(2, manager->GetCurrentIndex());
    EXPECT_TRUE(manager->FindLoadedPlaylist(5)->GetEntries()[2].IsCurrent());
    EXPECT_EQ(L"Ocean Room", pairing(L"charlie"));
    EXPECT_EQ(6u, sort->TakeSpare().size()) << "the old storage, for the caller to free";
}

}  // namespace
}  // namespace Sonvia::Testing
