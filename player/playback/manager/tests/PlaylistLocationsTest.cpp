// Files and internet locations from outside the library: the fetched copy of
// a remote playlist file, playing a file or list directly, adding locations,
// web streams with their Echoverse, importing playlist files and sharing.
// Remote files come from a server on 127.0.0.1.
#include "PlaylistManagerTestSupport.h"

#include "helpers/Utf8Text.h"
#include "model/PlaylistViewColumn.h"

#include "UrlFixtures.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace Sonvia::Testing {
namespace {

namespace Column = Services::PlaylistViewColumn;
using namespace sonvia::bass::test;

HttpHandler ServeText(const std::string& text, const std::string& type = "text/plain")
{
    return [text, type](const HttpRequest&, HttpReply& reply) { reply.sendResponse(200, text, type); };
}

class PlaylistLocationsTest : public PlaylistManagerTest {
protected:
    std::wstring Url(const std::string& path) { return Helpers::FromUtf8(server.url(path)); }
    std::wstring Temp(const std::string& name) { return Helpers::FromUtf8(home.Path("Temp/" + name)); }
    std::vector<std::string> Stored(int playlistId)
    {
        return Query("SELECT SONG.NAME, PLAY_INDEX FROM PLAYLIST_ENTRY JOIN SONG ON SONG.ID = SONG_ID "
                     "WHERE PLAYLIST_ID = " + std::to_string(playlistId) + " ORDER BY PLAY_INDEX");
    }
    std::vector<std::wstring> DownloadedTargets()
    {
        std::vector<std::wstring> targets;
        for (const auto& download : playlistHost.downloads)
            targets.push_back(download.second);
        playlistHost.downloads.clear();
        return targets;
    }

