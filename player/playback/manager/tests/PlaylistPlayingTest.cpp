// Playing the active playlist with the real engine service on the Null
// device: previous and its 3000 ms rule, both ends with and without repeat,
// entries passed over, a paused engine, the end of a song, failed loads,
// shuffle and repeat.
#include "PlaylistManagerTestSupport.h"

#include "errors/AudioException.h"
#include "helpers/Utf8Text.h"
#include "model/PlaylistViewColumn.h"

#include "UrlFixtures.h"

#include <fstream>

namespace Sonvia::Testing {
namespace {

namespace Column = Services::PlaylistViewColumn;
using namespace sonvia::bass::test;

// The fixture for the tests below. Rows and files a test writes itself are in place before it
// calls StartAll, and the manager and engine are used only after that. Checks then compare three
// things that can differ: the manager's current index, the engine's source and the calls noted by
// playlistHost.
class PlaylistPlayingTest : public PlaylistManagerTest {
protected:
    // Playlist 5 with five songs "S0" to "S4" of the given length; S1 is paired
    // with "/skins/one.sns"; the choice for a song without is "/skins/default.sns".
    void MakeFive(double seconds = 30.0)
    {
        Exec("INSERT INTO PLAYLIST (ID, NAME) VALUES (5, 'Five');");
        const int skin = AddSkin(L"/skins/one.sns", L"One");
        for (int n = 0; n < 5; ++n) {
            locations[n] = Wav("s" + std::to_string(n) + ".wav", seconds);
            const int song = AddSong(locations[n], {{API::NAME, L"S" + std::to_wstring(n)}});
            // An Echoverse id of 0 stands for none, so entries 0, 2, 3 and 4 fall back on the
            // default set below.
            AppendEntry(5, song, n == 1 ? skin : 0);
        }
        playlistHost.unmatchedSkin = L"/skins/default.sns";
        StartAll();
    }

    // Asks the engine, not the manager, which song is loaded. The two can disagree: after Next on
    // a paused entry 0 the manager's index is 1 while this still gives locations[0].
    std::wstring Playing() { return engine->GetSourceName(0); }
    // Both flags are needed, since a paused engine must not pass for a stopped one.
    bool Stopped() { return !engine->IsPlaying() && !engine->IsPaused(); }

    // Pauses, then seeks until the engine's clock shows exactly `position`:
    // a seek asked before the song's start has reached the engine is not
    // taken, so it is asked again until it is.
    void PauseAt(int position)
    {
        // Pause is a toggle, so calling it on an engine that is already paused would set the song
        // running again and the clock would move past the position.
        if (!engine->IsPaused())
            engine->Pause();
        PumpEngineQueue();
        EXPECT_TRUE(PumpUntil([&] {
            if (engine->GetCurrentTime() != position) {
                engine->SetCurrentTime(position);
                PumpEngineQueue();
            }
            return engine->GetCurrentTime() == position;
        }));
        // A failed assertion here returns from this helper only; the test that called it goes on.
        ASSERT_EQ(position, engine->GetCurrentTime());
    }

