// An add-on package installed away from the GUI thread: that thread goes on
// meanwhile, the status bar follows the install, and an install ended early
// (Cancel, the close) in its check or half way through undoes all it made,
// and only that: files the user put at its names, or changed, stay.
#include "FileSystemPath.h"
#include "PlaylistPackageTestSupport.h"

#include "JobStepGate.h"

#include "core/CoreImp.h"
#include "helpers/Utf8Text.h"
#include "manager/PlaylistManager.h"
#include "services/StatusManager.h"

#include <fstream>
#include <map>
#include <optional>

namespace fs = std::filesystem;

namespace Sonvia::Testing {
namespace {

class PackageInstallAway : public PlaylistPackageTest {
protected:
    // A package named `name` of six songs and an Echoverse paired with the first.
    std::wstring SixSongs(const std::string& name)
    {
        std::vector<std::pair<std::string, std::string>> items;
        std::vector<PackageEntry> entries = {{L"manifest.xml", std::string()}};
        const std::wstring room = Skin(Home() / "made" / (name + ".sns"), Helpers::FromUtf8(name), L"u-" + Helpers::FromUtf8(name));
        for (int n = 1; n <= 6; ++n) {
            const std::string song = "s" + std::to_string(n) + ".wav";
            items.emplace_back(song, n == 1 ? name + ".sns" : std::string());
            entries.push_back({Helpers::FromUtf8(song), Bytes(Song(song))});
            if (n == 1)
                entries.push_back({Helpers::FromUtf8(name) + L".sns", Bytes(room)});
        }
        entries[0].second = ManifestText(name, items);
        return Package(Home() / "in" / (name + ".sna"), entries);
    }

    std::vector<std::string> Rows()
    {
        return Query("SELECT ID, LOCATION FROM SONG UNION ALL SELECT ID, LOCATION FROM SKIN UNION ALL "
                     "SELECT ID, NAME FROM PLAYLIST");
    }
};

TEST_F(PackageInstallAway, TheWindowGoesOnAndAnInstallEndedEarlyUndoesAllItMade)
{
    Services::StatusManager& status = *CoreImp::Get().GetStatusManager();
    fs::create_directories(SkinsFolder());

    // Whole: the call returns at once, the playlist comes once this thread
    // ran what the install handed it.
    const std::wstring whole = SixSongs("Whole");
    std::optional<int> made;
    playlists->InstallPackage(whole, std::wstring(), [&](int id) { made = id; });
    EXPECT_FALSE(made.has_value());
    EXPECT_TRUE(playlists->IsInstallingPackages());
    ASSERT_TRUE(PumpUntil([&] { return made.has_value(); }));
    ASSERT_GT(*made, 0);
    EXPECT_EQ(std::vector<int>{*made}, PlaylistsNamed(L"Whole"));
    EXPECT_EQ(6u, EntriesOf(*made).size());
    EXPECT_EQ(SkinsFolder() / "Whole.sns", sonvia::ToPath(EntriesOf(*made)[0].second));
    EXPECT_EQ(1u, Query("SELECT ID FROM SKIN WHERE LOCATION = '" + (SkinsFolder() / "Whole.sns").string() +
                        "' AND SHARED = 1").size());
    EXPECT_EQ(nullptr, status.GetCurrentProgress());

    struct Case {
        const char* what;
        const wchar_t* step;  // where the install is held
        bool close;
        // Meanwhile the user edits one of its songs in place and saves
        // another and its Echoverse through new files at their names: those stay.
        bool usersFiles;
    };
    const Case cases[] = {
        {"cancelled in its check", L"check", false, false},
        {"cancelled half way", L"s3.wav", false, false},
        {"closed half way", L"s3.wav", true, false},
        {"cancelled half way, the user's files at its names", L"s3.wav", false, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "Cut" + std::to_string(++n);
        const std::wstring package = SixSongs(name);
        const Listing files = List(home.Root());
        const std::vector<std::string> rows = Rows();
        events.Take();
        JobStepGate gate(c.step, Helpers::FromUtf8(name));
        std::optional<int> ended;
        playlists->InstallPackage(package, std::wstring(), [&](int id) { ended = id; });
        ASSERT_TRUE(PumpUntil([&] { return gate.IsHeld(); }));
        // Meanwhile the GUI thread is free, and the status bar offers Cancel.
        API::IProgressCallback* progress = status.GetCurrentProgress();
        ASSERT_NE(nullptr, progress);
        EXPECT_EQ(L"Installing \"" + Helpers::FromUtf8(name) + L"\"", progress->GetProgressText());
        if (std::wstring(c.step) != L"check") {
            EXPECT_TRUE(fs::exists(MusicFolder() / name / "s3.wav")) << "held half way through";
        }
        const fs::path echoverse = SkinsFolder() / (name + ".sns");
        std::map<fs::path, std::string> usersFiles;
        if (c.usersFiles) {
            const fs::path edited = MusicFolder() / name / "s2.wav";
            std::ofstream(edited, std::ios::binary | std::ios::app) << "the user's part";
            usersFiles[edited] = ReadWholeFile(edited);
            for (const fs::path& saved : {MusicFolder() / name / "s1.wav", echoverse}) {
                WriteWholeFile(saved.string() + ".new", "the user's " + saved.filename().string());
                fs::rename(saved.string() + ".new", saved);
                usersFiles[saved] = "the user's " + saved.filename().string();
            }
        }
        if (c.close) {
            playlists->Close();
        } else {
            // What the status bar's Cancel does.
            progress->Cancel();
            status.EndProgress(progress);
        }
        ASSERT_TRUE(PumpUntil([&] { return gate.HasGone(); }));
        EXPECT_TRUE(gate.Stopped());
        // What it made goes on the install's own thread, the list of it last.
        ASSERT_TRUE(PumpUntil([&] {
            return (!fs::exists(MusicFolder() / name) || c.usersFiles) && !fs::exists(home.UserData() / "installs") &&
                   !playlists->IsInstallingPackages();
        }));
        if (!c.close) {
            EXPECT_EQ(std::optional<int>(-1), ended);
        }
        EXPECT_EQ(c.usersFiles, fs::exists(echoverse));
        EXPECT_EQ(rows, Rows());
        for (const auto& [file, bytes] : usersFiles)
            EXPECT_EQ(bytes, ReadWholeFile(file)) << file;
        // The folder stays with the user's files in it.
        const std::string folder = fs::relative(MusicFolder() / name, home.Root()).string();
        for (const auto& [file, time] : List(home.Root())) {
            const bool users = c.usersFiles && (file == folder || usersFiles.count(home.Root() / file) != 0);
            if (files.count(file) == 0 && file.find("SONVIA.db") == std::string::npos && !users)
                ADD_FAILURE() << "left behind: " << file;
        }
        if (c.usersFiles) {
            const std::string told = "Queue Manager: \"" + (MusicFolder() / name / "s2.wav").string() +
                                     "\" changed since the install of \"" + sonvia::PathBytes(package) +
                                     "\" placed it; it stays.";
            EXPECT_NE(std::string::npos, ReadWholeFile(home.Logs() / "app.log").find(told));
        }
        EXPECT_TRUE(events.Starting(L"message:").empty()) << "an install the user ended is not told";
        EXPECT_EQ(nullptr, status.GetCurrentProgress());
    }
}

}  // namespace
}  // namespace Sonvia::Testing
