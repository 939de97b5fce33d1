// Files and internet locations from outside the library: the fetched copy of
// a remote playlist file, playing a file or list directly, adding locations,
// web streams with their Echoverse, importing playlist files and sharing.
// Remote files come from a server on 127.0.0.1.
#include "FileSystemPath.h"
#include "PlaylistManagerTestSupport.h"

#include "OnlineSettings.h"
#include "helpers/ThreadReaper.h"
#include "helpers/Utf8Text.h"
#include "manager/ListImport.h"
#include "manager/WebListFetch.h"
#include "model/PlaylistViewColumn.h"

#include "UrlFixtures.h"
#include "WebLocation.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace Sonvia::Testing {
namespace {

namespace Column = Services::PlaylistViewColumn;
using namespace sonvia::bass::test;

HttpHandler ServeText(const std::string& text, const std::string& type = "text/plain")
{
    // Text and type are copied into the handler, because it runs for each request after this
    // function has returned and its arguments are gone.
    return [text, type](const HttpRequest&, HttpReply& reply) { reply.sendResponse(200, text, type); };
}

// The names in a folder, as a failure tells them.
std::string FileNames(const fs::path& folder)
{
    // The names come in the order the folder iteration gives them, which is unspecified, so use
    // the result in messages and not in comparisons. An empty folder gives an empty string.
    std::string names;
    for (const auto& file : fs::directory_iterator(folder))
        names += (names.empty() ? "" : ", ") + file.path().filename().string();
    return names;
}

// The tests route answers on the local server, start the player, hand addresses to the manager and
// compare the stored rows, the messages and downloads noted by playlistHost, and the files left in
// the Temp folder. Web lists and streams finish later, so those tests wait with PumpUntil or
// WaitForListImports before they look at the result.
class PlaylistLocationsTest : public PlaylistManagerTest {
protected:
    std::wstring Url(const std::string& path) { return Helpers::FromUtf8(server.url(path)); }
    std::vector<std::string> Stored(int playlistId)
    {
        return Query("SELECT SONG.NAME, PLAY_INDEX FROM PLAYLIST_ENTRY JOIN SONG ON SONG.ID = SONG_ID "
                     "WHERE PLAYLIST_ID = " + std::to_string(playlistId) + " ORDER BY PLAY_INDEX");
    }
    // Also empties the recorded downloads, so each call gives those since the call before. Some
    // tests call it for that effect alone.
    std::vector<std::wstring> DownloadedTargets()
    {
        std::vector<std::wstring> targets;
        for (const auto& download : playlistHost.downloads)
            targets.push_back(download.second);
        playlistHost.downloads.clear();
        return targets;
    }