    LocalHttpServer server;
};

TEST_F(PlaylistLocationsTest, ARemotePlaylistFileIsFetchedUnderANameOfItsExtension)
{
    server.route("/list", ServeText("[playlist]\nFile1=/music/a.mp3\n"));
    server.route("/get.m3u", ServeText("/music/a.mp3\n"));
    StartAll();
    const std::wstring ftp = L"ftp://127.0.0.1:" + std::to_wstring(closedPort()) + L"/a.m3u";
    const struct {
        std::wstring location;
        std::wstring extension;
        std::wstring result;
        std::wstring extensionAfter;
        std::vector<std::wstring> downloads;
    } cases[] = {
        {Url("/list"), L"pls", Temp("playlist.pls"), L"pls", {Temp("playlist.pls")}},
        {Url("/get.m3u?x=1"), L"", Temp("playlist.m3u"), L"m3u", {Temp("playlist.m3u")}},
        {ftp, L"", ftp, L"m3u", {Temp("playlist.m3u")}},
        {Url("/missing.xspf"), L"", Url("/missing.xspf"), L"xspf", {Temp("playlist.xspf")}},
        {L"/music/local.m3u", L"", L"/music/local.m3u", L"m3u", {}},
        // An extension a web link names that is no plain extension fetches nothing.
        {Url("/list"), L"/../../x", Url("/list"), L"/../../x", {}},
        {Url("/list"), L"", Url("/list"), L"", {}},
    };
    for (const auto& test : cases) {
        std::wstring extension = test.extension;
        EXPECT_EQ(test.result, manager->GetLocalPlaylistFile(test.location, extension)) << Helpers::ToUtf8(test.location);
        EXPECT_EQ(test.extensionAfter, extension) << Helpers::ToUtf8(test.location);
        EXPECT_EQ(test.downloads, DownloadedTargets()) << Helpers::ToUtf8(test.location);
    }
    EXPECT_FALSE(fs::exists(home.Path("Temp/playlist.xspf"))) << "a failed download leaves no file";
    EXPECT_EQ("[playlist]\nFile1=/music/a.mp3\n", ReadTextFile(home.Path("Temp/playlist.pls")));
}

TEST_F(PlaylistLocationsTest, PlayFilePlaysAFileOrTheFirstEntryOfAListFromTheWebDirectly)
{
    const std::string song = WriteWav("first.wav", 2, 25.0);
    server.route("/get.m3u", ServeText("#EXTM3U\n#EXTINF:30,First\n" + song + "\n"));
    StartAll();
    const size_t libraryEntries = manager->GetPlaylist(-2)->GetEntries().size();

    manager->PlayFile(Url("/get.m3u?x=1"), nullptr, nullptr);
    EXPECT_EQ((std::vector<std::wstring>{Temp("playlist.m3u")}), DownloadedTargets());
    // The engine names its source after the list; the song is the list's entry.
    EXPECT_EQ(Temp("playlist.m3u"), engine->GetSourceName(0));
    EXPECT_EQ(25000, engine->GetTotalTime());
    EXPECT_TRUE(engine->IsPlaying());

    const std::wstring other = Wav("other.wav", 30.0);
    manager->PlayFile(other, nullptr, nullptr);
    EXPECT_EQ(other, engine->GetSourceName(0));
    EXPECT_TRUE(DownloadedTargets().empty());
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
    const int known = AddSong(b, {{API::NAME, L"Known B"}});
    StartAll();
    manager->GetPlaylist(5);

    QueueEventLog log(*manager);
    const int position = manager->AddLocations(5, {a, b, Helpers::FromUtf8(home.Path("files/missing.mp3"))}, true);
    EXPECT_EQ(1, position);
    EXPECT_EQ((std::vector<std::wstring>{Queue(L"UpdatePlaylist", 5, -1), Queue(L"UpdatePlaylist", -2, -1)}),
              log.Take());
    EXPECT_EQ((std::vector<std::string>{"First|0", "Song A|1", "Known B|2"}), Stored(5));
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
    EXPECT_EQ(3, manager->AddLocations(5, {plain}, false));
    EXPECT_EQ(L"plain name", NameAt(5, 3));
    log.Take();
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
    AppendEntry(-2, AddSong(Url("/paired.mp3"), {{API::NAME, L"Paired"}}, false), other);
    StartAll();
    playlistHost.audioLocked = true;
    EventRecorder results(engine->LoadResult, KeepMessage);

    manager->PlayWebLocation(Url("/stream.mp3"), skinLocation, L"");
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
    std::transform(upper.begin(), upper.begin() + 4, upper.begin(), ::towupper);
    manager->PlayWebLocation(upper, skinLocation, L"");
    EXPECT_EQ(1, manager->GetPlaylist(-4)->GetItemCount());
    EXPECT_EQ(0, manager->GetCurrentIndex());
    ASSERT_TRUE(PumpUntil([&] { return results.Count() == 2; }));

    // A library entry that has an Echoverse keeps it.
    manager->PlayWebLocation(Url("/paired.mp3"), skinLocation, L"");
    EXPECT_EQ(2, manager->GetPlaylist(-4)->GetItemCount());
    EXPECT_EQ((std::vector<std::string>{std::to_string(other)}),
              Query("SELECT SKIN_ID FROM PLAYLIST_ENTRY JOIN SONG ON SONG.ID = SONG_ID WHERE PLAYLIST_ID = -2 AND "
                    "SONG.NAME = 'Paired'"));
    ASSERT_TRUE(PumpUntil([&] { return results.Count() == 3; }));
}

TEST_F(PlaylistLocationsTest, AWebStreamWithoutAnEchoversePlaysFromTheLibraryAndNothingAddedPlaysNothing)
{
    server.route("/plain.mp3", serveBytes(taggedMp3().bytes, "audio/mpeg"));
    StartAll();
    EventRecorder results(engine->LoadResult, KeepMessage);
    manager->PlayWebLocation(Url("/plain.mp3"), L"", L"");
    EXPECT_EQ(-2, manager->GetActivePlaylistId());
    EXPECT_EQ(Url("/plain.mp3"), manager->GetCurrentItem()->GetMeta(Column::SONG_LOCATION));
    EXPECT_TRUE(playlistHost.skinCalls.empty());
    ASSERT_TRUE(PumpUntil([&] { return results.Count() == 1; }));

    QueueEventLog log(*manager);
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

    const int id = manager->ImportPlaylistFile(Url("/list.xspf"), L"", L"http://ref.example/");
    EXPECT_EQ(L"playlist", manager->GetPlaylistName(id));
    EXPECT_EQ((std::vector<std::string>{"One|0", "Two|1", "Three|2"}), Stored(id));
    EXPECT_EQ(std::to_wstring(byUuid), manager->GetItemAt(id, 0)->GetMeta(Column::SKIN_ID));
    EXPECT_EQ(std::to_wstring(byLocation), manager->GetItemAt(id, 1)->GetMeta(Column::SKIN_ID));
    EXPECT_FALSE(manager->GetItemAt(id, 2)->HasSkin()) << "a list from the web names no package here";
    EXPECT_EQ(3u, Query("SELECT * FROM SONG JOIN REFERRER ON REFERRER.ID = SONG.REFERRER_ID "
                        "WHERE REFERRER.LOCATION = 'http://ref.example/'")
                      .size());

    // A local file without a title is named after the file.
    const std::string local = home.Path("files/My List.xspf");
    WriteTextFile(local, xspf);
    const int named = manager->ImportPlaylistFile(Helpers::FromUtf8(local), L"", L"");
    EXPECT_EQ(L"My List", manager->GetPlaylistName(named));
    EXPECT_EQ(std::to_wstring(byLocation), manager->GetItemAt(named, 1)->GetMeta(Column::SKIN_ID));
    EXPECT_TRUE(manager->GetItemAt(named, 2)->HasSkin());

    // A failed download: an empty playlist.
    const int empty = manager->ImportPlaylistFile(Url("/missing.xspf"), L"", L"");
    EXPECT_GT(empty, 0);
    EXPECT_EQ(0, manager->GetPlaylist(empty)->GetItemCount());
}

TEST_F(PlaylistLocationsTest, SharingWritesAnXspfFileIntoTheTemporaryFolderAndQueuesIt)
{
    Exec("INSERT INTO PLAYLIST (ID, NAME) VALUES (5, 'Five');");
    AppendEntry(5, AddSong(L"http://radio.example/live.mp3", {{API::NAME, L"Live"}}));
    StartAll();
    Services::PlaylistHeader header;
    header.title = L"Shared";
    header.creator = L"Someone";

    EXPECT_FALSE(manager->SharePlaylist(42, header));
    EXPECT_TRUE(fs::is_empty(home.Path("Temp")));
    EXPECT_TRUE(playlistHost.uploads.empty());
    EXPECT_EQ(nullptr, manager->FindLoadedPlaylist(42));

    EXPECT_TRUE(manager->SharePlaylist(5, header));
    ASSERT_EQ(1u, playlistHost.uploads.size());
    EXPECT_EQ(L"Shared", playlistHost.uploads[0].first);
    const std::string path = Helpers::ToUtf8(playlistHost.uploads[0].second);
    EXPECT_EQ(fs::path(home.Path("Temp")), fs::path(path).parent_path());
    EXPECT_EQ(".xspf", fs::path(path).extension().string());
    EXPECT_EQ(36u + 5u, fs::path(path).filename().string().size());
    const std::string text = ReadTextFile(path);
    EXPECT_EQ(0u, text.find("<playlist version=\"1\" xmlns=\"http://xspf.org/ns/0/\"><title>Shared</title>")) << text;
    EXPECT_NE(std::string::npos, text.find("<location>http://radio.example/live.mp3</location>")) << text;
}

}  // namespace
}  // namespace Sonvia::Testing
