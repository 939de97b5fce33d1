// An add-on package's rows go into the library in steps: between two of them
// the install holds no lock, so that a write of the window goes through at
// once, and the new playlist stays out of the playlist list until it is
// whole. A failure, Cancel or a close after some steps undoes every row and
// file it made; rows its undo could not remove go later, and nothing else:
// not the rows of a later install of the same package, nor a playlist the
// user made of its name.
#include "FileSystemPath.h"
#include "PlaylistPackageTestSupport.h"

#include "JobStepGate.h"

#include "CppSQLite3DB.h"
#include "CppSQLite3Exception.h"
#include "core/CoreImp.h"
#include "helpers/Utf8Text.h"
#include "manager/InstallList.h"
#include "manager/PlaylistManager.h"
#include "manager/UnfinishedInstalls.h"
#include "services/StatusManager.h"

#include <algorithm>
#include <optional>

namespace fs = std::filesystem;

namespace Sonvia::Testing {
namespace {

// More units than one step takes: the songs alone need two.
constexpr int SongCount = 600;

class PackageInstallSteps : public PlaylistPackageTest {
protected:
    // A package named `name` of SongCount short songs (the first two tagged,
    // so that their album and artist get rows too) and an Echoverse paired
    // with the first.
    std::wstring ManySongs(const std::string& name)
    {
        std::vector<std::pair<std::string, std::string>> items;
        std::vector<PackageEntry> entries = {{L"manifest.xml", std::string()}};
        const std::wstring room =
            Skin(Home() / "made" / (name + ".sns"), Helpers::FromUtf8(name), L"u-" + Helpers::FromUtf8(name));
        entries.push_back({Helpers::FromUtf8(name) + L".sns", Bytes(room)});
        for (int n = 1; n <= SongCount; ++n) {
            const bool tagged = n <= 2;
            const std::string song = "s" + std::to_string(n) + (tagged ? ".mp3" : ".wav");
            items.emplace_back(song, n == 1 ? name + ".sns" : std::string());
            const std::wstring file =
                tagged ? TaggedMp3(song, "Title " + std::to_string(n), "Artist of " + name, "Album of " + name)
                       : Song(song, 0.01, "songs/" + name);
            entries.push_back({Helpers::FromUtf8(song), Bytes(file)});
        }
        entries[0].second = ManifestText(name, items);
        return Package(Home() / "in" / (name + ".sna"), entries);
    }

    // Every row of the tables an install writes.
    std::vector<std::string> Rows()
    {
        return Query("SELECT 'song', ID, LOCATION FROM SONG UNION ALL SELECT 'skin', ID, LOCATION FROM SKIN UNION ALL "
                     "SELECT 'playlist', ID, NAME FROM PLAYLIST UNION ALL SELECT 'album', ID, NAME FROM ALBUM UNION ALL "
                     "SELECT 'artist', ID, NAME FROM ARTIST UNION ALL SELECT 'genre', ID, NAME FROM GENRE UNION ALL "
                     "SELECT 'referrer', ID, LOCATION FROM REFERRER UNION ALL "
                     "SELECT 'entry', ID, PLAYLIST_ID || ':' || SONG_ID FROM PLAYLIST_ENTRY");
    }

    int Count(const std::string& sql) { return std::stoi(Query(sql).at(0)); }

    // A write of the window's kind (a song's play count) through a connection
    // of its own that does not wait for a lock: whether it went through.
    bool WritesAtOnce()
    {
        CppSQLite3DB db;
        db.open((home.UserData() / "SONVIA.db").c_str());
        db.setBusyTimeout(0);
        try {
            db.execDML("UPDATE SONG SET PLAY_COUNT = COALESCE(PLAY_COUNT, 0) + 1 WHERE ID = (SELECT MIN(ID) FROM SONG);");
            return true;
        } catch (const CppSQLite3Exception& error) {
            ADD_FAILURE() << error.errorMessage();
            return false;
        }
    }