    // As a member of the derived class, it is destroyed before the members of the base fixture.
    LocalHttpServer server;
};

TEST_F(PlaylistLocationsTest, ARemotePlaylistFileIsFetchedIntoACopyOfItsOwnNamedByItsExtension)
{
    server.route("/list", ServeText("[playlist]\nFile1=/music/a.mp3\n"));
    server.route("/get.m3u", ServeText("/music/a.mp3\n"));
    StartAll();
    // Nothing listens on this port, so the connection fails. The download is still tried and
    // counted, and the extension is still taken from the path.
    const std::wstring ftp = L"ftp://127.0.0.1:" + std::to_wstring(closedPort()) + L"/a.m3u";
    // The extension goes in as a hint and comes back as extensionAfter. For "/get.m3u?x=1" with no
    // hint it becomes "m3u", read from the path before the query. "/list" has no extension in its
    // path, so without a hint nothing is tried and it stays empty.
    const struct {
        std::wstring location;
        std::wstring extension;
        bool fetched;
        std::wstring extensionAfter;
        size_t downloads;
    } cases[] = {
        {Url("/list"), L"pls", true, L"pls", 1},
        {Url("/get.m3u?x=1"), L"", true, L"m3u", 1},
        {ftp, L"", false, L"m3u", 1},
        {Url("/missing.xspf"), L"", false, L"xspf", 1},
        {L"/music/local.m3u", L"", false, L"m3u", 0},
        // An extension a web link names that is no plain extension fetches nothing.
        {Url("/list"), L"/../../x", false, L"/../../x", 0},
        {Url("/list"), L"", false, L"", 0},
    };
    std::vector<std::wstring> copies;
    for (const auto& test : cases) {
        SCOPED_TRACE(Helpers::ToUtf8(test.location));
        std::wstring extension = test.extension;
        // The result is the path of the copy when the fetch worked, and otherwise the location
        // that was passed in, unchanged.
        const std::wstring result = manager->GetLocalPlaylistFile(test.location, extension);
        EXPECT_EQ(test.extensionAfter, extension);
        EXPECT_EQ(test.downloads, DownloadedTargets().size());
        if (!test.fetched) {
            EXPECT_EQ(test.location, result);
            continue;
        }
        const fs::path copy = sonvia::ToPath(result);
        EXPECT_EQ(fs::path(home.Path("Temp")), copy.parent_path());
        EXPECT_EQ(0u, copy.filename().string().rfind("playlist-", 0)) << copy;
        // The copy is named by the extension used: "pls" was given for the first case, "m3u" was
        // found in the address for the second.
        EXPECT_EQ("." + Helpers::ToUtf8(test.extension.empty() ? test.extensionAfter : test.extension),
                  copy.extension().string());
        copies.push_back(result);
    }
    // Two of the seven cases are fetched. The first copy is read after the later fetches, so the
    // content also shows that none of them wrote over it.
    ASSERT_EQ(2u, copies.size());
    EXPECT_EQ("[playlist]\nFile1=/music/a.mp3\n", ReadTextFile(sonvia::PathBytes(copies[0])));
    // Every fetch has a copy of its own.
    std::wstring extension = L"pls";
    const std::wstring again = manager->GetLocalPlaylistFile(Url("/list"), extension);
    EXPECT_NE(copies[0], again);
    EXPECT_EQ("[playlist]\nFile1=/music/a.mp3\n", ReadTextFile(sonvia::PathBytes(again)));
    copies.push_back(again);
    // Failed fetches left nothing behind: the copies are all there is.
    size_t files = 0;
    // Each file has to be a known copy and the number has to agree. Together that means the folder
    // holds exactly the three copies, with no part of a failed download.
    for (const auto& file : fs::directory_iterator(home.Path("Temp"))) {
        ++files;
        EXPECT_NE(copies.end(), std::find(copies.begin(), copies.end(), Helpers::FromUtf8(file.path().string())))
            << file.path();
    }
    EXPECT_EQ(copies.size(), files);
}

TEST_F(PlaylistLocationsTest, PlayFilePlaysAFileOrTheFirstEntryOfAListThatPlaysDirectly)
{
    const std::string song = WriteWav("first.wav", 2, 25.0);
    // The server sends the bytes of the real WAV file, so the length of 25 s (25000 ms) identifies
    // this song however it was reached.
    const std::string bytes = ReadTextFile(song);
    server.route("/first.wav", serveBytes(std::vector<unsigned char>(bytes.begin(), bytes.end()), "audio/wav"));
    // A path of this machine in a list from the web is passed over; a
    // relative entry is read against the list's address.
    server.route("/get.m3u", ServeText("#EXTM3U\n#EXTINF:30,First\n" + song + "\nfirst.wav\n"));
    server.route("/local.m3u", ServeText(song + "\n"));
    StartAll();
    // Counted before anything plays and compared at the end: playing a file or a list directly
    // adds no entry to the library.
    const size_t libraryEntries = manager->GetPlaylist(-2)->GetEntries().size();

    manager->PlayFile(Url("/get.m3u?x=1"), nullptr, nullptr);
    // The list is fetched first and its stream is loaded after that, so the name of the source is
    // checked along with the playing state.
    ASSERT_TRUE(PumpUntil([&] { return engine->IsPlaying() && engine->GetSourceName(0) == Url("/first.wav"); }));
    EXPECT_EQ(1u, DownloadedTargets().size());
    EXPECT_EQ(25000, engine->GetTotalTime());
    // The stop lets the stream go, however soon it follows the play: its
    // first bytes, kept in the same folder, are gone when it returns.
    engine->Stop();
    EXPECT_TRUE(fs::is_empty(home.Path("Temp"))) << "left: " << FileNames(home.Path("Temp"));

    manager->PlayFile(Url("/local.m3u"), nullptr, nullptr);
    // Nothing will start playing here, so the message box is the sign that the list has been read.
    ASSERT_TRUE(PumpUntil([&] { return !playlistHost.messages.empty(); }));
    EXPECT_FALSE(engine->IsPlaying());
    EXPECT_EQ((std::vector<std::wstring>{L"Could not find a valid entry in the playlist."}), playlistHost.messages);
    // Clears the download of this list, so that the later check for no downloads covers the files
    // of this machine.
    DownloadedTargets();
    EXPECT_TRUE(fs::is_empty(home.Path("Temp"))) << "each copy went once it was read; left: "
                                                 << FileNames(home.Path("Temp"));

    // A list of this machine plays from its first entry that plays, not the first file it names.
    WriteTextFile(home.Path("files/text.wav"), "not audio\n");
    // The first line names a file that is not audio and the second names the list itself. Both are
    // passed over, and the third entry plays. A relative name is read against the folder of the
    // list.
    WriteTextFile(home.Path("files/direct.m3u"), "text.wav\ndirect.m3u\nfirst.wav\n");
    manager->PlayFile(Helpers::FromUtf8(home.Path("files/direct.m3u")), nullptr, nullptr);
    EXPECT_TRUE(engine->IsPlaying());
    EXPECT_EQ(25000, engine->GetTotalTime()) << "first.wav plays";

    const std::wstring other = Wav("other.wav", 30.0);
    manager->PlayFile(other, nullptr, nullptr);
    EXPECT_EQ(other, engine->GetSourceName(0));
    EXPECT_TRUE(DownloadedTargets().empty());
    // A file played directly is no entry of a playlist, so there is no current index.
    EXPECT_EQ(-1, manager->GetCurrentIndex());
    EXPECT_EQ(libraryEntries, manager->GetPlaylist(-2)->GetEntries().size());
}

TEST_F(PlaylistLocationsTest, AddingLocationsAddsNewSongsToTheLibraryAndEveryOneToThePlaylist)
{
    Exec("INSERT INTO PLAYLIST (ID, NAME) VALUES (5, 'Five');");
    const std::wstring a = Helpers::FromUtf8(WriteTaggedMp3("a.mp3", "Song A", "Artist", "Album"));
    const std::wstring b = Helpers::FromUtf8(WriteTaggedMp3("b.mp3", "Song B", "Artist", "Album"));
    const int first = AddSong(Wav("first.wav"), {{API::NAME, L"First"}});
    AppendEntry(5, first);
    // The name in the library differs from the tag "Song B" in the file, which shows below that
    // adding a known song keeps its stored name and does not read the tags over it.
    const int known = AddSong(b, {{API::NAME, L"Known B"}});
    StartAll();
    manager->GetPlaylist(5);

    QueueEventLog log(*manager);
    // The return value is the index of the first entry added: 1, behind First. The file that does
    // not exist is dropped without a gap, so A and B get play indexes 1 and 2.
    const int position = manager->AddLocations(5, {a, b, Helpers::FromUtf8(home.Path("files/missing.mp3"))}, true);
    EXPECT_EQ(1, position);
    EXPECT_EQ((std::vector<std::wstring>{Queue(L"UpdatePlaylist", 5, -1), Queue(L"UpdatePlaylist", -2, -1)}),
              log.Take());
    EXPECT_EQ((std::vector<std::string>{"First|0", "Song A|1", "Known B|2"}), Stored(5));
    // First and Known B were in the library before. Song A is the one new song there, although
    // playlist 5 gained two entries.
    EXPECT_EQ(3u, Stored(-2).size());
    EXPECT_EQ((std::vector<std::string>{"Artist"}),
              Query("SELECT ARTIST.NAME FROM SONG JOIN ARTIST ON ARTIST.ID = SONG.ARTIST_ID WHERE SONG.NAME = 'Song A'"));

    // A known song into the library playlist: where it is already.
    const int existing = manager->AddLocations(-2, {b}, true);
    EXPECT_EQ(L"Known B", NameAt(-2, existing));
    EXPECT_EQ(3u, Stored(-2).size());
    EXPECT_EQ(1u, Query("SELECT * FROM SONG WHERE ID = " + std::to_string(known)).size());
    log.Take();

    // Without tags the name is the file's; nothing accepted gives -1 and no event.
    const std::wstring plain = Wav("plain name.wav");
    // Playlist 5 has entries 0 to 2 by now, so the new one is at 3.
    EXPECT_EQ(3, manager->AddLocations(5, {plain}, false));
    EXPECT_EQ(L"plain name", NameAt(5, 3));
    log.Take();
    // One path does not exist and the other is a folder. Neither makes a song, so there is no
    // first index to return.
    EXPECT_EQ(-1, manager->AddLocations(5, {L"/no/such/file.mp3", Helpers::FromUtf8(home.Path("files"))}, true));
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(PlaylistLocationsTest, AWebStreamWithItsEchoversePlaysFromTheStreamedEntriesAndIsAddedOnce)
{
    server.route("/stream.mp3", serveBytes(taggedMp3().bytes, "audio/mpeg"));
    server.route("/paired.mp3", serveBytes(taggedMp3().bytes, "audio/mpeg"));
    const std::wstring skinLocation = L"/skins/live.sns";
    const int skin = AddSkin(skinLocation, L"Live");
    const int other = AddSkin(L"/skins/other.sns", L"Other");
    // This stream is in the library with an Echoverse of its own before it is played, for the last
    // part of the test.
    AppendEntry(-2, AddSong(Url("/paired.mp3"), {{API::NAME, L"Paired"}}, false), other);
    StartAll();
    playlistHost.audioLocked = true;
    EventRecorder results(engine->LoadResult, KeepMessage);

    manager->PlayWebLocation(Url("/stream.mp3"), skinLocation, L"");
    // -4 is the playlist of streamed entries. A stream that comes with an Echoverse plays from
    // there, and its library entry in -2 is paired separately, as the query below checks.
    EXPECT_EQ(-4, manager->GetActivePlaylistId());
    EXPECT_EQ(-4, manager->GetFocusedPlaylistId());
    ASSERT_EQ(1, manager->GetPlaylist(-4)->GetItemCount());
    EXPECT_EQ(0, manager->GetCurrentIndex());
    EXPECT_EQ(L"Live", manager->GetCurrentItem()->GetMeta(Column::SKIN_NAME));
    EXPECT_EQ(L"load:" + skinLocation, playlistHost.skinCalls.back());
    ASSERT_TRUE(PumpUntil([&] { return results.Count() == 1; }));
    EXPECT_EQ(L"", results.Values()[0]);
    EXPECT_EQ(Url("/stream.mp3"), engine->GetSourceName(0));
    EXPECT_EQ((std::vector<std::string>{"1|" + std::to_string(skin)}),
              Query("SELECT SONG.PROTECTED, PLAYLIST_ENTRY.SKIN_ID FROM SONG JOIN PLAYLIST_ENTRY ON SONG_ID = SONG.ID "
                    "WHERE PLAYLIST_ID = -2 AND SONG.LOCATION = '" + server.url("/stream.mp3") + "'"))
        << "the library's entry of the stream is paired too, and the locked package protects the song";

    // Again, the address in other letter case: found, not added.
    std::wstring upper = Url("/stream.mp3");
    // The first four characters are the scheme, so "http" becomes "HTTP" and the rest of the
    // address is unchanged.
    std::transform(upper.begin(), upper.begin() + 4, upper.begin(), ::towupper);
    manager->PlayWebLocation(upper, skinLocation, L"");
    EXPECT_EQ(1, manager->GetPlaylist(-4)->GetItemCount());
    EXPECT_EQ(0, manager->GetCurrentIndex());
    // A second result shows that the existing entry was played again, not just found.
    ASSERT_TRUE(PumpUntil([&] { return results.Count() == 2; }));

    // A library entry that has an Echoverse keeps it.
    manager->PlayWebLocation(Url("/paired.mp3"), skinLocation, L"");
    // The stream gets its own entry in -4 next to the first one, while the entry in -2 keeps the
    // Echoverse it had.
    EXPECT_EQ(2, manager->GetPlaylist(-4)->GetItemCount());
    EXPECT_EQ((std::vector<std::string>{std::to_string(other)}),
              Query("SELECT SKIN_ID FROM PLAYLIST_ENTRY JOIN SONG ON SONG.ID = SONG_ID WHERE PLAYLIST_ID = -2 AND "
                    "SONG.NAME = 'Paired'"));
    ASSERT_TRUE(PumpUntil([&] { return results.Count() == 3; }));
}

// A location is the song's identity as written: two files whose names differ
// only in letter case are two songs, on this machine as at a web address,
// where only the scheme and host are read in any letter case. Each entry
// plays its own file.
TEST_F(PlaylistLocationsTest, LocationsThatDifferOnlyInLetterCaseAreTwoSongsThatEachPlayTheirOwnFile)
{
    // The two files differ in length, 2 s and 3 s, so the engine's total time tells which one was
    // loaded. The test needs a file system that tells letter case apart, or the second file would
    // replace the first.
    const std::wstring upper = Wav("Case.wav", 2.0);
    const std::wstring lower = Wav("case.wav", 3.0);
    for (const auto& [path, file] : {std::pair{"/Case.wav", upper}, std::pair{"/case.wav", lower}}) {
        const std::string bytes = ReadTextFile(sonvia::PathBytes(file));
        server.route(path, serveBytes(std::vector<unsigned char>(bytes.begin(), bytes.end()), "audio/wav"));
    }
    const std::wstring skinLocation = L"/skins/live.sns";
    AddSkin(skinLocation, L"Live");
    StartAll();
    EventRecorder results(engine->LoadResult, KeepMessage);
    // The expected length by stored location. An unknown location makes at() throw instead of
    // comparing with a default of 0.
    const std::map<std::wstring, int> lengths = {
        {upper, 2000}, {lower, 3000}, {Url("/Case.wav"), 2000}, {Url("/case.wav"), 3000}};
    // Plays each entry of the playlist in turn, sees the engine load the
    // entry's own file (its length), and tells the locations played.
    const auto playEach = [&](int playlistId) {
        std::vector<std::wstring> played;
        const int count = manager->GetPlaylist(playlistId)->GetItemCount();
        for (int index = 0; index < count; ++index) {
            // The count is taken before the play, so that the wait below is for the result of this
            // entry and not for an earlier one.
            const int before = results.Count();
            manager->PlayEntry(playlistId, index, playlistId == -4);
            const std::wstring location = manager->GetCurrentItem()->GetMeta(Column::SONG_LOCATION);
            // A stream loads on the engine's thread; a file at once.
            if (sonvia::IsWebLocation(location)) {
                EXPECT_TRUE(PumpUntil([&] { return results.Count() > before; }));
            }
            EXPECT_EQ(location, engine->GetSourceName(0));
            EXPECT_EQ(lengths.at(location), engine->GetTotalTime()) << Helpers::ToUtf8(location);
            played.push_back(location);
        }
        return played;
    };

    // Files of this machine; added again, each finds its own row.
    manager->AddLocations(-2, {upper, lower}, true);
    // The order is reversed on purpose: were the two locations taken for one song, a row would be
    // missing or changed. The rows by ID stay upper, then lower.
    manager->AddLocations(-2, {lower, upper}, true);
    EXPECT_EQ((std::vector<std::string>{Helpers::ToUtf8(upper), Helpers::ToUtf8(lower)}),
              Query("SELECT LOCATION FROM SONG ORDER BY ID"));
    EXPECT_EQ((std::vector<std::wstring>{upper, lower}), playEach(-2));

    // Found on a page, as its scan lists them; the scheme and host in capitals name the first again.
    std::wstring capitals = Url("/Case.wav");
    // Capitals go as far as the start of the path, so scheme and host change while "/Case.wav"
    // keeps its letters.
    std::transform(capitals.begin(), capitals.begin() + static_cast<std::ptrdiff_t>(capitals.find(L"/Case")),
                   capitals.begin(), ::towupper);
    std::vector<API::MetaMap> found(3);
    const std::wstring pageLocations[] = {Url("/Case.wav"), Url("/case.wav"), capitals};
    for (size_t i = 0; i < found.size(); ++i) {
        found[i][API::NAME] = L"found";
        found[i][API::LOCATION] = pageLocations[i];
    }
    manager->FillPlaylist(-3, found, true);
    // Three entries, but two songs: the address in capitals is resolved to the first song and
    // shows that song's stored location, not the spelling it was found with.
    EXPECT_EQ((std::vector<std::string>{server.url("/Case.wav"), server.url("/case.wav"), server.url("/Case.wav")}),
              Query("SELECT SONG.LOCATION FROM PLAYLIST_ENTRY JOIN SONG ON SONG.ID = SONG_ID WHERE PLAYLIST_ID = -3 "
                    "ORDER BY PLAY_INDEX"));
    EXPECT_EQ((std::vector<std::wstring>{Url("/Case.wav"), Url("/case.wav"), Url("/Case.wav")}), playEach(-3));

    // A stream with its Echoverse: each address gets its own streamed entry.
    for (const std::wstring& location : {Url("/Case.wav"), Url("/case.wav"), capitals}) {
        // As in playEach, the count before the call tells the result of this stream from earlier
        // ones.
        const int before = results.Count();
        manager->PlayWebLocation(location, skinLocation, L"");
        ASSERT_TRUE(PumpUntil([&] { return results.Count() > before; }));
    }
    EXPECT_EQ(Url("/Case.wav"), engine->GetSourceName(0)) << "the address in capitals plays the first entry";
    EXPECT_EQ(0, manager->GetCurrentIndex());
    EXPECT_EQ((std::vector<std::wstring>{Url("/Case.wav"), Url("/case.wav")}), playEach(-4));
    // Two files and two web addresses make four songs, although each was added more than once and
    // in several ways.
    EXPECT_EQ(4u, Query("SELECT ID FROM SONG").size());
}

TEST_F(PlaylistLocationsTest, AWebStreamWithoutAnEchoversePlaysFromTheLibraryAndNothingAddedPlaysNothing)
{
    server.route("/plain.mp3", serveBytes(taggedMp3().bytes, "audio/mpeg"));
    StartAll();
    EventRecorder results(engine->LoadResult, KeepMessage);
    // Without an Echoverse the stream goes into the library playlist and plays from there, and no
    // skin call is made.
    manager->PlayWebLocation(Url("/plain.mp3"), L"", L"");
    EXPECT_EQ(-2, manager->GetActivePlaylistId());
    EXPECT_EQ(Url("/plain.mp3"), manager->GetCurrentItem()->GetMeta(Column::SONG_LOCATION));
    EXPECT_TRUE(playlistHost.skinCalls.empty());
    ASSERT_TRUE(PumpUntil([&] { return results.Count() == 1; }));

    QueueEventLog log(*manager);
    // The path is neither a web address nor a file that exists, so nothing can be added. With and
    // without an Echoverse, no event may follow and the streamed entries stay empty.
    manager->PlayWebLocation(L"/no/such/song.mp3", L"/skins/any.sns", L"");
    manager->PlayWebLocation(L"/no/such/song.mp3", L"", L"");
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_EQ(0, manager->GetPlaylist(-4)->GetItemCount());
}

TEST_F(PlaylistLocationsTest, ImportingAPlaylistFileMakesAPlaylistOfItsEntries)
{
    const int byUuid = AddSkin(L"/skins/uuid.sns", L"By uuid", L"uuid-1");
    const int byLocation = AddSkin(L"http://skins.example/web.sns", L"By location");
    AddSkin(L"/skins/local.sns", L"Local");
    // The title is empty, so the playlist needs a name from elsewhere. The three tracks name their
    // Echoverse in different ways: by id, by a web location and by a path of this machine.
    const std::string xspf =
        "<playlist version=\"1\" xmlns=\"http://xspf.org/ns/0/\"><title></title><trackList>"
        "<track><location>http://radio.example/1.mp3</location><title>One</title>"
        "<meta rel=\"SKIN_UUID\">uuid-1</meta></track>"
        "<track><location>http://radio.example/2.mp3</location><title>Two</title>"
        "<meta rel=\"SKIN_LOCATION\">http://skins.example/web.sns</meta></track>"
        "<track><location>http://radio.example/3.mp3</location><title>Three</title>"
        "<meta rel=\"SKIN_LOCATION\">/skins/local.sns</meta></track>"
        "</trackList></playlist>";
    server.route("/list.xspf", ServeText(xspf, "application/xspf+xml"));
    StartAll();

    const int id = ImportList(Url("/list.xspf"), L"", L"http://ref.example/");
    // With no title and a web address as the source, the name falls back to "playlist". The local
    // import below uses the file name instead.
    EXPECT_EQ(L"playlist", manager->GetPlaylistName(id));
    EXPECT_EQ((std::vector<std::string>{"One|0", "Two|1", "Three|2"}), Stored(id));
    // A list from the web names no Echoverse of this machine, by its place or by its id.
    EXPECT_FALSE(manager->GetItemAt(id, 0)->HasSkin());
    EXPECT_EQ(std::to_wstring(byLocation), manager->GetItemAt(id, 1)->GetMeta(Column::SKIN_ID));
    EXPECT_FALSE(manager->GetItemAt(id, 2)->HasSkin());
    // The referrer given to the import is stored with all three songs of the list.
    EXPECT_EQ(3u, Query("SELECT * FROM SONG JOIN REFERRER ON REFERRER.ID = SONG.REFERRER_ID "
                        "WHERE REFERRER.LOCATION = 'http://ref.example/'")
                      .size());

    // A local file without a title is named after the file.
    const std::string local = home.Path("files/My List.xspf");
    WriteTextFile(local, xspf);
    const int named = ImportList(Helpers::FromUtf8(local));
    EXPECT_EQ(L"My List", manager->GetPlaylistName(named));
    // The text is the same as the one served above, so the difference comes from its source: a
    // file of this machine may name an Echoverse by id or by local path, and all three entries are
    // paired.
    EXPECT_EQ(std::to_wstring(byUuid), manager->GetItemAt(named, 0)->GetMeta(Column::SKIN_ID));
    EXPECT_EQ(std::to_wstring(byLocation), manager->GetItemAt(named, 1)->GetMeta(Column::SKIN_ID));
    EXPECT_TRUE(manager->GetItemAt(named, 2)->HasSkin());

    // A failed download: the user is told, and no empty playlist is left.
    const size_t lists = Query("SELECT ID FROM PLAYLIST").size();
    EXPECT_EQ(-1, ImportList(Url("/missing.xspf")));
    EXPECT_EQ(lists, Query("SELECT ID FROM PLAYLIST").size());
    EXPECT_EQ((std::vector<std::wstring>{L"The playlist \"" + Url("/missing.xspf") +
                                         L"\" could not be fetched: the server answered with an error (HTTP 404)."}),
              playlistHost.messages);
}

// A fetch only a close ends: no time limit on transfers while it lives.
class NoTransferTimeLimit {
public:
    NoTransferTimeLimit()
    {
        // The lookup is a static setting shared by the whole process. It answers "0" for the total
        // time limit and an empty text for other keys. The destructor removes it, also when a
        // failed ASSERT leaves the test early.
        Net::OnlineSettings::SetLookup([](const std::wstring& key) {
            return key == Net::OnlineSettings::TotalTimeout ? std::wstring(L"0") : std::wstring();
        });
    }
    ~NoTransferTimeLimit() { Net::OnlineSettings::SetLookup(nullptr); }
};

TEST_F(PlaylistLocationsTest, AListThatCannotBeFetchedIsToldWithItsAddressAndLeavesNoFile)
{
    // Accepts, reads the request and never answers.
    server.route("/silent.m3u", [](const HttpRequest&, HttpReply& reply) { reply.waitForClose(std::chrono::minutes(10)); });
    // One byte more than the limit, with the length known from the start.
    server.route("/big.m3u", ServeText(std::string(Services::WebListFetch::MaxBytes + 1, '#')));
    // No length announced: the limit ends it part-way.
    server.route("/endless.m3u", [](const HttpRequest&, HttpReply& reply) {
        if (!reply.send("HTTP/1.1 200 OK\r\nContent-Type: audio/x-mpegurl\r\nConnection: close\r\n\r\n"))
            return;
        const std::string lines(1 << 16, '#');
        // Sends 64 KiB at a time until the client closes the connection, which makes send return
        // false. Twice the limit is the end in case it does not close, so the test cannot run on
        // without bound.
        for (size_t sent = 0; sent <= 2 * Services::WebListFetch::MaxBytes && reply.send(lines); sent += lines.size()) {
        }
    });
    server.route("/page.xspf", ServeText("<html><body>Not here</body></html>", "text/html"));
    server.route("/empty.m3u", ServeText("#EXTM3U\n"));
    // The one entry is a line of more than 1200 bytes. It is left out as too long, so the message
    // has to tell of that line and not call the list empty.
    server.route("/signed.m3u", ServeText("#EXTM3U\nhttp://cdn.test/a.mp3?sig=" + std::string(1200, 's') + "\n"));
    StartAll();
    const std::wstring closed = L"127.0.0.1:" + std::to_wstring(closedPort());
    const std::wstring fetched = L"\" could not be fetched: ";
    const std::wstring read = L"\" could not be read: ";
    // Told is compared as the start of the message, so the last case checks the wording up to the
    // reason and leaves the reason itself open. In the first case the user name and password in
    // the address do not appear in the address shown.
    const struct {
        std::wstring address;
        // The box, after the address as shown.
        std::wstring told;
        std::wstring shown;
    } cases[] = {
        {L"http://bob:secret@" + closed + L"/list.m3u", fetched + L"the server could not be reached.",
         L"http://" + closed + L"/list.m3u"},
        {Url("/big.m3u"), fetched + L"it is larger than 8 MB, which no playlist file is.", Url("/big.m3u")},
        {Url("/endless.m3u"), fetched + L"it is larger than 8 MB, which no playlist file is.", Url("/endless.m3u")},
        {Url("/missing.m3u"), fetched + L"the server answered with an error (HTTP 404).", Url("/missing.m3u")},
        {Url("/empty.m3u"), read + L"it holds no entries.", Url("/empty.m3u")},
        {Url("/signed.m3u"), read + L"1 line was left out, longer than 999 bytes.", Url("/signed.m3u")},
        {Url("/page.xspf"), read, Url("/page.xspf")},
    };
    const size_t lists = Query("SELECT ID FROM PLAYLIST").size();
    for (const auto& c : cases) {
        SCOPED_TRACE(Helpers::ToUtf8(c.address));
        // As a new playlist (an opened file, a "pladd" link) and played directly.
        playlistHost.messages.clear();
        // The import tells its failure in one message and PlayFile tells the same in a second, so
        // two messages are awaited and both are compared.
        EXPECT_EQ(-1, ImportList(c.address));
        manager->PlayFile(c.address, nullptr, nullptr);
        ASSERT_TRUE(PumpUntil([&] { return playlistHost.messages.size() == 2; }));
        for (const std::wstring& message : playlistHost.messages)
            EXPECT_EQ(0u, message.find(L"The playlist \"" + c.shown + c.told)) << Helpers::ToUtf8(message);
        EXPECT_TRUE(fs::is_empty(home.Path("Temp"))) << "no copy is left";
    }
    EXPECT_EQ(lists, Query("SELECT ID FROM PLAYLIST").size());
    EXPECT_FALSE(engine->IsPlaying());

    // A server that never answers keeps nothing waiting: a song opened
    // meanwhile plays, a list of this machine opened meanwhile comes in, and
    // a close ends the fetch without waiting for it, telling nothing.
    const NoTransferTimeLimit noLimit;
    // The limit is off from here to the end of the test, so a fetch from the silent address cannot
    // end by running out of time before the close.
    const std::wstring song = Wav("meanwhile.wav", 30.0);
    const std::string local = home.Path("files/meanwhile.m3u");
    WriteTextFile(local, Helpers::ToUtf8(song) + "\n");
    playlistHost.messages.clear();
    // Taken before the two calls, so that the wait below is for a request made by them. The close
    // is then tested with a fetch that has reached the server.
    const size_t requests = server.requests().size();
    EXPECT_TRUE(manager->OpenLocation(Url("/silent.m3u")));
    manager->PlayFile(Url("/silent.m3u"), nullptr, nullptr);
    ASSERT_TRUE(server.waitForRequests(requests + 1, std::chrono::seconds(30)));
    EXPECT_TRUE(manager->OpenLocation(song));
    // A file of this machine is loaded within the call, so no wait is needed although a fetch is
    // still open.
    EXPECT_EQ(song, engine->GetSourceName(0));
    EXPECT_TRUE(engine->IsPlaying());
    EXPECT_NE(-1, ImportList(Helpers::FromUtf8(local))) << "a list of this machine does not wait for the server";
    EXPECT_TRUE(manager->IsImportingPlaylistFiles()) << "the fetch still waits";
    // Close gives up the two requests to the silent address. The fetch threads may end a little
    // later, which is why the reaper is asked before the Temp folder is checked.
    manager->Close();
    // The close lets the fetch go; it ends soon after.
    ASSERT_TRUE(Helpers::ThreadReaper::WaitForAll(std::chrono::seconds(30)).empty());
    EXPECT_TRUE(playlistHost.messages.empty());
    EXPECT_TRUE(fs::is_empty(home.Path("Temp")));
    // The one new playlist is the local list. The address that never answered made none.
    EXPECT_EQ(lists + 1, Query("SELECT ID FROM PLAYLIST").size());
}

TEST_F(PlaylistLocationsTest, AnEntryThatIsAListFromTheWebPlaysItsFirstStreamOnceTheListIsIn)
{
    const std::string song = WriteWav("first.wav", 2, 25.0);
    const std::string bytes = ReadTextFile(song);
    server.route("/first.wav", serveBytes(std::vector<unsigned char>(bytes.begin(), bytes.end()), "audio/wav"));
    // The entry is a relative name, read against the address of the list, which gives the served
    // "/first.wav".
    server.route("/radio.pls", ServeText("[playlist]\nFile1=first.wav\n"));
    server.route("/silent.m3u", [](const HttpRequest&, HttpReply& reply) { reply.waitForClose(std::chrono::minutes(10)); });
    AddSong(Url("/radio.pls"), {{API::NAME, L"Radio"}});
    AddSong(Url("/missing.pls"), {{API::NAME, L"Missing"}});
    AddSong(Url("/silent.m3u"), {{API::NAME, L"Silent"}});
    const std::wstring local = Wav("local.wav", 30.0);
    AddSong(local, {{API::NAME, L"Local"}});
    StartAll();
    // Looks the name up on each call. A name that is not found would give the number of entries,
    // an index past the end, so use the names added above.
    const auto position = [&](const std::wstring& name) {
        const std::vector<std::wstring> names = Names(-2);
        return static_cast<int>(std::find(names.begin(), names.end(), name) - names.begin());
    };

    // Nothing waits for the list; its stream plays once it is in.
    manager->PlayEntry(-2, position(L"Radio"), false);
    // The source is the stream inside the list, not the address of the list that the library entry
    // holds.
    ASSERT_TRUE(PumpUntil([&] { return engine->IsPlaying() && engine->GetSourceName(0) == Url("/first.wav"); }));
    EXPECT_TRUE(playlistHost.messages.empty());

    // One that cannot be had fails as a stream does: told, and passed over from now on.
    manager->PlayEntry(-2, position(L"Missing"), false);
    ASSERT_TRUE(PumpUntil([&] { return !playlistHost.messages.empty(); }));
    EXPECT_EQ((std::vector<std::wstring>{L"The playlist \"" + Url("/missing.pls") +
                                         L"\" could not be fetched: the server answered with an error (HTTP 404)."}),
              playlistHost.messages);
    // The failure marks the entry as unavailable, and a later pass through the playlist skips it.
    EXPECT_FALSE(manager->GetItemAt(-2, position(L"Missing"))->IsAvailable());

    // One on a server that never answers: a song asked for meanwhile plays,
    // and a close ends the fetch without a word.
    const NoTransferTimeLimit noLimit;
    playlistHost.messages.clear();
    const size_t requests = server.requests().size();
    manager->PlayEntry(-2, position(L"Silent"), false);
    // Waits until the fetch is under way, so the song below is chosen while the list is still
    // outstanding.
    ASSERT_TRUE(server.waitForRequests(requests + 1, std::chrono::seconds(30)));
    EXPECT_FALSE(engine->IsPlaying()) << "the song before ended";
    manager->PlayEntry(-2, position(L"Local"), false);
    EXPECT_EQ(local, engine->GetSourceName(0));
    manager->Close();
    ASSERT_TRUE(Helpers::ThreadReaper::WaitForAll(std::chrono::seconds(30)).empty());
    // The source has not changed after the close and the end of the fetch threads, so the given up
    // list did not replace the song.
    EXPECT_EQ(local, engine->GetSourceName(0));
    EXPECT_TRUE(playlistHost.messages.empty());
    EXPECT_TRUE(fs::is_empty(home.Path("Temp")));
}

// A list from the web is read only as far as its first stream when it is
// played, yet what a read of it whole refuses is refused so too: a fault far
// after the first part of tracks, in an address with a query or without.
TEST_F(PlaylistLocationsTest, AListFromTheWebThatCannotBeReadWholeIsRefusedAlsoWhenOnlyItsFirstStreamIsNeeded)
{
    const std::string song = WriteWav("first.wav", 2, 25.0);
    const std::string bytes = ReadTextFile(song);
    server.route("/first.wav", serveBytes(std::vector<unsigned char>(bytes.begin(), bytes.end()), "audio/wav"));
    // Builds 600 tracks and puts the faulty text in place of the track with the given number. With
    // -1 no number matches, and the list is well formed.
    const auto xspf = [](int faultyTrack, const std::string& fault) {
        std::string text = "<playlist xmlns=\"http://xspf.org/ns/0/\"><trackList>\n";
        for (int i = 0; i < 600; ++i)
            text += i == faultyTrack ? fault : "<track><location>first.wav</location></track>\n";
        return text + "</trackList></playlist>\n";
    };
    // The closing tag does not match its opening tag here, and the next list repeats an attribute.
    // Both are errors in XML. They stand at tracks 560 and 520, far behind the first stream, so
    // reading just the start would not meet them.
    server.route("/trak.xspf", ServeText(xspf(560, "<track><location>first.wav</location></trak>\n")));
    server.route("/twice.xspf", ServeText(xspf(520, "<track a='1' a='2'><location>first.wav</location></track>\n")));
    server.route("/good.xspf", ServeText(xspf(-1, "")));
    server.route("/radio.pls", ServeText("[playlist]\nFile1=first.wav\n"));
    StartAll();
    // The last address has a query that ends in ".mp3". It is still an XSPF list, because the
    // extension is read from the path before the query.
    for (const std::wstring& address : {Url("/trak.xspf"), Url("/twice.xspf"), Url("/trak.xspf") + L"?sig=a/b.mp3"}) {
        SCOPED_TRACE(Helpers::ToUtf8(address));
        // Compared as the start of the message. The part after it, which names the fault, is left
        // open.
        const std::wstring told = L"The playlist \"" + address + L"\" could not be read: it is no well-formed XSPF";
        playlistHost.messages.clear();
        EXPECT_EQ(-1, ImportList(address));
        manager->PlayFile(address, nullptr, nullptr);
        ASSERT_TRUE(PumpUntil([&] { return playlistHost.messages.size() == 2; }));
        for (const std::wstring& message : playlistHost.messages)
            EXPECT_EQ(0u, message.find(told)) << Helpers::ToUtf8(message);
        EXPECT_FALSE(engine->IsPlaying());
        EXPECT_TRUE(fs::is_empty(home.Path("Temp"))) << "no copy is left";
    }
    // A list address with a query is a list by its path.
    for (const std::wstring& address : {Url("/good.xspf") + L"?sig=1", Url("/radio.pls") + L"?token=abc#x"}) {
        SCOPED_TRACE(Helpers::ToUtf8(address));
        // Both addresses lead to the same stream. Without the stop, the stream from the first
        // round would satisfy the wait of the second.
        engine->Stop();
        playlistHost.messages.clear();
        manager->PlayFile(address, nullptr, nullptr);
        ASSERT_TRUE(PumpUntil([&] { return engine->IsPlaying() && engine->GetSourceName(0) == Url("/first.wav"); }));
        EXPECT_TRUE(playlistHost.messages.empty());
    }
}

// One rule for every way a list from the web is played: one that comes in
// after the user chose something else (an open, a song, Play, Stop) does
// not start over it; with nothing chosen after it, it plays.
TEST_F(PlaylistLocationsTest, AListFromTheWebThatComesInAfterALaterChoiceDoesNotPlayOverIt)
{
    const std::string stream = WriteWav("first.wav", 2, 25.0);
    const std::string bytes = ReadTextFile(stream);
    server.route("/first.wav", serveBytes(std::vector<unsigned char>(bytes.begin(), bytes.end()), "audio/wav"));
    std::mutex lock;
    bool answer = false;
    // The server holds the answer back until the test sets the flag. That lets each case place the
    // user's later choice between the request for the list and its arrival. After 60 s it answers
    // anyway, so a failing test does not hang.
    server.route("/late.m3u", [&](const HttpRequest&, HttpReply& reply) {
        reply.waitUntil([&] {
            std::lock_guard<std::mutex> guard(lock);
            return answer;
        }, std::chrono::seconds(60));
        reply.sendResponse(200, "#EXTINF:-1,Late\nfirst.wav\n", "audio/x-mpegurl");
    });
    AddSong(Url("/late.m3u"), {{API::NAME, L"Late"}});
    const std::wstring song = Wav("song.wav", 30.0);
    AddSong(song, {{API::NAME, L"Song"}});
    const std::wstring opened = Wav("opened.wav", 30.0);
    StartAll();
    const auto position = [&](const std::wstring& name) {
        const std::vector<std::wstring> names = Names(-2);
        return static_cast<int>(std::find(names.begin(), names.end(), name) - names.begin());
    };

    enum class Path { Opened, PlayedDirectly, AnEntry };
    enum class Later { Nothing, AnOpen, ASong, Play, Stop };
    struct Case {
        Path path;
        Later later;
    };
    // The table pairs the three ways of playing a web list with what the user does afterwards. For
    // an entry that is itself a list there are four later choices, without Play.
    const Case cases[] = {
        {Path::Opened, Later::Nothing},         {Path::Opened, Later::AnOpen},
        {Path::Opened, Later::ASong},           {Path::Opened, Later::Play},
        {Path::Opened, Later::Stop},            {Path::PlayedDirectly, Later::Nothing},
        {Path::PlayedDirectly, Later::AnOpen},  {Path::PlayedDirectly, Later::ASong},
        {Path::PlayedDirectly, Later::Play},    {Path::PlayedDirectly, Later::Stop},
        {Path::AnEntry, Later::Nothing},        {Path::AnEntry, Later::AnOpen},
        {Path::AnEntry, Later::ASong},          {Path::AnEntry, Later::Stop},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message() << "path " << static_cast<int>(test.path) << ", later "
                                        << static_cast<int>(test.later));
        {
            std::lock_guard<std::mutex> guard(lock);
            answer = false;
        }
        // Play finds the song current and the engine stopped.
        manager->PlayEntry(-2, position(L"Song"), false);
        engine->Stop();
        // Together with the wait below this makes sure that the list has been asked for before the
        // later choice. A choice made before that would not test the rule.
        const size_t requests = server.requests().size();
        if (test.path == Path::Opened)
            EXPECT_TRUE(manager->OpenLocation(Url("/late.m3u")));
        else if (test.path == Path::PlayedDirectly)
            manager->PlayFile(Url("/late.m3u"), nullptr, nullptr);
        else
            manager->PlayEntry(-2, position(L"Late"), false);
        ASSERT_TRUE(server.waitForRequests(requests + 1, std::chrono::seconds(30)));

        // With no later choice the list's stream is expected. Another choice puts its own song
        // here, and Stop clears it, which stands for an engine that plays nothing.
        std::wstring expected = Url("/first.wav");
        if (test.later == Later::AnOpen) {
            EXPECT_TRUE(manager->OpenLocation(opened));
            expected = opened;
        } else if (test.later == Later::ASong) {
            manager->PlayEntry(-2, position(L"Song"), false);
            expected = song;
        } else if (test.later == Later::Play) {
            // Play has no argument and takes the current entry. That is the song started and
            // stopped at the top of the case.
            manager->Play();
            expected = song;
        } else if (test.later == Later::Stop) {
            manager->Stop();
            expected.clear();
        }
        {
            // The answer is released under the same lock the handler reads it with, since the
            // handler does not run on this thread.
            std::lock_guard<std::mutex> guard(lock);
            answer = true;
        }
        ASSERT_TRUE(WaitForListImports());
        if (test.later == Later::Nothing) {
            EXPECT_TRUE(PumpUntil([&] { return engine->IsPlaying() && engine->GetSourceName(0) == expected; }))
                << Helpers::ToUtf8(engine->GetSourceName(0));
        } else {
            // The list's stream would be on its way now.
            EXPECT_FALSE(engine->IsAsyncLoad());
            // After Stop the engine must be silent. After the other choices it must still play the
            // chosen song.
            EXPECT_EQ(!expected.empty(), engine->IsPlaying());
            if (!expected.empty()) {
                EXPECT_EQ(expected, engine->GetSourceName(0));
            }
        }
        EXPECT_TRUE(playlistHost.messages.empty());
        playlistHost.messages.clear();
        // Clears the state for the next case, so that its wait cannot be met by what plays now.
        engine->Stop();
    }
}

TEST_F(PlaylistLocationsTest, AListFromTheWebNamesOnlyWebLocations)
{
    const std::string mine = Helpers::ToUtf8(Wav("mine.wav"));
    server.route("/web.m3u", ServeText("#EXTM3U\n#EXTINF:3,Mine\n" + mine + "\n/no/such/song.mp3\nfile://" + mine +
                                       "\n#EXTINF:-1,Secure\nHTTPS://radio.example/secure\n"
                                       "#EXTINF:5,Beside\nbeside.mp3\n"));
    StartAll();
    const int id = ImportList(Url("/web.m3u"));
    ASSERT_GT(id, 0);
    // Two of the five entries remain. "HTTPS" is accepted in capitals and stored as written, and
    // "beside.mp3" is read against the list's address. The lengths are stored in milliseconds: 5
    // becomes 5000 and the unknown length -1 becomes -1000.
    EXPECT_EQ((std::vector<std::string>{"HTTPS://radio.example/secure|Secure|-1000",
                                        server.url("/beside.mp3") + "|Beside|5000"}),
              Query("SELECT SONG.LOCATION, SONG.NAME, SONG.TIME FROM PLAYLIST_ENTRY JOIN SONG ON SONG.ID = SONG_ID "
                    "WHERE PLAYLIST_ID = " + std::to_string(id) + " ORDER BY PLAY_INDEX"));
    // LIKE in SQLite ignores the case of ASCII letters, so the entry that starts with "HTTPS"
    // matches the pattern as well.
    EXPECT_TRUE(Query("SELECT LOCATION FROM SONG WHERE LOCATION NOT LIKE 'http%'").empty());
    EXPECT_TRUE(playlistHost.messages.empty()) << "no file of this machine was looked for, so none is missing";
}

TEST_F(PlaylistLocationsTest, AListsTitleForAStreamStaysUnlessTheStreamSendsOne)
{
    // This stream sends audio without a name for itself, while "/live" sends one. Both addresses
    // have no extension, so nothing in the address helps.
    server.route("/bare", serveBytes(liveLoop(), "audio/mpeg"));
    server.route("/live", serveStation(Station{}));
    server.route("/radio.m3u", ServeText("#EXTM3U\n#EXTINF:-1,Radio\nbare\n#EXTINF:-1,Station\nlive\n"));
    StartAll();
    const int id = ImportList(Url("/radio.m3u"));
    ASSERT_GT(id, 0);
    // The name from the list is kept for the first stream and replaced by the station's name for
    // the second. The length stays at -1000 for both, since a live stream has none to give.
    const struct {
        std::string path;
        std::string stored;
    } cases[] = {
        {"/bare", "Radio|-1000"},
        {"/live", "Test Radio|-1000"},
    };
    for (size_t index = 0; index < std::size(cases); ++index) {
        SCOPED_TRACE(cases[index].path);
        manager->PlayEntry(id, static_cast<int>(index), false);
        const std::wstring url = Url(cases[index].path);
        ASSERT_TRUE(PumpUntil([&] { return engine->IsPlaying() && engine->GetSourceName(0) == url; }));
        // Read while the stream plays, because what the stream sends about itself is stored as it
        // starts.
        EXPECT_EQ((std::vector<std::string>{cases[index].stored}),
                  Query("SELECT NAME, TIME FROM SONG WHERE LOCATION = '" + server.url(cases[index].path) + "'"));
        engine->Stop();
    }
}

// The local path of a file as a file:// URI, its space escaped.
std::string FileUri(const std::string& path)
{
    std::string uri = "file://";
    for (char c : path)
        uri += c == ' ' ? std::string("%20") : std::string(1, c);
    return uri;
}

TEST_F(PlaylistLocationsTest, APlaylistFileOfEachFormatStoresItsSongsWhereTheyAreAndPlays)
{
    fs::create_directories(home.Path("files/lists/sub"));
    fs::create_directories(home.Path("files/other"));
    // There are two files named "01.wav" in different folders, so an entry read against the wrong
    // folder gives a different location and the comparison fails.
    const std::string one = WriteWav("lists/01.wav", 2, 3.0);
    const std::string spaced = WriteWav("b c.wav", 2, 2.0);
    const std::string sub = WriteWav("lists/sub/s.wav", 2, 2.0);
    const std::string otherOne = WriteWav("other/01.wav", 2, 2.0);
    StartAll();
    // Used for the M3U and the PLS case: both files are named "mix" and each has one entry that
    // does not exist.
    const std::string skipped = "1 entry of the playlist \"mix\" was skipped: \"missing.wav\" does not exist.";
    const struct {
        std::string file;  // under files/
        std::string text;
        std::vector<std::string> stored;  // the playlist's song locations, in order
        std::string message;
    } cases[] = {
        {"lists/mix.m3u",
         "#EXTM3U\n#PLAYLIST:Mix\n#EXTINF:215,Intro: Overture\n01.wav\n#EXTVLCOPT:network-caching=1000\n"
         "#EXTINF:-1,Spaced\n" + FileUri(spaced) + "\n#EXTGRP:Rock\n#EXTINF:5,Gone\nmissing.wav\n# a comment\n"
         "#EXTINF:2,Sub\nsub\\s.wav\n",
         {one, spaced, sub}, skipped},
        // The same file name in another folder is another song.
        {"other/mix.m3u8", "01.wav\n../lists/./sub/s.wav\n", {otherOne, sub}, ""},
        {"lists/UPPER.M3U", "sub/s.wav\n/" + one.substr(1) + "\n", {sub, one}, ""},
        {"lists/mix.pls", "[playlist]\nfile1=01.wav\nTitle1=One\nLength1=3\nFile3=sub/s.wav\nFile4=missing.wav\n",
         {one, sub}, skipped},
        {"lists/mix.xspf",
         "<playlist xmlns=\"http://xspf.org/ns/0/\"><trackList><track><location>sub/s%2Ewav</location></track>"
         "<track><location>../b%20c.wav</location></track>"
         "<track xml:base=\"" + FileUri(home.Path("files/other/")) + "\"><location>01.wav</location></track>"
         "</trackList></playlist>",
         {sub, spaced, otherOne}, ""},
        // Lines too long to be read: the others come in, and the box tells what was left out.
        {"lists/long.m3u", "01.wav\n" + std::string(1000, 'x') + "\nsub/s.wav\n", {one, sub},
         "In the file of the playlist \"long\", 1 line was left out, longer than 999 bytes."},
        {"lists/long.pls",
         "[playlist]\nFile1=01.wav\nFile2=" + std::string(1000, 'x') + "\nFile3=missing.wav\nTitle2=" +
             std::string(1000, 'y') + "\n",
         {one},
         "1 entry of the playlist \"long\" was skipped: \"missing.wav\" does not exist.\nIn the file of the playlist "
         "\"long\", 2 lines were left out: a line longer than 999 bytes; a line longer than 999 bytes."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        WriteTextFile(home.Path("files/" + c.file), c.text);
        playlistHost.messages.clear();
        const int id = ImportList(Helpers::FromUtf8(home.Path("files/" + c.file)));
        ASSERT_GT(id, 0);
        EXPECT_EQ(c.stored, Query("SELECT SONG.LOCATION FROM PLAYLIST_ENTRY JOIN SONG ON SONG.ID = SONG_ID "
                                  "WHERE PLAYLIST_ID = " + std::to_string(id) + " ORDER BY PLAY_INDEX"));
        // Without an expected text there must be no box at all. With one, there is exactly one
        // box, however many entries or lines were left out.
        EXPECT_EQ(c.message.empty() ? std::vector<std::wstring>() : std::vector<std::wstring>{Helpers::FromUtf8(c.message)},
                  playlistHost.messages);
        manager->PlayEntry(id, 0, false);
        EXPECT_TRUE(engine->IsPlaying());
        // The first stored entry is the one that plays, also where the file began with other
        // lines.
        EXPECT_EQ(Helpers::FromUtf8(c.stored[0]), engine->GetSourceName(0));
    }
    // Titles and durations as the first list gave them (seconds kept as
    // milliseconds); a length it did not know (-1) is the file's.
    EXPECT_EQ((std::vector<std::string>{spaced + "|Spaced|2000", one + "|Intro: Overture|215000", sub + "|Sub|2000"}),
              Query("SELECT LOCATION, NAME, TIME FROM SONG WHERE ID IN (SELECT SONG_ID FROM PLAYLIST_ENTRY WHERE "
                    "PLAYLIST_ID IN (SELECT MIN(ID) FROM PLAYLIST WHERE ID > 0)) ORDER BY LOCATION"));
    // Neither a comment line nor an entry that was skipped may leave a song behind, even one that
    // no playlist shows.
    EXPECT_TRUE(Query("SELECT LOCATION FROM SONG WHERE LOCATION LIKE '#%' OR LOCATION LIKE '%missing%'").empty());
}

TEST_F(PlaylistLocationsTest, AListThatCannotBeReadIsToldAndLeavesNoPlaylist)
{
    fs::create_directories(home.Path("files"));
    StartAll();
    // Each text leaves nothing to play, for a different reason, and the message has to give that
    // reason. The cases with 1000 repeated characters exceed the limit of 999 bytes a line. The
    // reason is written here without its final full stop, which the comparison adds.
    const struct {
        std::string file;
        std::string text;
        std::string why;
    } cases[] = {
        {"mix.txt", "/music/a.mp3\n", "there is no reader for files ending in \".txt\""},
        {"empty.m3u", "#EXTM3U\n#EXTVLCOPT:x\n", "it holds no entries"},
        {"cut.xspf", "<playlist><trackList><track><location>a.mp3</location>",
         "it is no well-formed XSPF playlist (an element that is never closed)"},
        {"gone.pls", "[playlist]\nFile1=gone.mp3\nFile2=/no/such/b.mp3\n",
         "none of its entries can be played (\"gone.mp3\" and \"/no/such/b.mp3\" do not exist)"},
        // Lines too long to be read: the box tells so, not that the list is empty.
        {"signed.m3u", "#EXTM3U\n#EXTINF:30,Signed\nhttp://cdn.test/a.mp3?sig=" + std::string(1000, 'x') + "\n",
         "1 line was left out, longer than 999 bytes"},
        {"signed.pls", "[playlist]\nFile1=http://cdn.test/a.mp3?sig=" + std::string(1000, 'x') + "\n",
         "1 line was left out: a line longer than 999 bytes"},
        // Its title makes an entry, which has no location left.
        {"titled.pls", "[playlist]\nFile1=http://cdn.test/a.mp3?sig=" + std::string(1000, 'x') + "\nTitle1=Signed\n",
         "none of its entries can be played (1 line was left out: a line longer than 999 bytes)"},
        {"keyless.pls", "[playlist]\nFile1\n", "1 line was left out: \"File1\" has no '='"},
        {"gone.m3u", "/no/such/a.mp3\n" + std::string(2000, 'y') + "\n",
         "none of its entries can be played (\"/no/such/a.mp3\" does not exist; 1 line was left out, longer than "
         "999 bytes)"},
    };
    const size_t lists = Query("SELECT ID FROM PLAYLIST").size();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = home.Path("files/" + c.file);
        WriteTextFile(path, c.text);
        playlistHost.messages.clear();
        EXPECT_EQ(-1, ImportList(Helpers::FromUtf8(path)));
        // The whole text is compared and it must be the only message, so an import that fails may
        // not also report the skipped entries in a second box.
        EXPECT_EQ((std::vector<std::wstring>{Helpers::FromUtf8("The playlist \"" + path + "\" could not be read: " +
                                                               c.why + ".")}),
                  playlistHost.messages);
    }
    EXPECT_EQ(lists, Query("SELECT ID FROM PLAYLIST").size());
}

TEST_F(PlaylistLocationsTest, AListBringsInOnlySongsTheEnginePlaysAndNamesWhatItLeftOut)
{
    fs::create_directories(home.Path("files/lists/folder"));
    const std::string good = WriteWav("lists/good.wav", 2, 2.0);
    const std::string tagged = WriteTaggedMp3("lists/tagged.mp3", "Tag Title", "Tag Artist", "Tag Album");
    const std::string closed = WriteWav("lists/closed.wav", 2, 2.0);
    // Takes away every permission, so opening the file fails for an ordinary user although the
    // file exists.
    chmod(closed.c_str(), 0);
    WriteTextFile(home.Path("files/lists/notes.txt"), "a text, not a song\n");
    // The length is given because the text holds zero bytes, and without it the string would end
    // at the first one.
    WriteTextFile(home.Path("files/lists/pic.jpg"), std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11) + "pixels");
    std::string noise;
    // A fixed sequence that looks random: the same bytes on each run, so the result does not vary.
    // The unsigned arithmetic wraps around by definition. The upper bits are taken because the low
    // bits of such a sequence repeat quickly.
    for (unsigned n = 1; noise.size() < 20000; n = n * 1103515245u + 12345u)
        noise += static_cast<char>(n >> 16);
    WriteTextFile(home.Path("files/lists/random.mp3"), noise);
    WriteTextFile(home.Path("files/lists/empty.wav"), "");
    // Opening a pipe to read waits until someone opens it to write, which nobody does here. An
    // import that opened it like a file would hang.
    ASSERT_EQ(0, mkfifo(home.Path("files/lists/pipe.mp3").c_str(), 0600));
    // No title for the tagged song: its tags name it.
    WriteTextFile(home.Path("files/lists/mix.m3u"), "mix.m3u\nnotes.txt\npic.jpg\nrandom.mp3\nempty.wav\npipe.mp3\n"
                                                    "closed.wav\nfolder\nmissing.wav\ngood.wav\ntagged.mp3\ngood.wav\n");
    StartAll();
    // Counted before the import, so the songs it adds can be told from those already there.
    const size_t songsBefore = Query("SELECT ID FROM SONG").size();

