// The command group "ev" and the "LoadSkin" text command: what web pages and
// "sns://" links can make the Echoverse manager do.
#include "SkinManagerTestSupport.h"

#include "Library.h"
#include "LibrarySession.h"
#include "core/CoreImp.h"
#include "helpers/Utf8Text.h"
#include "manager/PlaylistManager.h"
#include "services/CommandManager.h"

namespace fs = std::filesystem;

namespace Sonvia::Testing {
namespace {

using Parameters = std::map<std::wstring, std::wstring>;

TEST_F(SkinManagerTest, EvLoadDownloadsLoadsAndAnswersThePath)
{
    StatusLog status;
    const std::wstring made =
        MakeSkin("made.sns", ManifestText{L"Live", L"u-live", "1.0.8.6", 1, 2, {L"http://127.0.0.1:9/stream"}});
    const std::wstring address = Serve("/data/skins/live.sns", made);
    EXPECT_EQ(skins, dynamic_cast<Services::SkinManager*>(CoreImp::Get().GetCommandManager()->GetCommandGroup("ev")));

    Parameters parameters{{L"baseUrl", address}, {L"referrer", L"http://127.0.0.1:9/page"}, {L"name", L"x"}};
    EXPECT_TRUE(skins->ExecuteCommand(L"load", parameters));
    const std::wstring local = Skins("live.sns");
    EXPECT_EQ(local, parameters[L"returnValue"]);
    EXPECT_EQ(local, skins->GetCurrentLocation());
    EXPECT_EQ(ReadWholeFile(Helpers::ToUtf8(made)), ReadWholeFile(Helpers::ToUtf8(local)));
    EXPECT_EQ(std::vector<std::wstring>{address + L"|http://127.0.0.1:9/page"}, host.downloads);
    EXPECT_EQ("Live", SkinColumn(local, "NAME"));
    EXPECT_EQ(std::vector<std::wstring>{L"http://127.0.0.1:9/stream|" + local + L"|"}, host.played)
        << "without \"stream\" the live stream plays";

    Parameters quiet{{L"baseUrl", address}, {L"stream", L"0"}};
    EXPECT_TRUE(skins->ExecuteCommand(L"load", quiet));
    EXPECT_EQ(local, quiet[L"returnValue"]);
    EXPECT_EQ(1u, host.played.size()) << "with \"stream\" it does not";

    // Through a link: the manager answers the command manager.
    const std::wstring link = L"sns://127.0.0.1:" + std::to_wstring(service.port()) +
                              L"/data/skins/live.sns?g=ev&c=load&stream=1";
    EXPECT_EQ(local, CoreImp::Get().GetCommandManager()->ExecuteUrl(link, nullptr));

    // A failed download: told with the address and why, no answer, still handled.
    service.addStatus("/data/skins/missing.sns", 404);
    const std::wstring missingAddress = Helpers::FromUtf8(service.url("/data/skins/missing.sns"));
    Parameters missing{{L"baseUrl", missingAddress}};
    EXPECT_TRUE(skins->ExecuteCommand(L"load", missing));
    EXPECT_EQ(0u, missing.count(L"returnValue"));
    EXPECT_EQ(std::vector<std::wstring>{L"The Echoverse \"" + missingAddress +
                                        L"\" could not be fetched: the server answered with an error (HTTP 404)."},
              status.Messages());
    EXPECT_FALSE(fs::exists(SkinsFolder() / "missing.sns"));

    EXPECT_FALSE(skins->ExecuteCommand(L"save", missing));
    EXPECT_FALSE(skins->ExecuteCommand(L"load", std::vector<std::wstring>{address}));
}

TEST_F(SkinManagerTest, CommandsNeverLoadOrDeleteLocalFiles)
{
    StatusLog status;
    // A damaged package outside the skins folder, and one inside, named by commands.
    const fs::path theirs = home.Root() / "theirs.sns";
    WriteWholeFile(theirs, "not a package");
    std::wstring own = MakeSkin("own.sns", ManifestText{L"Own", L"u-own"});
    std::wstring current = MakeSkin("current.sns", ManifestText{L"Current", L"u-current"});
    ASSERT_TRUE(skins->LoadSkin(current, false, false));
    host.downloads.clear();

    for (const std::wstring& address : {theirs.wstring(), L"file://" + theirs.wstring(), own, L"file://" + own,
                                        std::wstring(L"javascript:alert(1)"), std::wstring()}) {
        Parameters parameters{{L"baseUrl", address}};
        EXPECT_TRUE(skins->ExecuteCommand(L"load", parameters)) << address;
        EXPECT_EQ(0u, parameters.count(L"returnValue")) << address;
    }
    EXPECT_TRUE(host.downloads.empty()) << "no local path is handed to the download";
    EXPECT_EQ(6u, status.Messages().size());
    EXPECT_EQ(L"Failed to Load Echoverse: " + theirs.wstring(), status.Messages().front());
    EXPECT_EQ(current, skins->GetCurrentLocation());
    EXPECT_EQ("not a package", ReadWholeFile(theirs));
    EXPECT_TRUE(fs::exists(Helpers::ToUtf8(own)));

    // The text command: a package of this machine it cannot open is no address to fetch.
    EXPECT_FALSE(CoreImp::Get().GetCommandManager()->ExecuteCommand(L"LoadSkin", L"file://" + theirs.wstring()));
    EXPECT_TRUE(host.downloads.empty());
}

TEST_F(SkinManagerTest, APackageFileTheUserOpensIsCopiedIntoTheSkinsFolderListedAndLoaded)
{
    StatusLog status;
    SkinEventLog events(*skins);
    Services::CommandManager& commands = *CoreImp::Get().GetCommandManager();
    using Origin = Services::CommandManager::Origin;
    const fs::path downloads = home.Root() / "Downloads";
    fs::create_directories(downloads);
    const std::wstring theirs = MakeSkin((downloads / "their room.sns").string(), ManifestText{L"Theirs", L"u-theirs"});
    const std::string bytes = ReadWholeFile(Helpers::ToUtf8(theirs));
    const std::wstring copy = Skins("their room.sns");

    // A page or a link naming the file: refused, as ever.
    EXPECT_EQ(L"", commands.ExecuteUrl(theirs, nullptr));
    EXPECT_EQ(std::vector<std::wstring>{L"Failed to Load Echoverse: " + theirs}, status.Messages());
    EXPECT_FALSE(fs::exists(Helpers::ToUtf8(copy)));
    status.entries.clear();

    EXPECT_EQ(copy, commands.ExecuteUrl(theirs, nullptr, Origin::User));
    EXPECT_TRUE(status.Messages().empty());
    EXPECT_EQ(L"Theirs", skins->GetCurrentName());
    EXPECT_EQ(copy, skins->GetCurrentLocation());
    EXPECT_EQ(bytes, ReadWholeFile(Helpers::ToUtf8(copy)));
    EXPECT_EQ(bytes, ReadWholeFile(Helpers::ToUtf8(theirs))) << "the user's file stays";
    EXPECT_EQ("Theirs", SkinColumn(copy, "NAME"));
    EXPECT_EQ(-1, SkinId(theirs));
    EXPECT_EQ(std::vector<std::wstring>{L"Added:Theirs|" + copy + L"|manifest"}, events.Of(L"Added"))
        << "the Echoverse lists show it";
    EXPECT_TRUE(host.downloads.empty()) << "nothing was fetched";

    // Opened again: the copy there is used.
    skins->ClearSkin();
    EXPECT_EQ(copy, commands.ExecuteUrl(theirs, nullptr, Origin::User));
    EXPECT_EQ(copy, skins->GetCurrentLocation());
    EXPECT_EQ(1, CountSkinRows());

    // One that cannot be read is told; the user's own file stays as it is.
    const fs::path damaged = downloads / "damaged.sns";
    WriteWholeFile(damaged, "not a package");
    EXPECT_EQ(Skins("damaged.sns"), commands.ExecuteUrl(damaged.wstring(), nullptr, Origin::User));
    ASSERT_EQ(1u, status.Messages().size());
    EXPECT_EQ(0u, status.Messages()[0].find(L"Error loading Echoverse: " + Skins("damaged.sns") + L" cannot be read."))
        << Helpers::ToUtf8(status.Messages()[0]);
    EXPECT_EQ("not a package", ReadWholeFile(damaged));
    EXPECT_EQ(copy, skins->GetCurrentLocation());
}

TEST_F(SkinManagerTest, AnAddOnPackageTheUserOpensBecomesTheActivePlaylist)
{
    StatusLog status;
    Services::CommandManager& commands = *CoreImp::Get().GetCommandManager();
    Services::PlaylistManager& playlists = *CoreImp::Get().GetPlaylistManager();
    const fs::path song = home.Root() / "evening song.wav";
    WriteWav(song, 2, 1.0);
    int exported = 0;
    {
        Services::LibrarySession session(TheLibrary());
        exported = TheLibrary().CreatePlaylist(L"Evening");
        API::MetaMap record;
        record[API::NAME] = L"Evening song";
        TheLibrary().AppendPlaylistEntry(exported, TheLibrary().AddSong(song.wstring(), record, true), 0);
    }
    const fs::path package = home.Root() / "Downloads" / "evening.sna";
    fs::create_directories(package.parent_path());
    ASSERT_TRUE(playlists.ExportPlaylistPackage(exported, package.wstring(), L"Evening"));

    // A page or a link naming the file: refused, as ever.
    EXPECT_EQ(L"", commands.ExecuteUrl(package.wstring(), nullptr));
    EXPECT_EQ(std::vector<std::wstring>{L"Failed to Load Package: " + package.wstring()}, status.Messages());
    status.entries.clear();

    EXPECT_EQ(package.wstring(),
              commands.ExecuteUrl(package.wstring(), nullptr, Services::CommandManager::Origin::User));
    EXPECT_TRUE(status.Messages().empty());
    const int installed = playlists.GetActivePlaylistId();
    EXPECT_NE(exported, installed);
    EXPECT_EQ(L"Evening", playlists.GetPlaylistName(installed));
    EXPECT_EQ(installed, playlists.GetFocusedPlaylistId());

    // One that cannot be installed is told.
    const fs::path damaged = package.parent_path() / "damaged.sna";
    WriteWholeFile(damaged, "not a package");
    EXPECT_EQ(L"", commands.ExecuteUrl(damaged.wstring(), nullptr, Services::CommandManager::Origin::User));
    EXPECT_EQ(1u, status.Messages().size());
    EXPECT_EQ(installed, playlists.GetActivePlaylistId());
}

}  // namespace
}  // namespace Sonvia::Testing
