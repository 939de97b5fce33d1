// The command group "ev" and the "LoadSkin" text command: what web pages and
// "sns://" links can make the Echoverse manager do.
#include "FileSystemPath.h"
#include "SkinManagerTestSupport.h"

#include "Library.h"
#include "LibrarySession.h"
#include "core/CoreImp.h"
#include "helpers/Utf8Text.h"
#include "manager/PlaylistManager.h"
#include "services/CommandManager.h"
#include "services/PathManager.h"

#include <random>

namespace fs = std::filesystem;

namespace Sonvia::Testing {
namespace {

using Parameters = std::map<std::wstring, std::wstring>;

// A playlist "Evening" of one song ("evening song.wav" in the test's home),
// made in the library; returns its id.
int MakeEveningPlaylist(Services::Library& library, const fs::path& folder, double seconds)
{
    const fs::path song = folder / "evening song.wav";
    // The length matters to callers that play the song: they pass a second or less so that its end
    // comes soon.
    WriteWav(song, 2, seconds);
    // The session stays open over the library calls below and closes as the function returns.
    Services::LibrarySession session(library);
    const int playlist = library.CreatePlaylist(L"Evening");
    API::MetaMap record;
    record[API::NAME] = L"Evening song";
    // AddSong runs first and gives the song id that the playlist entry is made with.
    library.AppendPlaylistEntry(playlist, library.AddSong(sonvia::FromPath(song), record, true), 0);
    return playlist;
}

// Follows one package from its address through the download and the skins folder to the loaded
// Echoverse, whose local path comes back in the parameters as "returnValue". The recorded
// downloads and played streams add up over the steps.
TEST_F(SkinManagerTest, EvLoadDownloadsLoadsAndAnswersThePath)
{
    StatusLog status;
    const std::wstring made =
        MakeSkin("made.sns", ManifestText{L"Live", L"u-live", "1.0.8.6", 1, 2, {L"http://127.0.0.1:9/stream"}});
    // Made as made.sns but served as live.sns: the local copy must take its name from the address.
    const std::wstring address = Serve("/data/skins/live.sns", made);
    // The group "ev" is the Echoverse manager itself, so the commands below act on the same object
    // the fixture holds.
    EXPECT_EQ(skins, dynamic_cast<Services::SkinManager*>(CoreImp::Get().GetCommandManager()->GetCommandGroup("ev")));

    Parameters parameters{{L"baseUrl", address}, {L"referrer", L"http://127.0.0.1:9/page"}, {L"name", L"x"}};
    EXPECT_TRUE(skins->ExecuteCommand(L"load", parameters));
    const std::wstring local = Skins("live.sns");
    EXPECT_EQ(local, parameters[L"returnValue"]);
    EXPECT_EQ(local, skins->GetCurrentLocation());
    EXPECT_EQ(ReadWholeFile(Helpers::ToUtf8(made)), ReadWholeFile(Helpers::ToUtf8(local)));
    // An entry is the address and the referrer joined by a bar, which shows that the page's
    // address goes along with the download.
    EXPECT_EQ(std::vector<std::wstring>{address + L"|http://127.0.0.1:9/page"}, host.downloads);
    EXPECT_EQ("Live", SkinColumn(local, "NAME"));
    EXPECT_EQ(std::vector<std::wstring>{L"http://127.0.0.1:9/stream|" + local + L"|"}, host.played)
        << "without \"stream\" the live stream plays";

    // The presence of "stream" counts, not its value: even "0" keeps the live stream from playing,
    // and the count stays at the 1 left by the first load.
    Parameters quiet{{L"baseUrl", address}, {L"stream", L"0"}};
    EXPECT_TRUE(skins->ExecuteCommand(L"load", quiet));
    EXPECT_EQ(local, quiet[L"returnValue"]);
    EXPECT_EQ(1u, host.played.size()) << "with \"stream\" it does not";

    // Through a link: the manager answers the command manager.
    const std::wstring link = L"sns://127.0.0.1:" + std::to_wstring(service.port()) +
                              L"/data/skins/live.sns?g=ev&c=load&stream=1";
    // In the link, "g" names the group, "c" the command, and "stream" is passed on as a parameter.
    // What the command put in "returnValue" becomes the answer of ExecuteUrl.
    EXPECT_EQ(local, CoreImp::Get().GetCommandManager()->ExecuteUrl(link, nullptr));

    // A failed download: told with the address and why, no answer, still handled.
    service.addStatus("/data/skins/missing.sns", 404);
    const std::wstring missingAddress = Helpers::FromUtf8(service.url("/data/skins/missing.sns"));
    Parameters missing{{L"baseUrl", missingAddress}};
    // True means that the command was handled, not that it succeeded. A caller tells a failure by
    // the missing "returnValue".
    EXPECT_TRUE(skins->ExecuteCommand(L"load", missing));
    EXPECT_EQ(0u, missing.count(L"returnValue"));
    EXPECT_EQ(std::vector<std::wstring>{L"The Echoverse \"" + missingAddress +
                                        L"\" could not be fetched: the server answered with an error (HTTP 404)."},
              status.Messages());
    EXPECT_FALSE(fs::exists(SkinsFolder() / "missing.sns"));

    // False means that the group does not take the command: it has no "save", and "load" needs
    // named parameters, so the same address in a plain list is turned down.
    EXPECT_FALSE(skins->ExecuteCommand(L"save", missing));
    EXPECT_FALSE(skins->ExecuteCommand(L"load", std::vector<std::wstring>{address}));
}

// A command may name a package to fetch, not a file of this machine. Even a good package inside
// the skins folder is refused here, and a damaged one must keep its bytes.
TEST_F(SkinManagerTest, CommandsNeverLoadOrDeleteLocalFiles)
{
    StatusLog status;
    // A damaged package outside the skins folder, and one inside, named by commands.
    const fs::path theirs = home.Root() / "theirs.sns";
    WriteWholeFile(theirs, "not a package");
    std::wstring own = MakeSkin("own.sns", ManifestText{L"Own", L"u-own"});
    std::wstring current = MakeSkin("current.sns", ManifestText{L"Current", L"u-current"});
    // With an Echoverse loaded, the end of the test can show that none of the refused commands
    // replaced or cleared it.
    ASSERT_TRUE(skins->LoadSkin(current, false, false));
    host.downloads.clear();

    for (const std::wstring& address : {sonvia::FromPath(theirs), L"file://" + sonvia::FromPath(theirs), own, L"file://" + own,
                                        std::wstring(L"javascript:alert(1)"), std::wstring()}) {
        Parameters parameters{{L"baseUrl", address}};
        EXPECT_TRUE(skins->ExecuteCommand(L"load", parameters)) << address;
        EXPECT_EQ(0u, parameters.count(L"returnValue")) << address;
    }
    EXPECT_TRUE(host.downloads.empty()) << "no local path is handed to the download";
    // One message for each of the six addresses: the empty one is told too, not passed over.
    EXPECT_EQ(6u, status.Messages().size());
    EXPECT_EQ(L"Failed to Load Echoverse: " + sonvia::FromPath(theirs), status.Messages().front());
    EXPECT_EQ(current, skins->GetCurrentLocation());
    EXPECT_EQ("not a package", ReadWholeFile(theirs));
    EXPECT_TRUE(fs::exists(sonvia::PathBytes(own)));

    // The text command: a package of this machine it cannot open is no address to fetch.
    EXPECT_FALSE(CoreImp::Get().GetCommandManager()->ExecuteCommand(L"LoadSkin", L"file://" + sonvia::FromPath(theirs)));
    EXPECT_TRUE(host.downloads.empty());
}

// The same path goes to ExecuteUrl with two origins: without one given it is refused, with
// Origin::User it is copied and loaded. From then on the copy is the Echoverse that is listed and
// current, and the opened file has no further part.
TEST_F(SkinManagerTest, APackageFileTheUserOpensIsCopiedIntoTheSkinsFolderListedAndLoaded)
{
    StatusLog status;
    SkinEventLog events(*skins);
    Services::CommandManager& commands = *CoreImp::Get().GetCommandManager();
    using Origin = Services::CommandManager::Origin;
    const fs::path downloads = home.Root() / "Downloads";
    fs::create_directories(downloads);
    // The full path puts this package outside the skins folder, and the space in its name has to
    // survive the copying.
    const std::wstring theirs = MakeSkin((downloads / "their room.sns").string(), ManifestText{L"Theirs", L"u-theirs"});
    const std::string bytes = ReadWholeFile(Helpers::ToUtf8(theirs));
    const std::wstring copy = Skins("their room.sns");

    // A page or a link naming the file: refused, as ever.
    EXPECT_EQ(L"", commands.ExecuteUrl(theirs, nullptr));
    EXPECT_EQ(std::vector<std::wstring>{L"Failed to Load Echoverse: " + theirs}, status.Messages());
    EXPECT_FALSE(fs::exists(sonvia::PathBytes(copy)));
    // Emptied so that the check after the next call sees that call's messages alone.
    status.entries.clear();

    EXPECT_EQ(copy, commands.ExecuteUrl(theirs, nullptr, Origin::User));
    EXPECT_TRUE(status.Messages().empty());
    EXPECT_EQ(L"Theirs", skins->GetCurrentName());
    EXPECT_EQ(copy, skins->GetCurrentLocation());
    EXPECT_EQ(bytes, ReadWholeFile(Helpers::ToUtf8(copy)));
    EXPECT_EQ(bytes, ReadWholeFile(Helpers::ToUtf8(theirs))) << "the user's file stays";
    EXPECT_EQ("Theirs", SkinColumn(copy, "NAME"));
    // SkinId gives -1 for a path without a row: the copy is listed, the file it came from is not.
    EXPECT_EQ(-1, SkinId(theirs));
    EXPECT_EQ(std::vector<std::wstring>{L"Added:Theirs|" + copy + L"|manifest"}, events.Of(L"Added"))
        << "the Echoverse lists show it";
    EXPECT_TRUE(host.downloads.empty()) << "nothing was fetched";

    // Opened again: the copy there is used.
    skins->ClearSkin();
    // The Echoverse was cleared first, so a current location afterwards proves a new load. One row
    // at the end shows that no second copy was listed.
    EXPECT_EQ(copy, commands.ExecuteUrl(theirs, nullptr, Origin::User));
    EXPECT_EQ(copy, skins->GetCurrentLocation());
    EXPECT_EQ(1, CountSkinRows());

    // One that cannot be read is told; the user's own file stays as it is.
    const fs::path damaged = downloads / "damaged.sns";
    WriteWholeFile(damaged, "not a package");
    // The answer is the path of the copy even though loading it fails, so a path returned here
    // does not prove that the Echoverse is in. The failure is told by the status message.
    EXPECT_EQ(Skins("damaged.sns"), commands.ExecuteUrl(sonvia::FromPath(damaged), nullptr, Origin::User));
    ASSERT_EQ(1u, status.Messages().size());
    // Position 0 means that the message begins with this text; more may follow it.
    EXPECT_EQ(0u, status.Messages()[0].find(L"Error loading Echoverse: " + Skins("damaged.sns") + L" cannot be read (its first bytes are not those of a package).\n"))
        << Helpers::ToUtf8(status.Messages()[0]);
    EXPECT_EQ("not a package", ReadWholeFile(damaged));
    // A package that cannot be read leaves the Echoverse before it current.
    EXPECT_EQ(copy, skins->GetCurrentLocation());
}

// Installing an add-on package goes on after ExecuteUrl has returned, so each result is checked
// after this thread has played the GUI thread until IsInstallingPackages turns false.
TEST_F(SkinManagerTest, AnAddOnPackageTheUserOpensBecomesTheActivePlaylist)
{
    // The installed playlist plays, to the end of its song.
    PlayTheGuiThread();
    StatusLog status;
    Services::CommandManager& commands = *CoreImp::Get().GetCommandManager();
    Services::PlaylistManager& playlists = *CoreImp::Get().GetPlaylistManager();
    // The exported playlist stays in the library, so after the install two playlists are called
    // "Evening" and the id alone tells them apart.
    const int exported = MakeEveningPlaylist(TheLibrary(), home.Root(), 1.0);
    const fs::path package = home.Root() / "Downloads" / "evening.sna";
    fs::create_directories(package.parent_path());
    ASSERT_TRUE(playlists.ExportPlaylistPackage(exported, sonvia::FromPath(package), L"Evening"));

    // A page or a link naming the file: refused, as ever.
    EXPECT_EQ(L"", commands.ExecuteUrl(sonvia::FromPath(package), nullptr));
    EXPECT_EQ(std::vector<std::wstring>{L"Failed to Load Package: " + sonvia::FromPath(package)}, status.Messages());
    status.entries.clear();

    // The answer is the package's own path, where an Echoverse gives that of its copy in the skins
    // folder.
    EXPECT_EQ(sonvia::FromPath(package),
              commands.ExecuteUrl(sonvia::FromPath(package), nullptr, Services::CommandManager::Origin::User));
    ASSERT_TRUE(RunGuiThreadUntil([&] { return !playlists.IsInstallingPackages(); }));
    EXPECT_TRUE(status.Messages().empty());
    const int installed = playlists.GetActivePlaylistId();
    // An install makes a playlist of its own and does not go back to the one the package was
    // exported from, though both have the same name.
    EXPECT_NE(exported, installed);
    EXPECT_EQ(L"Evening", playlists.GetPlaylistName(installed));
    EXPECT_EQ(installed, playlists.GetFocusedPlaylistId());

    // One that cannot be installed is told once its install ended.
    const fs::path damaged = package.parent_path() / "damaged.sna";
    WriteWholeFile(damaged, "not a package");
    EXPECT_EQ(sonvia::FromPath(damaged),
              commands.ExecuteUrl(sonvia::FromPath(damaged), nullptr, Services::CommandManager::Origin::User));
    ASSERT_TRUE(RunGuiThreadUntil([&] { return !playlists.IsInstallingPackages(); }));
    EXPECT_EQ(std::vector<std::wstring>{L"The package \"" + sonvia::FromPath(damaged) +
                                        L"\" cannot be read: its first bytes are not those of a package."},
              status.Messages());
    // The failed install leaves the playlist installed before it active.
    EXPECT_EQ(installed, playlists.GetActivePlaylistId());
}

// What the service answers for a package address goes into the skins folder
// only when it is a package of the kind the address names; anything else is
// told with the address and why, and nothing of it stays anywhere, so that
// asking for the address again fetches it again.
TEST_F(SkinManagerTest, AWebAnswerThatIsNoPackageIsToldAndNotKeptAndItsAddressIsFetchedAgain)
{
    // An installed playlist plays, to the end of its song.
    PlayTheGuiThread();
    StatusLog status;
    Services::CommandManager& commands = *CoreImp::Get().GetCommandManager();
    Services::PlaylistManager& playlists = *CoreImp::Get().GetPlaylistManager();
    // Searched along with the skins folder, so that a download refused halfway is found in either
    // place.
    const fs::path temp = Helpers::ToUtf8(CoreImp::Get().GetPathManager()->GetTempFolder());

    // Both packages are kept as bytes, so that the service can give them out under different
    // addresses, the wrong kind included.
    const std::string echoverse = ReadWholeFile(Helpers::ToUtf8(MakeSkin((home.Root() / "room.sns").string(),
                                                                          ManifestText{L"Room", L"u-room"})));
    const int exported = MakeEveningPlaylist(TheLibrary(), home.Root(), 0.5);
    const fs::path made = home.Root() / "evening.sna";
    ASSERT_TRUE(playlists.ExportPlaylistPackage(exported, sonvia::FromPath(made), L"Evening"));
    const std::string addOn = ReadWholeFile(made);

    // The fixed seed makes the junk the same on each run.
    std::mt19937 random(7);
    const auto junk = [&random](std::size_t size) {
        std::string bytes(size, '\0');
        for (char& c : bytes)
            c = static_cast<char>(random() & 0xff);
        return bytes;
    };
    // A package's version word and salt, then cipher blocks of nothing:
    // large, and read only as far as the check needs.
    const std::string headed = std::string("\0\0\0\x02", 4) + junk(16 + (24u << 20));

    struct Case {
        const char* what;
        std::string path;
        std::string answer;
        std::wstring why;
    };
    // The answers get further from case to case. Random bytes fail at the first bytes, the headed
    // body passes there but holds nothing readable, and the last two are whole packages of the
    // other kind, refused by their manifests. The message has to name the step that failed.
    const Case cases[] = {
        {"random bytes as an Echoverse", "/web/junk.sns", junk(200 * 1024),
         L"its first bytes are not those of a package"},
        {"random bytes as an add-on package", "/web/junk3.sna", junk(200 * 1024),
         L"its first bytes are not those of a package"},
        {"a large body behind a package's header", "/web/bigjunk.sna", headed,
         L"it holds nothing that can be read (damaged, or made with another key)"},
        {"an add-on package as an Echoverse", "/web/trip.sns", addOn,
         L"its manifest is no Echoverse manifest (its root is not <manifest>)"},
        {"an Echoverse as an add-on package", "/web/room.sna", echoverse, L"its manifest holds no playlist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The last letter tells the kinds apart: ".sna" is an add-on package, ".sns" an Echoverse.
        const bool isAddOn = c.path.back() == 'a';
        const std::string name = fs::path(c.path).filename().string();
        const std::wstring address = Helpers::FromUtf8(service.url(c.path));
        service.addFile(c.path, c.answer);
        status.entries.clear();
        // Taken anew for each case, because the good package at the end of the case before changed
        // the active playlist or added a row.
        const int active = playlists.GetActivePlaylistId();
        const int rows = CountSkinRows();

        commands.ExecuteUrl(address, nullptr, Services::CommandManager::Origin::User);
        // The download may still be under way when ExecuteUrl returns; the message is the sign
        // that the answer was judged.
        ASSERT_TRUE(RunGuiThreadUntil([&] { return !status.Messages().empty(); }));
        EXPECT_EQ(std::vector<std::wstring>{L"What came from \"" + address + L"\" is no " +
                                            (isAddOn ? L"package" : L"Echoverse") + L" that can be read: " +
                                            c.why + L"."},
                  status.Messages());
        for (const fs::path& folder : {SkinsFolder(), temp}) {
            for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
                const std::string left = entry.path().filename().string();
                // Any file name containing the address's stem counts as left behind. A stem must
                // therefore not occur in a file an earlier case installed: junk.sns stays in the
                // skins folder, so the second case is called junk3 and not junk.
                EXPECT_EQ(std::string::npos, left.find(fs::path(name).stem().string())) << left;
                EXPECT_EQ(std::string::npos, left.find("package-")) << left;
            }
        }
        EXPECT_EQ(rows, CountSkinRows());
        EXPECT_EQ(active, playlists.GetActivePlaylistId());

        // The package itself at that address: fetched again, and taken.
        service.addFile(c.path, isAddOn ? addOn : echoverse);
        status.entries.clear();
        commands.ExecuteUrl(address, nullptr, Services::CommandManager::Origin::User);
        // A message ends the wait too, so a wrongly refused package fails at the next check and
        // not by running out of time. For an add-on, the new active playlist alone is not enough:
        // its install must have ended as well.
        ASSERT_TRUE(RunGuiThreadUntil([&] {
            return !status.Messages().empty() ||
                   (isAddOn ? playlists.GetActivePlaylistId() != active && !playlists.IsInstallingPackages()
                            : skins->GetCurrentLocation() == Skins(name));
        }));
        EXPECT_TRUE(status.Messages().empty());
        // One request for the bad answer and one for the good: the first was not kept and used
        // again.
        EXPECT_EQ(2u, service.requestCount(c.path));
        if (isAddOn) {
            EXPECT_NE(active, playlists.GetActivePlaylistId());
            EXPECT_EQ(L"Evening", playlists.GetPlaylistName(playlists.GetActivePlaylistId()));
        } else {
            EXPECT_EQ(Skins(name), skins->GetCurrentLocation());
            // The name comes from the manifest, not from the address: the package fetched as
            // trip.sns is called "Room" too.
            EXPECT_EQ(L"Room", skins->GetCurrentName());
        }
    }
}

}  // namespace
}  // namespace Sonvia::Testing