    const int id = ImportList(Helpers::FromUtf8(home.Path("files/lists/mix.m3u")));
    ASSERT_GT(id, 0);
    // Root reads every file, so for root the closed one plays.
    const bool root = geteuid() == 0;
    // The good song is listed twice and has two entries, in the order of the file. For root the
    // closed file comes in too, ahead of them, because its line stands before theirs.
    std::vector<std::string> stored{good, tagged, good};
    if (root)
        stored.insert(stored.begin(), closed);
    EXPECT_EQ(stored, Query("SELECT SONG.LOCATION FROM PLAYLIST_ENTRY JOIN SONG ON SONG.ID = SONG_ID "
                            "WHERE PLAYLIST_ID = " + std::to_string(id) + " ORDER BY PLAY_INDEX"));
    // One less than the number of entries, because the two entries of the good song share one row.
    EXPECT_EQ(songsBefore + stored.size() - 1, Query("SELECT ID FROM SONG").size()) << "one song per file";
    EXPECT_EQ((std::vector<std::string>{tagged + "|Tag Title|Tag Artist|1000|2"}),
              Query("SELECT SONG.LOCATION, SONG.NAME, ARTIST.NAME, TIME, CHANNELS FROM SONG "
                    "JOIN ARTIST ON ARTIST.ID = ARTIST_ID WHERE LOCATION LIKE '%tagged%'"));
    // For an ordinary user 9 of the 12 lines are skipped: one does not exist, one is a folder and
    // seven are no songs, of which three are named and four counted. For root the closed file
    // plays, which gives 8 and three more.
    EXPECT_EQ((std::vector<std::wstring>{Helpers::FromUtf8(
                  std::to_string(root ? 8 : 9) + " entries of the playlist \"mix\" were skipped:\n"
                  "\"missing.wav\" does not exist.\n\"folder\" is a folder.\n"
                  "\"mix.m3u\", \"notes.txt\", \"pic.jpg\" and " + (root ? "3" : "4") +
                  " more are no songs that SONVIA can play.")}),
              playlistHost.messages);