    bool Listed(const std::wstring& name)
    {
        std::vector<std::pair<std::wstring, int>> listed;
        playlists->GetPlaylists(listed);
        for (const auto& [shown, id] : listed) {
            if (shown == name)
                return true;
        }
        return false;
    }
};

TEST_F(PackageInstallSteps, BetweenItsStepsTheWindowWritesAtOnceAndTheHalfMadePlaylistIsNotListed)
{
    fs::create_directories(SkinsFolder());
    // A song of the user's, for the window to write to.
    MakePlaylist(L"Mine", {{Song("mine.wav"), L""}});
    const std::wstring package = ManySongs("Steps");

    JobStepGate gate(L"recorded", L"Steps", true);
    std::optional<int> made;
    playlists->InstallPackage(package, std::wstring(), [&](int id) { made = id; });
    int holds = 0;
    bool halfMadeSeen = false;
    for (;;) {
        ASSERT_TRUE(PumpUntil([&] { return (gate.IsHeld() && gate.Holds() > holds) || made.has_value(); }));
        if (made.has_value())
            break;
        holds = gate.Holds();
        SCOPED_TRACE("held after step " + std::to_string(holds));
        // The step's rows are in, and the install waits for its next step.
        EXPECT_GT(Count("SELECT COUNT(*) FROM SONG WHERE LOCATION LIKE '%/Steps/%'"), 0);
        EXPECT_TRUE(WritesAtOnce());
        const int entries = Count("SELECT COUNT(*) FROM PLAYLIST_ENTRY WHERE PLAYLIST_ID IN "
                                  "(SELECT ID FROM PLAYLIST WHERE NAME = 'Steps')");
        if (Count("SELECT COUNT(*) FROM PLAYLIST WHERE NAME = 'Steps'") == 1 && entries < SongCount)
            halfMadeSeen = true;
        EXPECT_FALSE(Listed(L"Steps")) << entries << " entries in";
        EXPECT_EQ(-1, playlists->FindPlaylistIdByName(L"Steps"));
        gate.Release();
    }
    EXPECT_GE(holds, 3) << "the songs took two steps, the entries one more";
    EXPECT_TRUE(halfMadeSeen) << "the playlist's row came before its last entries";

    ASSERT_GT(*made, 0);
    EXPECT_TRUE(Listed(L"Steps"));
    EXPECT_EQ(*made, playlists->FindPlaylistIdByName(L"Steps"));
    EXPECT_EQ(static_cast<std::size_t>(SongCount), EntriesOf(*made).size());
    EXPECT_EQ(SkinsFolder() / "Steps.sns", sonvia::ToPath(EntriesOf(*made)[0].second));
    EXPECT_EQ(1, Count("SELECT COUNT(*) FROM ALBUM WHERE NAME = 'Album of Steps'"));
}

TEST_F(PackageInstallSteps, AFailureCancelOrCloseAfterStepsOfRowsUndoesEveryRowAndFile)
{
    Services::StatusManager& status = *CoreImp::Get().GetStatusManager();
    fs::create_directories(SkinsFolder());
    struct Case {
        const char* what;
        bool failure;  // the Echoverse's row cannot be written, after the songs' steps
        bool close;
    };
    const Case cases[] = {
        {"failing after steps of rows", true, false},
        {"cancelled after steps of rows", false, false},
        {"closed after steps of rows", false, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "Undone" + std::to_string(++n);
        const std::wstring package = ManySongs(name);
        const Listing files = List(home.Root());
        const std::vector<std::string> rows = Rows();
        if (c.failure)
            Query("CREATE TRIGGER drop_skins BEFORE INSERT ON SKIN BEGIN SELECT RAISE(IGNORE); END;");
        events.Take();

        std::optional<JobStepGate> gate;
        gate.emplace(L"recorded", Helpers::FromUtf8(name), true);
        std::optional<int> ended;
        playlists->InstallPackage(package, std::wstring(), [&](int id) { ended = id; });
        if (c.failure) {
            // Each step let go until the failure ends it.
            for (int holds = 0; !ended.has_value();) {
                ASSERT_TRUE(PumpUntil([&] { return (gate->IsHeld() && gate->Holds() > holds) || ended.has_value(); }));
                if (ended.has_value())
                    break;
                holds = gate->Holds();
                EXPECT_GT(Count("SELECT COUNT(*) FROM SONG WHERE LOCATION LIKE '%/" + name + "/%'"), 0);
                gate->Release();
            }
            EXPECT_GE(gate->Holds(), 1) << "a step of songs was in before the failure";
            EXPECT_EQ(-1, *ended);
            EXPECT_EQ(std::vector<std::wstring>{L"message:The package \"" + package +
                                                L"\" cannot be installed: its Echoverse \"" +
                                                Helpers::FromUtf8(name) + L".sns\" could not be recorded in the library"},
                      events.Starting(L"message:"));
            Query("DROP TRIGGER drop_skins;");
        } else {
            // Held once two steps are in.
            ASSERT_TRUE(PumpUntil([&] { return gate->IsHeld(); }));
            gate->Release();
            ASSERT_TRUE(PumpUntil([&] { return gate->IsHeld() && gate->Holds() == 2; }));
            EXPECT_GT(Count("SELECT COUNT(*) FROM SONG WHERE LOCATION LIKE '%/" + name + "/%'"), 0);
            API::IProgressCallback* progress = status.GetCurrentProgress();
            ASSERT_NE(nullptr, progress);
            if (c.close) {
                playlists->Close();
            } else {
                progress->Cancel();
                status.EndProgress(progress);
            }
            ASSERT_TRUE(PumpUntil([&] { return gate->HasGone(); }));
            EXPECT_TRUE(gate->Stopped());
        }
        // What it made goes on the install's own thread, the list of it last.
        ASSERT_TRUE(PumpUntil([&] {
            return !fs::exists(MusicFolder() / name) && !fs::exists(home.UserData() / "installs") &&
                   !playlists->IsInstallingPackages();
        }));
        gate.reset();
        EXPECT_FALSE(fs::exists(SkinsFolder() / (name + ".sns")));
        EXPECT_EQ(rows, Rows());
        for (const auto& [file, time] : List(home.Root())) {
            if (files.count(file) == 0 && file.find("SONVIA.db") == std::string::npos)
                ADD_FAILURE() << "left behind: " << file;
        }
        EXPECT_FALSE(Listed(Helpers::FromUtf8(name)));
    }
}

TEST_F(PackageInstallSteps, RowsAnUndoCouldNotRemoveGoLaterAndOnlyThey)
{
    fs::create_directories(SkinsFolder());
    const fs::path lists = home.UserData() / "installs";
    // The next start, as it undoes what installs left.
    const auto start = [&] {
        Services::UnfinishedInstalls::Undo(*library, Services::InstallList::FolderOf(*library),
                                           sonvia::PathText(MusicFolder().string()),
                                           sonvia::PathText(SkinsFolder().string()));
    };
    const auto sorted = [](std::vector<std::string> rows) {
        std::sort(rows.begin(), rows.end());
        return rows;
    };
    struct Case {
        const char* what;
        bool installedAgain;  // the same package installed whole before the next start
    };
    const Case cases[] = {
        {"then the next start", false},
        {"then installed again whole, then the next start", true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "Held" + std::to_string(++n);
        const std::wstring package = ManySongs(name);
        const std::size_t logged = ReadWholeFile(home.Logs() / "app.log").size();
        std::vector<std::string> rows = Rows();
        const std::string its = "SELECT COUNT(*) FROM SONG WHERE LOCATION LIKE '%/" + name + "/%'";

        // Once its playlist is in, the library fails its next step and its
        // undo: as when another program holds it past the busy time-out.
        std::optional<JobStepGate> gate;
        gate.emplace(L"recorded", Helpers::FromUtf8(name), true);
        std::optional<int> ended;
        playlists->InstallPackage(package, std::wstring(), [&](int id) { ended = id; });
        for (int holds = 0; !ended.has_value();) {
            ASSERT_TRUE(PumpUntil([&] { return (gate->IsHeld() && gate->Holds() > holds) || ended.has_value(); }));
            if (ended.has_value())
                break;
            holds = gate->Holds();
            if (Count("SELECT COUNT(*) FROM PLAYLIST WHERE NAME = '" + name + "'") == 1 &&
                Query("SELECT name FROM sqlite_master WHERE name = 'held_entries'").empty()) {
                Query("CREATE TRIGGER held_entries BEFORE INSERT ON PLAYLIST_ENTRY BEGIN SELECT RAISE(ABORT, 'held'); "
                      "END;");
                Query("CREATE TRIGGER held_songs BEFORE DELETE ON SONG BEGIN SELECT RAISE(ABORT, 'held'); END;");
            }
            gate->Release();
        }
        gate.reset();
        EXPECT_EQ(-1, *ended);
        ASSERT_FALSE(Query("SELECT name FROM sqlite_master WHERE name = 'held_entries'").empty());
        if (c.installedAgain) {
            // While they cannot go, no install begins.
            events.Take();
            std::optional<int> refused;
            playlists->InstallPackage(package, std::wstring(), [&](int id) { refused = id; });
            ASSERT_TRUE(PumpUntil([&] { return refused.has_value(); }));
            EXPECT_EQ(-1, *refused);
            EXPECT_EQ(std::vector<std::wstring>{L"message:The package \"" + package +
                                                L"\" cannot be installed: what an earlier install made could not be "
                                                L"removed from the library yet."},
                      events.Starting(L"message:"));
        }
        Query("DROP TRIGGER held_entries;");
        Query("DROP TRIGGER held_songs;");
        ASSERT_TRUE(PumpUntil([&] { return !playlists->IsInstallingPackages(); }));
        // Its files are gone, its rows and its list stay.
        EXPECT_FALSE(fs::exists(MusicFolder() / name));
        EXPECT_EQ(SongCount, Count(its));
        EXPECT_TRUE(fs::exists(lists));

        // Meanwhile the user makes a playlist of its name.
        const int mine = MakePlaylist(Helpers::FromUtf8(name), {{Song("mine-" + name + ".wav"), L""}});
        const std::string minesSong = "SELECT ID FROM SONG WHERE LOCATION LIKE '%/mine-" + name + ".wav'";
        const std::vector<std::string> minesRows =
            Query("SELECT 'playlist', ID, NAME FROM PLAYLIST WHERE ID = " + std::to_string(mine) +
                  " UNION ALL SELECT 'entry', ID, PLAYLIST_ID || ':' || SONG_ID FROM PLAYLIST_ENTRY WHERE SONG_ID = (" +
                  minesSong + ") UNION ALL SELECT 'song', ID, LOCATION FROM SONG WHERE ID = (" + minesSong + ")");
        rows.insert(rows.end(), minesRows.begin(), minesRows.end());

        if (c.installedAgain) {
            std::optional<int> made;
            playlists->InstallPackage(package, std::wstring(), [&](int id) { made = id; });
            ASSERT_TRUE(PumpUntil([&] { return made.has_value(); }));
            ASSERT_GT(*made, 0);
            EXPECT_EQ(static_cast<std::size_t>(SongCount), EntriesOf(*made).size());
            EXPECT_FALSE(fs::exists(lists)) << "the earlier install's rows went first";
            rows = Rows();
        }
        start();
        EXPECT_EQ(sorted(rows), sorted(Rows()));
        EXPECT_EQ(c.installedAgain ? SongCount : 0, Count(its));
        EXPECT_EQ(c.installedAgain, fs::exists(MusicFolder() / name / "s600.wav"));
        EXPECT_EQ(c.installedAgain, fs::exists(SkinsFolder() / (name + ".sns")));
        EXPECT_FALSE(fs::exists(lists));
        const std::string told = "Queue Manager: what the undo of the install of \"" + sonvia::PathBytes(package) +
                                 "\" could not remove then is removed now: 0 files and ";
        EXPECT_NE(std::string::npos, ReadWholeFile(home.Logs() / "app.log").find(told, logged));
    }
}

}  // namespace
}  // namespace Sonvia::Testing
