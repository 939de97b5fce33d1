// The "qm" commands of web pages and "sns://" links, against the fake online
// service: installing a package from the web, showing and adding online playlists.
#include "FileSystemPath.h"
#include "PlaylistPackageTestSupport.h"

#include "SyncManager.h"
#include "core/CoreImp.h"
#include "engine/Engine.h"
#include "helpers/Utf8Text.h"
#include "manager/PlaylistManager.h"
#include "services/CommandManager.h"
#include "services/TaskManager.h"
#include "PackageArchive.h"

#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace Sonvia::Testing {
namespace {

using Parameters = std::map<std::wstring, std::wstring>;

// A fetch or an import goes on after its command has returned, so these tests give the command,
// pump until a condition holds and only then look at the events, the database and the disk.
class PlaylistCommands : public PlaylistPackageTest {
protected:
    // "RoadTrip.sna" served at /p/RoadTrip.sna: one song paired with an Echoverse.
    std::wstring ServePackage()
    {
        song = Song("road.wav", 1.0);
        const std::wstring skin = Skin(Home() / "made" / "Road.sns", L"Road", L"u-road");
        // The manifest pairs the song and the Echoverse by their names inside the archive, so
        // "road.wav" and "Road.sns" must be spelled alike in both places.
        const std::wstring package =
            Package(Home() / "made" / "RoadTrip.sna",
                    {{L"manifest.xml", ManifestText("Road Trip", {{"road.wav", "Road.sns"}})},
                     {L"road.wav", Bytes(song)},
                     {L"Road.sns", Bytes(skin)}});
        service.addFile("/p/RoadTrip.sna", Bytes(package));
        return Helpers::FromUtf8(service.url("/p/RoadTrip.sna"));
    }

    // The tests ask for task 0, the home task, and task 1, the library task.
    bool TaskShown(int id) { return CoreImp::Get().GetTaskManager()->IsTaskVisible(id) != 0; }