    // The new playlist plays from its first entry.
    manager->PlayEntry(id, 0, true);
    EXPECT_TRUE(engine->IsPlaying());
    EXPECT_EQ(Helpers::FromUtf8(stored[0]), engine->GetSourceName(0));

    // Nothing that plays: the user is told why each entry was left out.
    WriteTextFile(home.Path("files/lists/bad.pls"), "[playlist]\nFile1=notes.txt\nFile2=folder\n");
    playlistHost.messages.clear();
    EXPECT_EQ(-1, ImportList(Helpers::FromUtf8(home.Path("files/lists/bad.pls"))));
    // The reasons are grouped by kind and not by the order in the file: the folder is told before
    // the text file, although it is listed after it.
    EXPECT_EQ((std::vector<std::wstring>{Helpers::FromUtf8(
                  "The playlist \"" + home.Path("files/lists/bad.pls") + "\" could not be read: none of its entries "
                  "can be played (\"folder\" is a folder; \"notes.txt\" is no song that SONVIA can play).")}),
              playlistHost.messages);
}

TEST_F(PlaylistLocationsTest, AnXspfTrackComesInFromItsFirstLocationThatCanBeHad)
{
    fs::create_directories(home.Path("files/lists"));
    const std::string second = WriteWav("second.wav", 2, 2.0);
    const std::string only = WriteWav("lists/only.wav", 2, 2.0);
    // In the first track "gone.wav" does not exist, so its second location is taken and the title
    // stays with it. In the second track the first location exists, so the second is ignored, and
    // without a title the song is named after its file.
    WriteTextFile(home.Path("files/lists/mirrors.xspf"),
                  "<playlist xmlns=\"http://xspf.org/ns/0/\"><trackList>"
                  "<track><location>gone.wav</location><location>../second.wav</location><title>Two</title></track>"
                  "<track><location>only.wav</location><location>../second.wav</location></track>"
                  "</trackList></playlist>");
    StartAll();

    const int id = ImportList(Helpers::FromUtf8(home.Path("files/lists/mirrors.xspf")));
    ASSERT_GT(id, 0);
    EXPECT_EQ((std::vector<std::string>{second + "|Two", only + "|only"}),
              Query("SELECT SONG.LOCATION, SONG.NAME FROM PLAYLIST_ENTRY JOIN SONG ON SONG.ID = SONG_ID "
                    "WHERE PLAYLIST_ID = " + std::to_string(id) + " ORDER BY PLAY_INDEX"));
    // Passing over a location is not the same as skipping an entry: both tracks came in, so there
    // is nothing to tell.
    EXPECT_TRUE(playlistHost.messages.empty());
    // Shared again, the track has the one location that was taken; local files are not shared at all.
    EXPECT_TRUE(Query("SELECT LOCATION FROM SONG WHERE LOCATION LIKE '%gone%'").empty());
}