    // Filled by MakeFive, where locations[n] is the file of entry n in playlist 5. Once the
    // playlist is shuffled the index no longer tells the position.
    std::wstring locations[5];
};

TEST_F(PlaylistPlayingTest, PreviousMovesBackWithinThreeSecondsAndRestartsAfterThem)
{
    MakeFive();
    // The last argument asks for the Echoverse as well. Entry 2 has none of its own, so the
    // default is the one loaded.
    manager->PlayEntry(5, 2, true);
    EXPECT_EQ(locations[2], Playing());
    EXPECT_EQ(L"load:/skins/default.sns", playlistHost.skinCalls.back());

    // Early in the song: the entry before, with its own Echoverse.
    manager->Previous();
    EXPECT_EQ(1, manager->GetCurrentIndex());
    EXPECT_EQ(locations[1], Playing());
    EXPECT_TRUE(engine->IsPlaying());
    EXPECT_EQ(L"load:/skins/one.sns", playlistHost.skinCalls.back());

    // Later: the same entry from its start, its Echoverse left as it is.
    PauseAt(5000);
    // The second Pause resumes the song, leaving it playing at about 5000 ms, well past the 3000
    // ms limit.
    engine->Pause();
    ASSERT_TRUE(engine->IsPlaying() && !engine->IsPaused());
    // Emptied here, so that whatever appears afterwards can only come from the Previous that
    // follows.
    playlistHost.skinCalls.clear();
    EventRecorder loads(engine->SourceUpdated);
    manager->Previous();
    EXPECT_EQ(1, manager->GetCurrentIndex());
    // One SourceUpdated shows that the song was loaded again and not merely sought back; the index
    // stays at 1 and the clock falls from about 5000 to below 3000.
    EXPECT_EQ(1, loads.Count());
    EXPECT_LT(engine->GetCurrentTime(), 3000);
    EXPECT_TRUE(playlistHost.skinCalls.empty());

    // Exactly 3000 ms still moves back; paused, nothing plays and the engine stops.
    PauseAt(3000);
    // The limit is inclusive: at 3000 the index goes from 1 to 0, while at 5000 it stayed.
    manager->Previous();
    EXPECT_EQ(0, manager->GetCurrentIndex());
    EXPECT_TRUE(Stopped());
    // Only the mark moved. The engine keeps entry 1 as its source, because a paused Previous loads
    // nothing.
    EXPECT_EQ(locations[1], Playing());
}

TEST_F(PlaylistPlayingTest, AtEitherEndRepeatDecidesBetweenStoppingAndWrapping)
{
    MakeFive();
    QueueEventLog log(*manager);

    manager->PlayEntry(5, 4, false);
    // Drops what PlayEntry announced, so that the last entry checked below belongs to Next.
    log.Take();
    manager->Next();
    EXPECT_EQ(-1, manager->GetCurrentIndex());
    EXPECT_TRUE(Stopped());
    // The index -1 means that no entry is current, which is how the end of the playlist is
    // announced.
    EXPECT_EQ(Queue(L"QueueStateChange", 5, -1), log.Take().back());

    // Previous comes right after the start, below 3000 ms, so it tries to move back from entry 0
    // instead of restarting it.
    manager->PlayEntry(5, 0, false);
    manager->Previous();
    EXPECT_EQ(-1, manager->GetCurrentIndex());
    EXPECT_TRUE(Stopped());

    // With repeat mode 1 the same two moves wrap: Next goes from 4 to 0, and Previous from 0 to 4.
    manager->SetRepeatMode(5, 1);
    EXPECT_EQ(1, manager->GetRepeatMode(5));
    manager->PlayEntry(5, 4, false);
    manager->Next();
    EXPECT_EQ(0, manager->GetCurrentIndex());
    EXPECT_EQ(locations[0], Playing());
    manager->Previous();
    EXPECT_EQ(4, manager->GetCurrentIndex());
    EXPECT_EQ(locations[4], Playing());

    // A shuffled playlist is shuffled anew before it starts over.
    manager->SetShuffle(5, true);
    const int last = 4;
    manager->PlayEntry(5, last, false);
    log.Take();
    manager->Next();
    const std::vector<std::wstring> events = log.Take();
    ASSERT_FALSE(events.empty());
    // UpdatePlaylist has to be the first event: the new order is made before the index goes to 0,
    // so the song that starts is the first of the new order.
    EXPECT_EQ(Queue(L"UpdatePlaylist", 5, -1), events.front());
    EXPECT_EQ(0, manager->GetCurrentIndex());
    // The expected song is read from the current item, since after a shuffle locations[0] need not
    // be the file at index 0.
    EXPECT_EQ(manager->GetCurrentItem()->GetMeta(Column::SONG_LOCATION), Playing());
}

TEST_F(PlaylistPlayingTest, FilteredAndUnavailableEntriesArePassedOverBothWays)
{
    MakeFive();
    manager->GetPlaylist(5);
    manager->SetActivePlaylist(5);
    Services::Playlist* playlist = manager->GetPlaylist(5, L"S?");
    // Entry 1 is hidden here and entry 2 is marked unavailable below, one for each reason to pass
    // over. Next therefore goes from 0 straight to 3, and Previous from 3 back to 0.
    playlist->GetEntries()[1].SetVisible(false);
    manager->PlayEntry(5, 0, false);
    manager->MarkItemUnavailable(2);
    manager->Next();
    EXPECT_EQ(3, manager->GetCurrentIndex());
    EXPECT_EQ(locations[3], Playing());
    manager->Previous();
    EXPECT_EQ(0, manager->GetCurrentIndex());
    EXPECT_EQ(locations[0], Playing());
    // Picking an unavailable entry makes it available again.
    manager->PlayEntry(5, 2, false);
    EXPECT_TRUE(manager->GetCurrentItem()->IsAvailable());
    EXPECT_EQ(locations[2], Playing());
}

// A search that hides every entry leaves nothing to go on to: the engine stops
// and the entry stays current; the search's changes to what the active
// playlist shows are announced, so the play bar can follow.
TEST_F(PlaylistPlayingTest, WithEveryEntryHiddenNextAndPreviousStopAndKeepTheCurrentEntry)
{
    MakeFive();
    const int other = manager->CreatePlaylist(L"Other");
    manager->PlayEntry(5, 2, false);
    QueueEventLog log(*manager);
    // A search in a playlist that is not active changes nothing the play bar shows, so it must
    // stay silent.
    manager->GetPlaylist(other, L"nothing matches");
    EXPECT_TRUE(log.Take().empty()) << "not the active playlist";
    manager->GetPlaylist(5, L"nothing matches");
    // The number of shown entries falls from five to none, which gives one event. The next search
    // also shows none, so it gives no event.
    EXPECT_EQ((std::vector<std::wstring>{Queue(L"QueueStateChange", 5, -1)}), log.Take());
    manager->GetPlaylist(5, L"nothing matches either");
    EXPECT_TRUE(log.Take().empty()) << "as many shown as before";

    for (const bool forward : {true, false}) {
        // A hidden entry can still be played when asked for directly; only moving on looks at what
        // is shown.
        manager->PlayEntry(5, 2, false);
        forward ? manager->Next() : manager->Previous();
        EXPECT_TRUE(Stopped()) << forward;
        EXPECT_EQ(2, manager->GetCurrentIndex()) << forward;
    }
    log.Take();
    manager->GetPlaylist(5, L"");
    EXPECT_EQ((std::vector<std::wstring>{Queue(L"QueueStateChange", 5, -1)}), log.Take());
    // Because entry 2 stayed current through the search, Next carries on at 3 once the entries are
    // shown again.
    manager->Next();
    EXPECT_EQ(3, manager->GetCurrentIndex());
}

TEST_F(PlaylistPlayingTest, NextWhilePausedMovesTheMarkAndStopsWithoutPlaying)
{
    MakeFive();
    manager->PlayEntry(5, 0, false);
    manager->Pause();
    ASSERT_TRUE(engine->IsPaused());
    manager->Next();
    EXPECT_EQ(1, manager->GetCurrentIndex());
    EXPECT_TRUE(Stopped());
    // The index is already 1, but the engine still holds the song it was paused in. The new song
    // is loaded only by the Play below.
    EXPECT_EQ(locations[0], Playing());
    // Play then plays the marked entry, without an Echoverse.
    playlistHost.skinCalls.clear();
    manager->Play();
    EXPECT_EQ(locations[1], Playing());
    EXPECT_TRUE(playlistHost.skinCalls.empty());
}

TEST_F(PlaylistPlayingTest, PlayWithNothingCurrentPlaysTheFirstPlayableEntryOnly)
{
    MakeFive();
    manager->GetPlaylist(5);
    manager->SetActivePlaylist(5);
    // With entry 0 unavailable, the first playable one is entry 1, which is also the only one with
    // an Echoverse of its own, so a wrongly loaded one would show up in skinCalls.
    manager->MarkItemUnavailable(0);
    manager->Play();
    EXPECT_EQ(1, manager->GetCurrentIndex());
    EXPECT_EQ(locations[1], Playing());
    EXPECT_TRUE(playlistHost.skinCalls.empty()) << "no Echoverse, not even the entry's own";
    manager->Stop();

    // A fully filtered playlist and an empty one play nothing.
    manager->SetCurrentIndex(-1);
    manager->GetPlaylist(5, L"nothing matches");
    manager->Play();
    EXPECT_EQ(-1, manager->GetCurrentIndex());
    EXPECT_TRUE(Stopped());
    const int empty = manager->CreatePlaylist(L"Empty");
    manager->SetActivePlaylist(empty);
    manager->Play();
    EXPECT_EQ(-1, manager->GetCurrentIndex());
    EXPECT_TRUE(Stopped());
}

TEST_F(PlaylistPlayingTest, ASongThatEndsGivesWayToTheNextUntilTheEnd)
{
    // Songs of 0.3 seconds let entries 2, 3 and 4 run to their real end within the wait.
    MakeFive(0.3);
    QueueEventLog log(*manager);
    manager->PlayEntry(5, 2, false);
    ASSERT_TRUE(PumpUntil([&] { return manager->GetCurrentIndex() == -1; }));
    EXPECT_EQ(Queue(L"QueueStateChange", 5, -1), log.Entries().back());
    EXPECT_TRUE(Stopped());
    std::vector<int> visited;
    for (const std::wstring& entry : log.Entries()) {
        // Takes the number after the comma; stoi stops at the first character that is not part of
        // it, so both 2 and -1 are read correctly.
        if (entry.rfind(L"QueueStateChange", 0) == 0)
            visited.push_back(std::stoi(entry.substr(entry.find(L',') + 1)));
    }
    // The activation of playlist 5 first.
    EXPECT_EQ((std::vector<int>{-1, 2, 3, 4, -1}), visited);
}

TEST_F(PlaylistPlayingTest, AStreamThatFailsIsPassedOverUnlessTheUserPickedIt)
{
    LocalHttpServer server;
    Exec("INSERT INTO PLAYLIST (ID, NAME) VALUES (5, 'Five');");
    // The server is given no route for this path, so the stream cannot be opened.
    const std::wstring missing = Helpers::FromUtf8(server.url("/missing.mp3"));
    const std::wstring first = Wav("first.wav", 0.3);
    // Long enough to be still playing when the checks run; a short song would end and move the
    // index on.
    const std::wstring last = Wav("last.wav", 30.0);
    for (const std::wstring& location : {first, missing, last})
        AppendEntry(5, AddSong(location, {{API::NAME, location}}));
    StartAll();

    manager->PlayEntry(5, 0, false);
    // A stream's failure arrives through the engine's queue after PlayEntry has returned, so the
    // test must pump until entry 1 has been passed over.
    ASSERT_TRUE(PumpUntil([&] { return manager->GetCurrentIndex() == 2; }));
    EXPECT_EQ(last, Playing());
    EXPECT_FALSE(manager->GetItemAt(5, 1)->IsAvailable());
    EXPECT_TRUE(playlistHost.messages.empty());

    // Picked by the user: the message, and nothing else plays.
    manager->PlayEntry(5, 1, false);
    ASSERT_TRUE(PumpUntil([&] { return !playlistHost.messages.empty(); }));
    EXPECT_FALSE(manager->GetItemAt(5, 1)->IsAvailable());
    // After a user's pick the index stays on the failed entry and does not move on to entry 2,
    // although that one is playable.
    EXPECT_EQ(1, manager->GetCurrentIndex());
    EXPECT_FALSE(engine->IsPlaying());
}

// What a stream tells of itself is stored once it plays; a live station has
// no size and no rate to tell, and the library keeps none for it.
TEST_F(PlaylistPlayingTest, AStreamStoresOnlyTheSizeAndRateItKnows)
{
    LocalHttpServer server;
    server.route("/song.mp3", serveBytes(taggedMp3().bytes, "audio/mpeg"));
    server.route("/live", serveStation(Station{}));
    Exec("INSERT INTO PLAYLIST (ID, NAME) VALUES (5, 'Five');");
    const struct {
        std::string path;
        std::string size;  // "none" for no value
        bool rate;
    } cases[] = {
        {"/song.mp3", std::to_string(taggedMp3().bytes.size()), true},
        {"/live", "none", false},
    };
    // Entries are appended in the order of the cases, so the case's index is also its entry's
    // index in the playlist.
    for (const auto& c : cases)
        AppendEntry(5, AddSong(Helpers::FromUtf8(server.url(c.path)), {{API::NAME, L"Stream"}}));
    StartAll();
    for (size_t index = 0; index < std::size(cases); ++index) {
        const auto& c = cases[index];
        SCOPED_TRACE(c.path);
        const std::string where = " FROM SONG WHERE LOCATION = '" + server.url(c.path) + "'";
        manager->PlayEntry(5, static_cast<int>(index), false);
        // The sample rate appearing in the row is the sign that the stream's details were stored;
        // size and bit rate are read only after that.
        ASSERT_TRUE(PumpUntil([&] { return Query("SELECT ID" + where + " AND SAMPLE_RATE > 0").size() == 1; }));
        // IFNULL turns a missing value into the text "none", so that it can be told from a stored
        // 0. The two fields come back joined by "|" and are split below.
        const std::vector<std::string> stored = Query("SELECT IFNULL(SIZE, 'none'), IFNULL(BIT_RATE, 'none')" + where);
        ASSERT_EQ(1u, stored.size());
        const std::string size = stored[0].substr(0, stored[0].find('|'));
        const std::string rate = stored[0].substr(stored[0].find('|') + 1);
        EXPECT_EQ(c.size, size);
        if (c.rate)
            EXPECT_GT(std::atol(rate.c_str()), 0) << rate;
        else
            EXPECT_EQ("none", rate);
        engine->Stop();
    }
}

TEST_F(PlaylistPlayingTest, AFailingStreamAtTheEndStopsThePlaylistRatherThanStartingItOver)
{
    LocalHttpServer server;
    Exec("INSERT INTO PLAYLIST (ID, NAME) VALUES (5, 'Five');");
    AppendEntry(5, AddSong(Wav("first.wav", 0.3), {{API::NAME, L"First"}}));
    AppendEntry(5, AddSong(Helpers::FromUtf8(server.url("/missing.mp3")), {{API::NAME, L"Missing"}}));
    StartAll();
    EventRecorder results(engine->LoadResult, KeepMessage);
    manager->PlayEntry(5, 0, false);
    ASSERT_TRUE(PumpUntil([&] { return results.Count() == 1; }));
    // A message that is not empty marks a failed load.
    EXPECT_NE(L"", results.Values()[0]);
    // Repeat is off and nothing follows the missing stream, so the index becomes -1 and does not
    // return to entry 0, which could be played again.
    EXPECT_EQ(-1, manager->GetCurrentIndex());
    EXPECT_FALSE(engine->IsPlaying());
    EXPECT_EQ(1, results.Count());
}

TEST_F(PlaylistPlayingTest, AFileThatFailsWhileMovingOnIsPassedOverButAUserRequestFails)
{
    Exec("INSERT INTO PLAYLIST (ID, NAME) VALUES (5, 'Five');");
    const std::wstring first = Wav("first.wav", 0.3);
    // Two kinds of failure: this file exists but holds no audio, while gone.wav is never created.
    // When the first song ends, both are passed over and entry 3 plays.
    const std::wstring broken = Helpers::FromUtf8(home.Path("files/broken.wav"));
    std::ofstream(home.Path("files/broken.wav")) << "not audio";
    const std::wstring gone = Helpers::FromUtf8(home.Path("files/gone.wav"));
    const std::wstring last = Wav("last.wav", 30.0);
    for (const std::wstring& location : {first, broken, gone, last})
        AppendEntry(5, AddSong(location, {{API::NAME, location}}));
    StartAll();

    manager->PlayEntry(5, 0, false);
    ASSERT_TRUE(PumpUntil([&] { return manager->GetCurrentIndex() == 3; }));
    EXPECT_EQ(last, Playing());
    EXPECT_TRUE(engine->IsPlaying());
    EXPECT_FALSE(manager->GetItemAt(5, 1)->IsAvailable());
    EXPECT_FALSE(manager->GetItemAt(5, 2)->IsAvailable());

    // A file fails within the call, so the user's request throws, where a failed stream reports by
    // a message later.
    EXPECT_THROW(manager->PlayEntry(5, 1, false), Services::AudioException);
    EXPECT_EQ(1, manager->GetCurrentIndex());
    // Picked by the user and failing again, it stays marked, as a failed stream does.
    EXPECT_FALSE(manager->GetItemAt(5, 1)->IsAvailable());
}

TEST_F(PlaylistPlayingTest, AFileTheUserPicksThatFailsIsPassedOverAfterwards)
{
    Exec("INSERT INTO PLAYLIST (ID, NAME) VALUES (5, 'Five');");
    const std::wstring first = Wav("first.wav", 30.0);
    std::ofstream(home.Path("files/broken.wav")) << "not audio";
    const std::wstring broken = Helpers::FromUtf8(home.Path("files/broken.wav"));
    const std::wstring last = Wav("last.wav", 30.0);
    for (const std::wstring& location : {first, broken, last})
        AppendEntry(5, AddSong(location, {{API::NAME, location}}));
    StartAll();

    QueueEventLog log(*manager);
    EXPECT_THROW(manager->PlayEntry(5, 1, false), Services::AudioException);
    EXPECT_FALSE(manager->GetItemAt(5, 1)->IsAvailable());
    const std::vector<std::wstring> events = log.Take();
    // The mark is announced for the single entry, as the last event, even though PlayEntry throws.
    EXPECT_EQ(Queue(L"UpdatePlaylistItem", 5, 1), events.back());

    manager->PlayEntry(5, 0, false);
    // Entry 1 was marked by the failed pick alone, so Next goes from 0 to 2 without trying the
    // file again.
    manager->Next();
    EXPECT_EQ(2, manager->GetCurrentIndex());
    EXPECT_EQ(last, Playing());
}

TEST_F(PlaylistPlayingTest, AnEchoverseThatCannotLoadIsClearedAndOneGoneForGoodRemoved)
{
    MakeFive();
    playlistHost.skinFailure = {L"Echoverse does not exist and will be removed", 1};
    QueueEventLog log(*manager);
    manager->PlayEntry(5, 1, true);
    EXPECT_EQ(locations[1], Playing()) << "the song plays on";
    // The order matters: unsaved changes are checked before anything is loaded, and the failed
    // Echoverse is cleared before it is removed.
    EXPECT_EQ((std::vector<std::wstring>{L"check", L"load:/skins/one.sns", L"clear", L"remove:/skins/one.sns"}),
              playlistHost.skinCalls);
    EXPECT_EQ((std::vector<std::wstring>{L"Echoverse does not exist and will be removed"}), playlistHost.messages);
    EXPECT_TRUE(Query("SELECT * FROM SKIN WHERE LOCATION = '/skins/one.sns'").empty());
    EXPECT_EQ(L"", manager->GetItemAt(5, 1)->GetMeta(Column::SKIN_NAME)) << "the playlists were reloaded";

    // A user who keeps the modified Echoverse open: the song plays without loading one.
    playlistHost.skinCalls.clear();
    playlistHost.changesAnswer = 1;
    manager->PlayEntry(5, 3, true);
    EXPECT_EQ(locations[3], Playing());
    // Only the check is made. The answer stops the Echoverse from loading, not the song.
    EXPECT_EQ((std::vector<std::wstring>{L"check"}), playlistHost.skinCalls);
}

TEST_F(PlaylistPlayingTest, ShuffleMovesEntriesWithTheirMarksAndTurningItOffRestoresTheSort)
{
    Exec("INSERT INTO PLAYLIST (ID, NAME) VALUES (5, 'Five'); INSERT INTO PLAYLIST (ID, NAME) VALUES (6, 'One');");
    // These files do not exist, which is fine as nothing is played here. Numbering from 100 keeps
    // the names at three digits, so sorting them as text, N100 to N119, gives the numeric order.
    for (int n = 0; n < 20; ++n)
        AppendEntry(5, AddSong(L"/music/" + std::to_wstring(n) + L".wav", {{API::NAME, L"N" + std::to_wstring(100 + n)}}));
    AppendEntry(6, AddSong(L"/music/single.wav", {{API::NAME, L"Single"}}));
    StartAll();

    QueueEventLog log(*manager);
    manager->GetPlaylist(6);
    manager->SetShuffle(6, true);
    EXPECT_TRUE(manager->IsShuffled(6));
    EXPECT_EQ((std::vector<std::wstring>{L"Single"}), Names(6));
    EXPECT_EQ((std::vector<std::wstring>{Queue(L"UpdatePlaylist", 6, -1), Queue(L"QueueStateChange", 6, -1)}),
              log.Take());

    // Gives the playlist a known order first, which turning shuffle off must bring back.
    manager->SortPlaylistByColumn(5, Column::SONG_NAME, false, false);
    const std::vector<std::wstring> sorted = Names(5);
    manager->SetActivePlaylist(5);
    manager->SetCurrentIndex(3);
    // The entry's id is kept, not its index: shuffling may move the entry, and the current index
    // has to follow it.
    const int current = manager->GetCurrentItem()->GetEntryId();
    manager->SetShuffle(5, true);
    EXPECT_EQ(current, manager->GetCurrentItem()->GetEntryId());
    EXPECT_NE(sorted, Names(5)) << "20 entries left in place by chance";
    manager->SetShuffle(5, false);
    EXPECT_FALSE(manager->IsShuffled(5));
    EXPECT_EQ(sorted, Names(5));

    // Repeat and shuffle of a playlist that is not loaded: only the announcement.
    log.Take();
    manager->SetRepeatMode(42, 1);
    EXPECT_EQ(0, manager->GetRepeatMode(42));
    EXPECT_FALSE(manager->IsShuffled(42));
    EXPECT_EQ((std::vector<std::wstring>{Queue(L"QueueStateChange", 42, -1)}), log.Take());
    // Asking about playlist 42 must not load it as a side effect.
    EXPECT_EQ(nullptr, manager->FindLoadedPlaylist(42));
}

}  // namespace
}  // namespace Sonvia::Testing
