// Writing playlist packages: the entries, each file once, the manifest, names
// kept apart, and failures that leave no package behind.
#include "FileSystemPath.h"
#include "PlaylistPackageTestSupport.h"

#include "helpers/Utf8Text.h"
#include "manager/PlaylistManager.h"

#include <regex>

namespace fs = std::filesystem;

namespace Sonvia::Testing {
namespace {

using PlaylistPackageExport = PlaylistPackageTest;

TEST_F(PlaylistPackageExport, EachFileOnceAfterTheManifestInTheOrderOfTheEntries)
{
    const std::wstring shared = Song("shared.wav");
    const std::wstring third = TaggedMp3("third.mp3", "Third", "Band", "Album");
    const std::wstring skin = Skin(SkinsFolder() / "Coast.sns", L"Coast", L"u-coast");
    const std::wstring stream = Helpers::FromUtf8(service.url("/radio/live.mp3"));
    // Each pair is a song and its Echoverse, empty for none. The first pair is there twice, to
    // tell apart what is listed per entry in the manifest and what is stored once per file.
    const int id = MakePlaylist(L"Trip", {{shared, skin}, {shared, skin}, {third, L""}, {stream, L""}});
    const std::wstring package = sonvia::FromPath(Home() / "out" / "trip.sna");
    fs::create_directories(Home() / "out");

    std::wstring reason;
    ASSERT_TRUE(playlists->ExportPlaylistPackage(id, package, L"Road Trip", &reason)) << Helpers::ToUtf8(reason);

    const std::vector<PackageEntry> entries = Entries(package);
    // The manifest comes first, then the files in the order they are first used, a song ahead of
    // its Echoverse. The second pair adds nothing and the stream has no file to store. This one is
    // an assertion because the lines below index into the entries.
    ASSERT_EQ((std::vector<std::wstring>{L"manifest.xml", L"shared.wav", L"Coast.sns", L"third.mp3"}),
              EntryNames(package));
    EXPECT_EQ(Bytes(shared), entries[1].second);
    EXPECT_EQ(Bytes(skin), entries[2].second);
    EXPECT_EQ(Bytes(third), entries[3].second);

    // Compact XML: no declaration, no line breaks; file names only, the stream whole.
    const std::string& manifest = entries[0].second;
    // The repeated pair stays as two items although its files are stored once, and a song without
    // an Echoverse has no skin element at all.
    const std::string items = "<mPlaylist>"
                              "<item><song><location>shared.wav</location></song><skin><location>Coast.sns</location></skin></item>"
                              "<item><song><location>shared.wav</location></song><skin><location>Coast.sns</location></skin></item>"
                              "<item><song><location>third.mp3</location></song></item>"
                              "<item><song><location>" + service.url("/radio/live.mp3") + "</location></song></item>"
                              "</mPlaylist></PackageManifest>";
    // The expression must match the whole manifest and checks the opening element, whose id
    // differs from export to export. The items are searched for as plain text, because the dots of
    // the stream's address would match any character in an expression.
    EXPECT_TRUE(std::regex_match(manifest, std::regex("<PackageManifest version=\"1\" name=\"Road Trip\" "
                                                      "id=\"[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\">"
                                                      "<mPlaylist>.*")))
        << manifest;
    EXPECT_NE(std::string::npos, manifest.find(items)) << manifest;
    EXPECT_EQ(std::string::npos, manifest.find('\n'));

    // Every export is a package of its own.
    const std::wstring again = sonvia::FromPath(Home() / "out" / "again.sna");
    ASSERT_TRUE(playlists->ExportPlaylistPackage(id, again, L"Road Trip"));
    const std::regex identity("id=\"([^\"]+)\"");
    std::smatch one;
    std::smatch two;
    // Kept in a variable because the match results below point into the searched text and are read
    // after the search.
    const std::string secondManifest = Entries(again)[0].second;
    ASSERT_TRUE(std::regex_search(manifest, one, identity));
    ASSERT_TRUE(std::regex_search(secondManifest, two, identity));
    EXPECT_NE(one[1].str(), two[1].str());
}

TEST_F(PlaylistPackageExport, APlaylistOfOnlyAStreamGivesTheManifestAlone)
{
    const int id = MakePlaylist(L"Radio", {{Helpers::FromUtf8(service.url("/radio/live.mp3")), L""}});
    const std::wstring package = sonvia::FromPath(Home() / "radio.sna");
    ASSERT_TRUE(playlists->ExportPlaylistPackage(id, package, L"Radio"));
    EXPECT_EQ(std::vector<std::wstring>{L"manifest.xml"}, EntryNames(package));
}

// Two different files of one name would read back as the first one twice.
TEST_F(PlaylistPackageExport, FilesOfOneNameFromTwoFoldersAreKeptApart)
{
    // The three songs differ in length, so a file stored twice or under another's name shows up in
    // its bytes.
    const std::wstring first = Song("song.wav", 1.0, "a");
    const std::wstring second = Song("song.wav", 1.5, "b");
    const std::wstring upper = Song("SONG.wav", 1.2, "c");
    const std::wstring skinA = Skin(Home() / "a" / "Look.sns", L"Look A", L"u-a");
    const std::wstring skinB = Skin(Home() / "b" / "Look.sns", L"Look B", L"u-b");
    const int id = MakePlaylist(L"Twins", {{first, skinA}, {second, skinB}, {upper, L""}});
    const std::wstring package = sonvia::FromPath(Home() / "twins.sna");
    ASSERT_TRUE(playlists->ExportPlaylistPackage(id, package, L"Twins"));

    const std::vector<PackageEntry> entries = Entries(package);
    // Names are compared without regard to letter case, since song.wav and SONG.wav would collide
    // in a folder that ignores it. The second file becomes "song (2).wav" and the third "SONG
    // (3).wav", with its capitals kept. The second Look.sns gets a (2) of its own.
    ASSERT_EQ((std::vector<std::wstring>{L"manifest.xml", L"song.wav", L"Look.sns", L"song (2).wav",
                                         L"Look (2).sns", L"SONG (3).wav"}),
              EntryNames(package));
    EXPECT_EQ(Bytes(second), entries[3].second);
    // The manifest has to use the changed names, and in the same item, or the second entry would
    // be read back with the files of the first.
    EXPECT_NE(std::string::npos, entries[0].second.find("<location>song (2).wav</location></song>"
                                                        "<skin><location>Look (2).sns</location>"));

    // Read back, each entry has its own song and its own Echoverse.
    const int imported = playlists->ImportPackage(package);
    const fs::path folder = MusicFolder() / "Twins";
    const std::vector<std::pair<std::wstring, std::wstring>> got = EntriesOf(imported);
    ASSERT_EQ(3u, got.size());
    EXPECT_EQ(sonvia::FromPath(folder / "song.wav"), got[0].first);
    EXPECT_EQ(sonvia::FromPath(folder / "song (2).wav"), got[1].first);
    EXPECT_EQ(sonvia::FromPath(folder / "SONG (3).wav"), got[2].first);
    EXPECT_EQ(Bytes(second), Bytes(got[1].first));
    EXPECT_EQ(sonvia::FromPath(SkinsFolder() / "Look (2).sns"), got[1].second);
    EXPECT_EQ(Bytes(skinB), Bytes(got[1].second));
}

TEST_F(PlaylistPackageExport, FailuresReturnFalseAndWriteNoPackage)
{
    const std::wstring song = Song("song.wav");
    const std::wstring gone = Song("gone.wav");
    const std::wstring skin = Skin(Home() / "skins" / "Gone.sns", L"Gone", L"u-gone");
    const int missingSong = MakePlaylist(L"Missing song", {{song, L""}, {gone, L""}});
    const int missingSkin = MakePlaylist(L"Missing Echoverse", {{song, skin}});
    const int fine = MakePlaylist(L"Fine", {{song, L""}});
    // The files are deleted after the playlists are made, so the entries stay in the library and
    // point at files that are gone.
    fs::remove(sonvia::ToPath(gone));
    fs::remove(sonvia::ToPath(skin));
    fs::create_directories(Home() / "out");
    // An older package at the target path. A failed export must leave it byte for byte as it was,
    // so the new package may replace it only once it is complete.
    const fs::path kept = Home() / "out" / "kept.sna";
    WriteWholeFile(kept, "an older package");

    struct Case {
        const char* what;
        int playlist;
        fs::path path;
    };
    const Case cases[] = {
        {"a song file that is gone", missingSong, Home() / "out" / "a.sna"},
        {"an Echoverse package that is gone", missingSkin, Home() / "out" / "b.sna"},
        {"an unknown playlist", 4711, Home() / "out" / "c.sna"},
        {"a folder that does not exist", fine, Home() / "nowhere" / "d.sna"},
        {"a failure over an older file", missingSong, kept},
    };
    for (const Case& c : cases) {
        std::wstring reason;
        EXPECT_FALSE(playlists->ExportPlaylistPackage(c.playlist, sonvia::FromPath(c.path), L"X", &reason)) << c.what;
        EXPECT_FALSE(reason.empty()) << c.what;
        // The older file exists before the export, so it is checked by its contents after the
        // loop, not by its absence.
        if (c.path != kept) {
            EXPECT_FALSE(fs::exists(c.path)) << c.what;
        }
    }
    EXPECT_EQ("an older package", ReadWholeFile(kept));
    // Compares the complete listing of the folder, so a leftover under whatever name fails the
    // test. With a single name expected, the order in which the folder is read does not matter.
    EXPECT_EQ((std::vector<std::string>{"kept.sna"}), [&] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(Home() / "out"))
            names.push_back(entry.path().filename().string());
        return names;
    }()) << "no temporary file stays";
}

}  // namespace
}  // namespace Sonvia::Testing