TEST_F(PlaylistLocationsTest, AListComesInWhileTheGuiThreadGoesOnAndAllAtOnce)
{
    fs::create_directories(home.Path("files/lists"));
    std::string text;
    for (int n = 0; n < 40; ++n) {
        WriteWav("lists/" + std::to_string(n) + ".wav", 1, 0.1);
        text += std::to_string(n) + ".wav\n";
    }
    // Each round doubles the text, so five rounds turn 40 lines into 40 x 32 = 1280 entries that
    // name 40 different songs.
    for (int round = 0; round < 5; ++round)
        text += text;
    WriteTextFile(home.Path("files/lists/long.m3u"), text);
    StartAll();
    QueueEventLog log(*manager);
    const size_t lists = Query("SELECT ID FROM PLAYLIST").size();

    bool done = false;
    int made = 0;
    // The callback receives the ID of the new playlist. It runs while this thread is in PumpUntil,
    // so the plain variables need no lock.
    manager->ImportPlaylistFile(Helpers::FromUtf8(home.Path("files/lists/long.m3u")), L"", L"", [&](int playlistId) {
        made = playlistId;
        done = true;
    });
    // Nothing waited for the list: it comes in once this thread runs the import's calls.
    EXPECT_FALSE(done);
    EXPECT_TRUE(manager->IsImportingPlaylistFiles());
    EXPECT_TRUE(log.Entries().empty());
    ASSERT_TRUE(PumpUntil([&] { return done; }));
    EXPECT_FALSE(manager->IsImportingPlaylistFiles());
    ASSERT_GT(made, 0);
    EXPECT_EQ(1280, manager->GetPlaylist(made)->GetItemCount());
    // There is one event of each kind for 1280 entries. The list is announced once when it is
    // complete, not entry by entry.
    EXPECT_EQ((std::vector<std::wstring>{Queue(L"UpdatePlaylist", made, -1), Queue(L"UpdatePlaylist", -2, -1),
                                         Queue(L"PlaylistListChange", made, -1)}),
              log.Take());
    EXPECT_EQ(lists + 1, Query("SELECT ID FROM PLAYLIST").size());
    EXPECT_EQ((std::vector<std::wstring>{L"push:Importing \"long\"", L"clear:1"}), playlistHost.statusCalls);

    // A close while a list comes in ends it: no playlist is left half made.
    manager->ImportPlaylistFile(Helpers::FromUtf8(home.Path("files/lists/long.m3u")), L"", L"");
    manager->Close();
    // Counts the entries of any playlist newer than the first import. Depending on when the close
    // came there is no such playlist and so no row, or there is a complete one with 1280 entries.
    // Any other number would be a list left half made.
    const std::vector<std::string> counts =
        Query("SELECT COUNT(*) FROM PLAYLIST_ENTRY WHERE PLAYLIST_ID > " + std::to_string(made) +
              " GROUP BY PLAYLIST_ID");
    EXPECT_TRUE(counts.empty() || counts == std::vector<std::string>{"1280"});
}