    std::wstring song;
};

TEST_F(PlaylistCommands, PackageDownloadsInstallsShowsAndPlays)
{
    const std::wstring url = ServePackage();
    // LoadNext is recorded beside the other events, so that the end of the song can be waited for
    // below.
    events.Follow(engine->LoadNext, L"LoadNext");
    Parameters parameters{{L"baseUrl", url}};
    ASSERT_TRUE(playlists->ExecuteCommand(L"package", parameters));
    // Fetched away from this thread: installed once it is in.
    EXPECT_EQ((Parameters{{L"baseUrl", url}, {L"referrer", L""}}), parameters);
    auto* sync = CoreImp::Get().GetSyncManager<Services::SyncManager>();
    // The install is part of what the pump runs: once IsFetching is false, the playlist and the
    // files are expected to be there already.
    ASSERT_TRUE(PumpUntil([&] { return !sync->IsFetching(); }));

    const fs::path local = SkinsFolder() / "RoadTrip.sna";
    EXPECT_TRUE(fs::is_regular_file(local)) << "the package stays in the Echoverses folder";
    EXPECT_TRUE(Query("SELECT ID FROM SKIN WHERE LOCATION LIKE '%.sna'").empty()) << "the add-on package is no Echoverse";
    // The Echoverse from inside the package does get its own row, marked as shared.
    EXPECT_EQ(1u, Query("SELECT ID FROM SKIN WHERE LOCATION LIKE '%/Road.sns' AND SHARED = 1").size());

    const std::vector<int> made = PlaylistsNamed(L"Road Trip");
    ASSERT_EQ(1u, made.size());
    const int id = made[0];
    EXPECT_TRUE(TaskShown(1)) << "the library task";
    EXPECT_EQ(id, playlists->GetActivePlaylistId());
    EXPECT_EQ(id, playlists->GetFocusedPlaylistId());
    EXPECT_EQ(1u, events.Starting(L"FocusedPlaylistChange(" + std::to_wstring(id) + L",-1)").size());
    EXPECT_EQ(0, playlists->GetCurrentIndex()) << "its first entry plays";

    // The song ends; what reached the output is the song.
    EXPECT_TRUE(PumpUntil([&] { return !events.Starting(L"LoadNext").empty(); }));
    // The engine is stopped before the peak is read, so that nothing more is played meanwhile. A
    // peak above 0.05 means that sound was put out and not silence.
    engine->Stop();
    EXPECT_GT(OutputPeak(), 0.05f);

    // Again: the copy in the Echoverses folder is used, and a second playlist made.
    const size_t requests = service.requestCount("/p/RoadTrip.sna");
    Parameters again{{L"baseUrl", url}, {L"referrer", L"http://127.0.0.1/page"}};
    ASSERT_TRUE(playlists->ExecuteCommand(L"package", again));
    EXPECT_EQ(requests, service.requestCount("/p/RoadTrip.sna"));
    // With the package already on disk nothing has to be waited for: the command is done when it
    // returns, and returnValue holds the local path, which the first run could not yet give.
    EXPECT_EQ(sonvia::FromPath(local), again[L"returnValue"]);
    EXPECT_EQ(2u, PlaylistsNamed(L"Road Trip").size());
}

TEST_F(PlaylistCommands, APackageThatComesInAfterAStopIsInstalledButDoesNotTakeThePlayer)
{
    const std::wstring url = ServePackage();
    // Noted before the command, as the check at the end is that the active playlist is still this
    // one.
    const int active = playlists->GetActivePlaylistId();
    Parameters parameters{{L"baseUrl", url}};
    ASSERT_TRUE(playlists->ExecuteCommand(L"package", parameters));
    // The stop comes after the command but before the pump has let the download in, so the install
    // finds that the user has since stopped the player.
    playlists->Stop();
    auto* sync = CoreImp::Get().GetSyncManager<Services::SyncManager>();
    ASSERT_TRUE(PumpUntil([&] { return !sync->IsFetching(); }));
    EXPECT_EQ(1u, PlaylistsNamed(L"Road Trip").size()) << "installed";
    EXPECT_EQ(active, playlists->GetActivePlaylistId());
    EXPECT_FALSE(playlists->IsPlaying());
    EXPECT_FALSE(TaskShown(1));
}

TEST_F(PlaylistCommands, AFailedOrRefusedDownloadIsReportedAndImportsNothing)
{
    // The call is needed for the package it writes to the "made" folder as well as for what it
    // serves; the address it returns is not used here.
    ServePackage();
    service.addStatus("/p/Missing.sna", 404);
    // The copy is a whole package, so its refusal below can only come from where it lies and not
    // from its contents.
    fs::copy_file(Home() / "made" / "RoadTrip.sna", Home() / "made" / "Local.sna");
    const std::string local = (Home() / "made" / "Local.sna").string();
    const std::string missing = service.url("/p/Missing.sna");
    // An empty second text stands for the general message, "Failed to Load Package: " and the
    // address; only the download that the server answers with 404 has words of its own.
    const std::pair<std::string, std::wstring> cases[] = {
        // the server has none
        {missing, L"The package \"" + Helpers::FromUtf8(missing) +
                      L"\" could not be fetched: the server answered with an error (HTTP 404)."},
        {local, L""},                // a file of this machine
        {"file://" + local, L""},    // the same as an address
        {service.url("/p/"), L""},  // no file name
    };
    auto* sync = CoreImp::Get().GetSyncManager<Services::SyncManager>();
    for (const auto& [address, told] : cases) {
        const std::wstring url = Helpers::FromUtf8(address);
        Parameters parameters{{L"baseUrl", url}};
        events.Take();
        // The command returns true even when the package cannot be had: true says that the name
        // was known, and the failure is told by a message and by the absence of returnValue.
        EXPECT_TRUE(playlists->ExecuteCommand(L"package", parameters)) << address;
        ASSERT_TRUE(PumpUntil([&] { return !sync->IsFetching(); }));
        EXPECT_EQ(0u, parameters.count(L"returnValue")) << address;
        EXPECT_EQ(std::vector<std::wstring>{L"message:" + (told.empty() ? L"Failed to Load Package: " + url : told)},
                  events.Starting(L"message:"))
            << address;
    }
    EXPECT_TRUE(PlaylistsNamed(L"Road Trip").empty());
    // A local package is not copied into the Echoverses folder either.
    EXPECT_FALSE(fs::exists(SkinsFolder() / "Local.sna"));
    EXPECT_FALSE(TaskShown(1));

    // What came is no package: told with its address, nothing installed, nothing kept.
    service.addFile("/p/Junk.sna", "not a package");
    const std::wstring junkUrl = Helpers::FromUtf8(service.url("/p/Junk.sna"));
    Parameters junk{{L"baseUrl", junkUrl}};
    events.Take();
    EXPECT_TRUE(playlists->ExecuteCommand(L"package", junk));
    ASSERT_TRUE(PumpUntil([&] { return !sync->IsFetching(); }));
    EXPECT_EQ(0u, junk.count(L"returnValue"));
    EXPECT_EQ(std::vector<std::wstring>{L"message:What came from \"" + junkUrl +
                                        L"\" is no package that can be read: its first bytes are not those "
                                        L"of a package."},
              events.Starting(L"message:"));
    EXPECT_FALSE(fs::exists(SkinsFolder() / "Junk.sna"));
    EXPECT_FALSE(TaskShown(1));
}

// A package whose container opens but whose data is damaged, or whose
// install fails once in: told with its address, kept nowhere, and fetched
// again at the next ask.
TEST_F(PlaylistCommands, ADamagedOrFailedPackageFromTheWebIsToldByItsAddressAndFetchedAgain)
{
    ServePackage();
    std::vector<unsigned char> zip = ReadPackageArchive(sonvia::FromPath(Home() / "made" / "RoadTrip.sna"));
    const std::string name = "road.wav";
    // The song's CRC in its central directory record, changed.
    for (std::size_t i = 0; i + 46 + name.size() <= zip.size(); ++i) {
        if (zip[i] == 'P' && zip[i + 1] == 'K' && zip[i + 2] == 1 && zip[i + 3] == 2 &&
            std::string(zip.begin() + static_cast<long>(i) + 46, zip.begin() + static_cast<long>(i + 46 + name.size())) == name)
            zip[i + 16] ^= 1;
    }
    WritePackageArchive(sonvia::FromPath(Home() / "made" / "Broken.sna"), zip);
    service.addFile("/p/Broken.sna", Bytes(sonvia::FromPath(Home() / "made" / "Broken.sna")));
    const std::wstring broken = Helpers::FromUtf8(service.url("/p/Broken.sna"));
    const std::wstring whole = Helpers::FromUtf8(service.url("/p/RoadTrip.sna"));
    auto* sync = CoreImp::Get().GetSyncManager<Services::SyncManager>();
    // Runs one request to its end and returns only the messages it caused, as the events from
    // before are taken out first.
    const auto ask = [&](const std::wstring& url) {
        Parameters parameters{{L"baseUrl", url}};
        events.Take();
        EXPECT_TRUE(playlists->ExecuteCommand(L"package", parameters));
        EXPECT_TRUE(PumpUntil([&] { return !sync->IsFetching(); }));
        return events.Starting(L"message:");
    };
    // Looks in each place an install would write to: the package's copy, the Echoverse, the music
    // folder, and the song, Echoverse and playlist rows.
    const auto nothingKept = [&](const char* what) {
        EXPECT_FALSE(fs::exists(SkinsFolder() / "Broken.sna")) << what;
        EXPECT_FALSE(fs::exists(SkinsFolder() / "RoadTrip.sna")) << what;
        EXPECT_FALSE(fs::exists(SkinsFolder() / "Road.sns")) << what;
        EXPECT_FALSE(fs::exists(Home() / "Music" / "SONVIA")) << what;
        EXPECT_TRUE(Query("SELECT ID FROM SONG").empty()) << what;
        EXPECT_TRUE(Query("SELECT ID FROM SKIN WHERE LOCATION LIKE '%/Road.sns'").empty()) << what;
        EXPECT_TRUE(PlaylistsNamed(L"Road Trip").empty()) << what;
    };

    const std::vector<std::wstring> damaged{L"message:What came from \"" + broken +
                                            L"\" is no package that can be read: its data for \"road.wav\" is "
                                            L"damaged."};
    EXPECT_EQ(damaged, ask(broken));
    nothingKept("damaged");
    EXPECT_EQ(damaged, ask(broken));
    // Nothing was kept after the first failure, so the second ask has no local copy to use and
    // must go to the server again.
    EXPECT_EQ(2u, service.requestCount("/p/Broken.sna")) << "fetched again";

    // Whole, but the Music folder cannot be made: the install fails after its check.
    fs::create_directories(Home() / "Music");
    // A plain file with the folder's name stops the folder from being made, whatever rights the
    // test runs with.
    WriteWholeFile(Home() / "Music" / "SONVIA", "a file where the folder would be");
    const std::vector<std::wstring> told = ask(whole);
    ASSERT_EQ(1u, told.size());
    // Position 0 means that the message starts with this text; the reason that follows is left
    // open.
    EXPECT_EQ(0u, told[0].find(L"message:The package \"" + whole + L"\" cannot be installed: ")) << Helpers::ToUtf8(told[0]);
    // The blocking file has to go first, because nothingKept expects no "SONVIA" there at all and
    // the last ask needs the place for its folder.
    fs::remove(Home() / "Music" / "SONVIA");
    nothingKept("failed install");
    EXPECT_TRUE(ask(whole).empty());
    // One request for the failed install and one for this good one.
    EXPECT_EQ(2u, service.requestCount("/p/RoadTrip.sna")) << "fetched again";
    EXPECT_EQ(1u, PlaylistsNamed(L"Road Trip").size());
}

TEST_F(PlaylistCommands, OnlyTheGroupsOwnNamesAreCommands)
{
    const std::wstring url = ServePackage();
    // Names are compared with case, so "Package" and "PLVIEW" are unknown although "package" and
    // "plview" are commands; an unknown name returns false.
    for (const wchar_t* name : {L"Package", L"PLVIEW", L"delete", L""}) {
        Parameters parameters{{L"baseUrl", url}};
        EXPECT_FALSE(playlists->ExecuteCommand(name, parameters)) << Helpers::ToUtf8(name);
        // count is used because reading with operator[] would itself add the key to the map.
        EXPECT_EQ(0u, parameters.count(L"returnValue"));
    }
    // The form of the command that takes a plain list of texts does not know "package" either.
    EXPECT_FALSE(playlists->ExecuteCommand(L"package", std::vector<std::wstring>{Helpers::FromUtf8("x")}));
    EXPECT_EQ(0u, service.requestCount("/p/RoadTrip.sna"));
    EXPECT_TRUE(PlaylistsNamed(L"Road Trip").empty());
}

TEST_F(PlaylistCommands, PlviewFocusesTheWebPlaylistAndAsksForThePage)
{
    const std::wstring page = Helpers::FromUtf8(service.url("/sonvia/playlist/S7"));
    Parameters parameters{{L"baseUrl", page}, {L"id", L"7"}};
    // Empties the log, so that the comparison below sees the events of this command alone.
    events.Take();
    ASSERT_TRUE(playlists->ExecuteCommand(L"plview", parameters));
    EXPECT_EQ((std::vector<std::wstring>{L"FocusedPlaylistChange(-3,-1)", L"ViewOnlinePlaylist(-3," + page + L",1)"}),
              events.Take());
    EXPECT_TRUE(TaskShown(0)) << "the home task";
    // operator[] gives an empty text for an absent key too, so this holds whether returnValue was
    // set to nothing or not set.
    EXPECT_EQ(L"", parameters[L"returnValue"]);
    // No type was passed in: the command itself added the entry to the parameters.
    EXPECT_EQ(1u, parameters.count(L"type"));

    // The browser is asked for web pages only.
    for (const wchar_t* address : {L"javascript:alert(1)", L"file:///etc/passwd"}) {
        Parameters refused{{L"baseUrl", address}};
        ASSERT_TRUE(playlists->ExecuteCommand(L"plview", refused));
        EXPECT_TRUE(events.Starting(L"ViewOnlinePlaylist").empty()) << Helpers::ToUtf8(address);
        EXPECT_EQ(L"", refused[L"returnValue"]);
        events.Take();
    }
}

TEST_F(PlaylistCommands, PladdImportsTheListAndShowsItsPage)
{
    const std::wstring one = Song("one.wav");
    const std::wstring two = Song("two.wav");
    service.addFile("/lists/road.xspf",
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><playlist version=\"1\" "
                    "xmlns=\"http://xspf.org/ns/0/\"><title>Online Road</title><trackList>"
                    "<track><location>" + service.url("/songs/one.wav") + "</location><title>One</title></track>"
                    "<track><location>" + service.url("/songs/two.wav") + "</location><title>Two</title></track>"
                    "</trackList></playlist>");
    const std::wstring playlistUrl = Helpers::FromUtf8(service.url("/sonvia/playlist/"));

    // One "pladd" call and its result: url and id go in; name, entries and page are what the
    // playlist and the shown address must come to.
    struct Case {
        const char* what;
        std::wstring url;
        std::wstring id;
        std::wstring name;
        size_t entries;
        std::wstring page;
    };
    // A list that cannot be read still makes an empty playlist, named after its file: "gone.xspf"
    // gives "gone". The page is built from the id alone, with "/", "?", "=" and "#" escaped, so
    // "45/../../x?y=1#z" stays one path segment after the "S".
    const Case cases[] = {
        {"a list", Helpers::FromUtf8(service.url("/lists/road.xspf")), L"42", L"Online Road", 2, playlistUrl + L"S42"},
        {"a list that is not there", Helpers::FromUtf8(service.url("/lists/gone.xspf")), L"43", L"gone", 0,
         playlistUrl + L"S43"},
        {"a file of this machine", sonvia::FromPath(Home() / "songs" / "mine.xspf"), L"44", L"mine", 0,
         playlistUrl + L"S44"},
        {"an id that would lead the page elsewhere", Helpers::FromUtf8(service.url("/lists/gone.xspf")),
         L"45/../../x?y=1#z", L"gone", 0, playlistUrl + L"S45%2F..%2F..%2Fx%3Fy%3D1%23z"},
    };
    for (const Case& c : cases) {
        events.Take();
        Parameters parameters{{L"baseUrl", c.url}, {L"id", c.id}, {L"type", L"xspf"}};
        ASSERT_TRUE(playlists->ExecuteCommand(L"pladd", parameters)) << c.what;
        EXPECT_EQ(L"", parameters[L"returnValue"]) << c.what;
        // The list comes in on a thread of its own; the page follows.
        ASSERT_TRUE(PumpUntil([&] { return !events.Starting(L"ViewOnlinePlaylist").empty(); })) << c.what;
        const std::vector<std::wstring> got = events.Take();
        // The checks below read the first two and the last two events, so the size is asserted
        // first; five also asks for at least one event in between.
        ASSERT_LE(5u, got.size()) << c.what;
        EXPECT_EQ(L"FocusedPlaylistChange(-3,-1)", got.front()) << c.what;
        EXPECT_EQ(L"status:Importing Playlist...", got[1]) << c.what;
        EXPECT_EQ(L"ViewOnlinePlaylist(-3," + c.page + L",1)", got.back()) << c.what;
        EXPECT_EQ(L"status:", got[got.size() - 2]) << c.what << ": cleared before the page is shown";
        // "gone" is made twice, by the second and the fourth case, so the last id found is the one
        // looked at.
        const std::vector<int> made = PlaylistsNamed(c.name);
        ASSERT_FALSE(made.empty()) << c.what;
        EXPECT_EQ(c.entries, EntriesOf(made.back()).size()) << c.what;
        EXPECT_TRUE(TaskShown(0)) << c.what;
    }
}

// A link of the program's own scheme may carry a user and password before the
// host: it is a web address like any other, and the log never holds the password.
TEST_F(PlaylistCommands, ALinkWithAUserAndPasswordIsFetchedAndItsPasswordStaysOutOfTheLog)
{
    ServePackage();
    service.addFile("/e/Road.sns", Bytes(sonvia::FromPath(Home() / "made" / "Road.sns")));
    service.addFile("/lists/road.xspf",
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><playlist version=\"1\" "
                    "xmlns=\"http://xspf.org/ns/0/\"><title>Online Road</title><trackList>"
                    "<track><location>" + service.url("/songs/one.wav") + "</location><title>One</title></track>"
                    "</trackList></playlist>");
    service.addFile("/songs/one.wav", Bytes(Song("one.wav")));
    const std::string authority = "bob:LINKSECRET1@127.0.0.1:" + std::to_string(service.port());
    // Only "pladd" is named in the query, by "c"; the other two links have no query, and ".sns" or
    // ".sna" at the end of the path is all that tells what to do with them.
    const struct {
        const char* what;
        std::string path;
        std::string query;
        // Each case has its own sign of completion. For the list, the playlist must exist and the
        // import be over, as it may be found while its entries are still coming in.
        std::function<bool()> done;
    } cases[] = {
        {"pladd", "/lists/road.xspf", "?g=qm&c=pladd&id=42&type=xspf",
         [&] { return !PlaylistsNamed(L"Online Road").empty() && !playlists->IsImportingPlaylistFiles(); }},
        {"load", "/e/Road.sns", "", [&] { return fs::is_regular_file(SkinsFolder() / "Road.sns"); }},
        {"package", "/p/RoadTrip.sna", "", [&] { return !PlaylistsNamed(L"Road Trip").empty(); }},
    };
    for (const auto& c : cases) {
        const std::wstring link = Helpers::FromUtf8("sns://" + authority + c.path + c.query);
        CoreImp::Get().GetCommandManager()->ExecuteUrl(link, nullptr);
        ASSERT_TRUE(PumpUntil(c.done)) << c.what;
        EXPECT_EQ(1u, service.requestCount(c.path)) << c.what << ": the address is fetched";
    }
    // What could not be had is told without the password too.
    service.addStatus("/e/Gone.sns", 404);
    service.addStatus("/p/Gone.sna", 404);
    events.Take();
    // Both links are sent off before the pump, so the wait below has to cover two fetches.
    for (const char* path : {"/e/Gone.sns", "/p/Gone.sna"})
        CoreImp::Get().GetCommandManager()->ExecuteUrl(Helpers::FromUtf8("sns://" + authority + path), nullptr);
    auto* sync = CoreImp::Get().GetSyncManager<Services::SyncManager>();
    ASSERT_TRUE(PumpUntil([&] { return !sync->IsFetching(); }));
    // The address as the server gives it, without user and password: this is the form the messages
    // must show.
    const auto plain = [&](const char* path) { return Helpers::FromUtf8(service.url(path)); };
    const std::wstring why = L"\" could not be fetched: the server answered with an error (HTTP 404).";
    EXPECT_EQ((std::vector<std::wstring>{L"message:The Echoverse \"" + plain("/e/Gone.sns") + why,
                                         L"message:The package \"" + plain("/p/Gone.sna") + why}),
              events.Starting(L"message:"));
    const std::string log = ReadWholeFile(home.Logs() / "app.log");
    EXPECT_EQ(std::string::npos, log.find("LINKSECRET1")) << log;
    // An address with a user in it must not be turned down as something other than a web address,
    // which the log would tell with this word.
    EXPECT_EQ(std::string::npos, log.find("refused")) << log;
}

// A list from the web names only web locations: paths of this machine in it
// are left out, whether the list is added ("pladd") or played from a link.
TEST_F(PlaylistCommands, AListFromTheWebKeepsOnlyItsWebLocations)
{
    // Thirty seconds each, so that a song that starts is still playing when the condition at the
    // end is looked at.
    const std::wstring mine = Song("private.wav", 30.0);
    service.addFile("/songs/two.wav", Bytes(Song("two.wav", 30.0)));
    const std::string web = service.url("/songs/two.wav");
    // Six entries, of which the web address and "relative.mp3" may stay. The zero byte is added as
    // a string of its own, since one inside a literal would end the text there. The carriage
    // return and the text after it imitate a log line.
    service.addFile("/lists/mixed.m3u", "/etc/passwd\n" + Helpers::ToUtf8(mine) + "\n" + web +
                                            "\nfile:///etc/passwd\nrelative.mp3\n/tmp/a" + std::string(1, '\0') +
                                            "\r    (0:0:0) | ERROR | forged\n");
    const std::string address = service.url("/lists/mixed.m3u");
    const std::string withUser = address.substr(0, 7) + "user:secret@" + address.substr(7);
    const std::wstring list = Helpers::FromUtf8(withUser);

    Parameters parameters{{L"baseUrl", list}, {L"id", L"7"}, {L"type", L"m3u"}};
    ASSERT_TRUE(playlists->ExecuteCommand(L"pladd", parameters));
    ASSERT_TRUE(PumpUntil([&] { return !playlists->IsImportingPlaylistFiles(); }));
    // The list has no title of its own, and the playlist made from it is called "playlist".
    const std::vector<int> made = PlaylistsNamed(L"playlist");
    ASSERT_EQ(1u, made.size());
    // The relative entry is a web location beside the list, with the list's user.
    const std::string relative = withUser.substr(0, withUser.rfind('/')) + "/relative.mp3";
    EXPECT_EQ((std::vector<std::pair<std::wstring, std::wstring>>{{Helpers::FromUtf8(web), L""},
                                                                   {Helpers::FromUtf8(relative), L""}}),
              EntriesOf(made[0]));
    // The song table holds these two rows and no others, so nothing was stored for the entries
    // left out.
    EXPECT_EQ((std::vector<std::string>{web, relative}), Query("SELECT LOCATION FROM SONG ORDER BY ID"));

    // The log names the list without its password, and an entry's text cannot end a line.
    const std::string log = ReadWholeFile(home.Logs() / "app.log");
    EXPECT_EQ(std::string::npos, log.find("secret")) << log;
    EXPECT_EQ(std::string::npos, log.find('\0')) << log;
    EXPECT_EQ(std::string::npos, log.find('\r')) << log;
    // Had the entry's text been able to start a new line, the log would show an error that nothing
    // reported.
    EXPECT_EQ(std::string::npos, log.find("\n    (0:0:0) | ERROR | forged")) << log;
    // Six entries less the two kept make four. The list is named by its plain address, although it
    // was asked for with a user and password.
    EXPECT_NE(std::string::npos, log.find(" WARN | Queue Manager: the playlist \"" + address +
                                          "\": 4 entries were left out: \"/etc/passwd\" is not a web location"))
        << log;

    // "sns://" before a web address plays what the list names first.
    const std::wstring link = L"sns://" + Helpers::FromUtf8(address.substr(address.find("://") + 3));
    CoreImp::Get().GetCommandManager()->ExecuteUrl(link, nullptr);
    // The list opens with "/etc/passwd" and the private song, so playing the web song shows that
    // local paths are skipped here too and not tried first.
    ASSERT_TRUE(PumpUntil([&] { return engine->IsPlaying() && engine->GetSourceName(0) == Helpers::FromUtf8(web); }));
}

// A list costs what it holds: a few bytes of PLS that claim entry number a
// million make one entry, played or brought in, and what a list leaves out is
// one log line however much it is.
TEST_F(PlaylistCommands, AListCostsWhatItHoldsAndWhatItLeavesOutIsOneLogLine)
{
    service.addFile("/songs/one.wav", Bytes(Song("one.wav", 30.0)));
    const std::string web = service.url("/songs/one.wav");
    // A single entry with the number 1000000: a reader that made room up to that number would
    // build 999999 empty entries before it.
    service.addFile("/lists/claims.pls", "[playlist]\nFile1000000=" + web + "\n");
    Parameters parameters{{L"baseUrl", Helpers::FromUtf8(service.url("/lists/claims.pls"))}, {L"id", L"9"},
                          {L"type", L"pls"}};
    ASSERT_TRUE(playlists->ExecuteCommand(L"pladd", parameters));
    ASSERT_TRUE(PumpUntil([&] { return !playlists->IsImportingPlaylistFiles(); }));
    const std::vector<int> made = PlaylistsNamed(L"playlist");
    ASSERT_EQ(1u, made.size());
    EXPECT_EQ((std::vector<std::pair<std::wstring, std::wstring>>{{Helpers::FromUtf8(web), L""}}), EntriesOf(made[0]));
    const std::string address = service.url("/lists/claims.pls");
    CoreImp::Get().GetCommandManager()->ExecuteUrl(L"sns://" + Helpers::FromUtf8(address.substr(address.find("://") + 3)),
                                                   nullptr);
    // The same list by the other way in: played from a link, it must come to its one song just as
    // quickly.
    ASSERT_TRUE(PumpUntil([&] { return engine->IsPlaying() && engine->GetSourceName(0) == Helpers::FromUtf8(web); }));
    engine->Stop();

    // Five entries that are not there, beside one song.
    const fs::path list = Home() / "lists" / "gone.m3u";
    fs::create_directories(list.parent_path());
    const std::wstring mine = Song("mine.wav");
    // The bare names are looked for in the list's own folder, where none of them exists; the song
    // is given by its full path and is the only entry that can be kept.
    std::ofstream(list) << "a.wav\nb.wav\n" << Helpers::ToUtf8(mine) << "\nc.wav\nd.wav\ne.wav\n";
    bool done = false;
    // The callback writes to a local variable, so the test must not go on until it has run.
    playlists->ImportPlaylistFile(sonvia::FromPath(list), L"", L"", [&](int) { done = true; });
    ASSERT_TRUE(PumpUntil([&] { return done; }));
    ASSERT_EQ(1u, PlaylistsNamed(L"gone").size());

    const std::string log = ReadWholeFile(home.Logs() / "app.log");
    // The unused numbers below 1000000 are not entries, so the log must not speak of them as
    // entries left out.
    EXPECT_EQ(std::string::npos, log.find("without a location")) << log;
    // Collects each line about left out entries, so the comparison at the end also shows that
    // there is exactly one in the whole log.
    std::vector<std::string> told;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        // What stands before the first " | " is cut off, as it differs from run to run; the level
        // keeps its leading space, as in " WARN | ".
        if (line.find("left out") != std::string::npos)
            told.push_back(line.substr(line.find(" | ") + 3));
    }
    const std::string folder = list.parent_path().string();
    // The line names the first three entries with their full paths and counts the rest, 5 less 3
    // giving "and 2 more", so it stays short for a list of any length.
    EXPECT_EQ((std::vector<std::string>{" WARN | Queue Manager: the playlist \"" + list.string() +
                                        "\": 5 entries were left out: \"" + folder +
                                        "/a.wav\" does not exist; \"" + folder + "/b.wav\" does not exist; \"" +
                                        folder + "/c.wav\" does not exist and 2 more."}),
              told);
}

}  // namespace
}  // namespace Sonvia::Testing