// A close while a list comes in stops it where it is: the entries after are
// neither checked nor written, no playlist is made (it appears whole or not at
// all), and a song written before the close is whole.
TEST_F(PlaylistLocationsTest, AListImportStopsWhereItIsWhenItsQueueCloses)
{
    // Each entry names an Echoverse, which the import asks the GUI thread
    // for: the close comes while it waits for the second one.
    std::string text = "<?xml version=\"1.0\"?><playlist><title>Long</title><trackList>";
    // Each track names a different Echoverse, so an earlier answer cannot be used again and every
    // track needs to ask. With 5000 of them the import cannot be finished when the close comes.
    for (int i = 0; i < 5000; ++i) {
        const std::string n = std::to_string(i);
        text += "<track><location>http://radio.test/" + n + ".mp3</location><title>Song " + n +
                "</title><meta rel=\"SKIN_UUID\">uuid-" + n + "</meta><meta rel=\"SKIN_NAME\">E" + n +
                "</meta></track>";
    }
    WriteTextFile(home.Path("files/long.xspf"), text + "</trackList></playlist>");
    StartAll();
    const size_t playlists = Query("SELECT ID FROM PLAYLIST").size();
    int asked = 0;
    // The question is answered on this thread while it pumps, so a plain counter is enough.
    playlistHost.skinAsked = [&] { ++asked; };
    manager->ImportPlaylistFile(Helpers::FromUtf8(home.Path("files/long.xspf")), L"", L"");
    // Waits for the first question, so the close is certain to meet an import that has begun to
    // work through its entries.
    ASSERT_TRUE(PumpUntil([&] { return asked > 0; }));
    manager->Close();
    // The second ask was under way; the close let it through.
    EXPECT_LE(asked, 2);
    EXPECT_EQ(playlists, Query("SELECT ID FROM PLAYLIST").size());
    // Ordered by ID, the songs are in the order they were written. Song number i has to carry both
    // the location and the title of track i, so none was written in part or out of turn.
    const std::vector<std::string> songs = Query("SELECT LOCATION, NAME FROM SONG WHERE LOCATION LIKE '%radio.test%' ORDER BY ID");
    EXPECT_LE(songs.size(), 2u);
    for (size_t i = 0; i < songs.size(); ++i)
        EXPECT_EQ("http://radio.test/" + std::to_string(i) + ".mp3|Song " + std::to_string(i), songs[i]);
    EXPECT_TRUE(playlistHost.messages.empty());
}

// An import told to stop before it begins reads nothing: no entry is
// checked, nothing is written and nothing is told.
TEST_F(PlaylistLocationsTest, AListImportStoppedBeforeItBeginsReadsAndWritesNothing)
{
    fs::create_directories(home.Path("files/lists"));
    WriteWav("lists/a.wav", 1, 0.1);
    WriteTextFile(home.Path("files/lists/a.m3u"), "a.wav\na.wav\n");
    StartAll();
    const std::vector<std::string> songs = Query("SELECT ID FROM SONG");
    // The import gets a pointer to this flag, so it must live as long as the run. It is atomic
    // because in the player the flag is set from one thread and read on another.
    std::atomic<bool> stop{true};
    int checked = 0;
    Services::ListImport::Services services;
    // Counts its calls and accepts every entry, since the counter is above 0 once it has been
    // raised.
    services.playable = [&](const std::wstring&, API::MetaMap&) { return ++checked > 0; };
    services.stop = &stop;
    const std::wstring list = Helpers::FromUtf8(home.Path("files/lists/a.m3u"));
    Services::ListImport import(list, list, L"");
    import.Run(*library, services);
    // No playlist and no reason for a refusal: an import that was stopped is not reported as one
    // that failed.
    EXPECT_EQ(-1, import.GetPlaylistId());
    EXPECT_EQ(L"", import.GetRefusal());
    EXPECT_EQ(0, checked);
    EXPECT_EQ(songs, Query("SELECT ID FROM SONG"));

    stop = false;
    // A second run with the same services and the flag cleared shows that the flag alone held the
    // first one back. Both lines name the same file, and each is checked, which gives 2.
    Services::ListImport again(list, list, L"");
    again.Run(*library, services);
    EXPECT_GT(again.GetPlaylistId(), 0);
    EXPECT_EQ(2, checked);
}

// Playing a list from the web needs only its first stream: however long the
// list, that one plays, and a list or a path of this machine before it is
// passed over (the list is not fetched).
TEST_F(PlaylistLocationsTest, PlayingALongListFromTheWebPlaysItsFirstStream)
{
    const std::string song = WriteWav("first.wav", 2, 25.0);
    const std::string bytes = ReadTextFile(song);
    server.route("/first.wav", serveBytes(std::vector<unsigned char>(bytes.begin(), bytes.end()), "audio/wav"));
    // A list and a path of this machine stand before the first stream. Both have to be passed
    // over, so the entry that plays is the third.
    std::string text = "#EXTM3U\ninner.pls\n" + song + "\n#EXTINF:25,First\nfirst.wav\n";
    for (int i = 0; i < 150000; ++i)
        text += "next/" + std::to_string(i) + ".mp3\n";
    server.route("/long.m3u", ServeText(text));
    AddSong(Url("/long.m3u"), {{API::NAME, L"Long"}});
    StartAll();

    manager->PlayFile(Url("/long.m3u"), nullptr, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return engine->IsPlaying() && engine->GetSourceName(0) == Url("/first.wav"); }));
    // Both ways of playing lead to the same stream. The stop keeps the first one from satisfying
    // the wait for the second.
    engine->Stop();
    const std::vector<std::wstring> names = Names(-2);
    manager->PlayEntry(-2, static_cast<int>(std::find(names.begin(), names.end(), L"Long") - names.begin()), false);
    ASSERT_TRUE(PumpUntil([&] { return engine->IsPlaying() && engine->GetSourceName(0) == Url("/first.wav"); }));
    EXPECT_TRUE(playlistHost.messages.empty());
    // The server's record of requests shows that the inner list was passed over without being
    // asked for, which the playing stream alone would not prove.
    for (const auto& request : server.requests())
        EXPECT_EQ(std::string::npos, request.path.find("inner.pls"));
}

TEST_F(PlaylistLocationsTest, AFileGivenToTheProgramIsOpenedAsAPlaylistOrASong)
{
    fs::create_directories(home.Path("files/lists"));
    const std::string first = WriteWav("lists/first.wav", 2, 3.0);
    const std::string song = WriteWav("song.wav", 2, 2.0);
    WriteTextFile(home.Path("files/lists/mix.m3u"), "#EXTM3U\ngone.wav\nfirst.wav\n");
    WriteTextFile(home.Path("files/text.mp3"), "no sound in here\n");
    StartAll();
    // The baseline for the counts below: first.wav and song.wav are added, which makes two more,
    // and no later failure may change that.
    const size_t librarySongs = Query("SELECT ID FROM SONG").size();

    // A playlist file: a new playlist, shown in the library and played from its first entry.
    EXPECT_TRUE(manager->OpenLocation(Helpers::FromUtf8(FileUri(home.Path("files/lists/mix.m3u")))));
    ASSERT_TRUE(WaitForListImports());
    const int id = manager->GetActivePlaylistId();
    EXPECT_GT(id, 0);
    EXPECT_EQ(L"mix", manager->GetPlaylistName(id));
    EXPECT_EQ(id, manager->GetFocusedPlaylistId());
    EXPECT_EQ((std::vector<int>{1}), playlistHost.tasks);
    EXPECT_EQ(0, manager->GetCurrentIndex());
    EXPECT_TRUE(engine->IsPlaying());
    EXPECT_EQ(Helpers::FromUtf8(first), engine->GetSourceName(0));

    // A song: into the active playlist, and played.
    playlistHost.messages.clear();
    EXPECT_TRUE(manager->OpenLocation(Helpers::FromUtf8(song)));
    EXPECT_EQ(id, manager->GetActivePlaylistId());
    // The song is added behind first.wav in the playlist that the list made, which is still
    // active, so its index is 1.
    EXPECT_EQ(1, manager->GetCurrentIndex());
    EXPECT_EQ(Helpers::FromUtf8(song), engine->GetSourceName(0));
    EXPECT_EQ(librarySongs + 2, Query("SELECT ID FROM SONG").size());

    // A song that is missing or no audio: the user is told, nothing is added.
    const std::wstring missing = Helpers::FromUtf8(home.Path("files/missing.mp3"));
    const std::wstring text = Helpers::FromUtf8(home.Path("files/text.mp3"));
    // The call returns true when it has dealt with the location, and telling the user that it
    // cannot be opened counts as that. False hands the location on to the command manager, as at
    // the end of this test.
    EXPECT_TRUE(manager->OpenLocation(missing));
    EXPECT_TRUE(manager->OpenLocation(text));
    EXPECT_EQ((std::vector<std::wstring>{L"The file \"" + missing + L"\" cannot be found.",
                                         L"The file \"" + text + L"\" is no song that SONVIA can play."}),
              playlistHost.messages);
    EXPECT_EQ(librarySongs + 2, Query("SELECT ID FROM SONG").size());
    EXPECT_EQ(Helpers::FromUtf8(song), engine->GetSourceName(0));

    // A folder is told as a folder, also one named like a list.
    fs::create_directories(home.Path("files/folder.m3u"));
    const std::wstring folders[] = {Helpers::FromUtf8(home.Path("files/lists")),
                                    Helpers::FromUtf8(home.Path("files/folder.m3u"))};
    playlistHost.messages.clear();
    for (const std::wstring& folder : folders)
        EXPECT_TRUE(manager->OpenLocation(folder));
    EXPECT_EQ((std::vector<std::wstring>{L"\"" + folders[0] + L"\" is a folder, not a song or a playlist file.",
                                         L"\"" + folders[1] + L"\" is a folder, not a song or a playlist file."}),
              playlistHost.messages);

    // Opened one after the other, a list and a song come in that order: the
    // song joins the list's playlist and plays last.
    WriteTextFile(home.Path("files/lists/again.m3u"), "first.wav\n");
    EXPECT_TRUE(manager->OpenLocation(Helpers::FromUtf8(home.Path("files/lists/again.m3u"))));
    // The list is still being read when the song is opened. The song has to wait for it, or it
    // would join the playlist that was active before.
    EXPECT_TRUE(manager->OpenLocation(Helpers::FromUtf8(song)));
    ASSERT_TRUE(WaitForListImports());
    const int again = manager->GetActivePlaylistId();
    EXPECT_EQ(L"again", manager->GetPlaylistName(again));
    EXPECT_EQ((std::vector<std::wstring>{L"first", L"song"}), Names(again));
    EXPECT_EQ(1, manager->GetCurrentIndex());
    EXPECT_EQ(Helpers::FromUtf8(song), engine->GetSourceName(0));
    playlistHost.messages.clear();

    // Web songs, packages and links are the command manager's.
    EXPECT_FALSE(manager->OpenLocation(Url("/song.mp3")));
    EXPECT_FALSE(manager->OpenLocation(L"sns://127.0.0.1/skins/a.sns"));
    EXPECT_FALSE(manager->OpenLocation(L"sns://127.0.0.1/lists/mix.m3u"));
    EXPECT_FALSE(manager->OpenLocation(Helpers::FromUtf8(home.Path("files/a.sns"))));
    EXPECT_TRUE(playlistHost.messages.empty());
}

TEST_F(PlaylistLocationsTest, HttpsAndAWebSchemeInCapitalsAreWebLocationsAndOtherSchemesAreTold)
{
    server.route("/upper.mp3", serveBytes(taggedMp3().bytes, "audio/mpeg"));
    server.route("/my%20song.mp3", serveBytes(taggedMp3().bytes, "audio/mpeg"));
    Exec("INSERT INTO PLAYLIST (ID, NAME) VALUES (5, 'Five');");
    StartAll();
    manager->GetPlaylist(5);
    // No server here speaks TLS: being taken as a stream is what counts for https.
    const std::string closed = std::to_string(closedPort());
    const std::string secure = "https://127.0.0.1:" + closed + "/secure.mp3";
    std::string upper = server.url("/upper.mp3");
    upper.replace(0, 4, "HTTP");
    // The address has a plain space, while the server's route has "%20". The space is kept in the
    // library and escaped when the request is sent, as the request path below shows.
    const std::string spaced = server.url("/my song.mp3");
    const std::vector<std::wstring> locations = {Helpers::FromUtf8(secure), Helpers::FromUtf8(upper),
                                                 Helpers::FromUtf8(spaced)};
    EXPECT_EQ(0, manager->AddLocations(5, locations, true));
    // Stored as written: the library finds a song again by what it was given.
    EXPECT_EQ((std::vector<std::string>{secure, upper, spaced}),
              Query("SELECT SONG.LOCATION FROM PLAYLIST_ENTRY JOIN SONG ON SONG.ID = SONG_ID WHERE PLAYLIST_ID = 5 "
                    "ORDER BY PLAY_INDEX"));

    EventRecorder results(engine->LoadResult, KeepMessage);
    // The index also serves as the number of results expected so far: one after entry 1 and two
    // after entry 2. Entry 0 is the https address, which no server here answers, so it is not
    // played.
    for (int index : {1, 2}) {
        manager->PlayEntry(5, index, false);
        ASSERT_TRUE(PumpUntil([&] { return results.Count() == index; }));
        EXPECT_EQ(L"", results.Values().back());
        EXPECT_EQ(index == 1 ? Helpers::FromUtf8(upper) : Helpers::FromUtf8(spaced), engine->GetSourceName(0));
        engine->Stop();
    }
    EXPECT_EQ("/my%20song.mp3", server.requests().back().path);

    // Given to the program: web songs go on to the command manager, a web
    // list is fetched, and what is neither a file nor a web location is told.
    playlistHost.messages.clear();
    // Forgets earlier downloads, so that the one counted below is the list in capitals.
    playlistHost.downloads.clear();
    EXPECT_FALSE(manager->OpenLocation(Helpers::FromUtf8(secure)));
    EXPECT_FALSE(manager->OpenLocation(L"HTTP:/etc/passwd"));
    EXPECT_FALSE(manager->OpenLocation(L"SNS://127.0.0.1/a.sns")) << "a link in any letter case is the command manager's";
    EXPECT_TRUE(playlistHost.messages.empty());
    const std::wstring list = L"HTTPS://127.0.0.1:" + Helpers::FromUtf8(closed) + L"/list.m3u";
    EXPECT_TRUE(manager->OpenLocation(list));
    ASSERT_TRUE(WaitForListImports());
    ASSERT_EQ(1u, playlistHost.downloads.size());
    EXPECT_EQ(list, playlistHost.downloads[0].first);
    EXPECT_EQ(1u, playlistHost.messages.size()) << "the failed list is told";
    playlistHost.messages.clear();
    for (const std::wstring& other : {std::wstring(L"gopher://127.0.0.1/a.mp3"), std::wstring(L"file://elsewhere/a.mp3")})
        EXPECT_TRUE(manager->OpenLocation(other)) << Helpers::ToUtf8(other);
    ASSERT_EQ(2u, playlistHost.messages.size());
    EXPECT_EQ(L"\"gopher://127.0.0.1/a.mp3\" cannot be opened: SONVIA opens files and web addresses (http, https, "
              L"ftp).",
              playlistHost.messages[0]);
    // Still the three songs added at the start: none of the locations opened since then made a new
    // one.
    EXPECT_EQ(3u, Query("SELECT ID FROM SONG").size());
}

TEST_F(PlaylistLocationsTest, SharingWritesAnXspfFileIntoTheTemporaryFolderAndQueuesIt)
{
    Exec("INSERT INTO PLAYLIST (ID, NAME) VALUES (5, 'Five');");
    AppendEntry(5, AddSong(L"http://radio.example/live.mp3", {{API::NAME, L"Live"}}));
    AppendEntry(5, AddSong(L"HTTPS://radio.example/secure.mp3", {{API::NAME, L"Secure"}}));
    StartAll();
    Services::PlaylistHeader header;
    header.title = L"Shared";
    header.creator = L"Someone";

    // There is no playlist 42. The call fails without a file or an upload, and it does not leave
    // an empty playlist 42 among the loaded ones.
    EXPECT_FALSE(manager->SharePlaylist(42, header));
    EXPECT_TRUE(fs::is_empty(home.Path("Temp")));
    EXPECT_TRUE(playlistHost.uploads.empty());
    EXPECT_EQ(nullptr, manager->FindLoadedPlaylist(42));

    EXPECT_TRUE(manager->SharePlaylist(5, header));
    ASSERT_EQ(1u, playlistHost.uploads.size());
    EXPECT_EQ(L"Shared", playlistHost.uploads[0].first);
    // An upload is recorded as the title and the path of the file. The file is still in the Temp
    // folder at this point, since the upload has yet to read it.
    const std::string path = sonvia::PathBytes(playlistHost.uploads[0].second);
    EXPECT_EQ(fs::path(home.Path("Temp")), fs::path(path).parent_path());
    EXPECT_EQ(".xspf", fs::path(path).extension().string());
    // The file name is 41 characters long: 36 for the generated name and 5 for ".xspf". The title
    // of the playlist is not part of it.
    EXPECT_EQ(36u + 5u, fs::path(path).filename().string().size());
    const std::string text = ReadTextFile(path);
    EXPECT_EQ(0u, text.find("<playlist version=\"1\" xmlns=\"http://xspf.org/ns/0/\"><title>Shared</title>")) << text;
    EXPECT_NE(std::string::npos, text.find("<location>http://radio.example/live.mp3</location>")) << text;
    // The address is written as it was stored, with its scheme in capitals, and counts as a web
    // location that may be shared.
    EXPECT_NE(std::string::npos, text.find("<location>HTTPS://radio.example/secure.mp3</location>")) << text;
}

}  // namespace
}  // namespace Sonvia::Testing
