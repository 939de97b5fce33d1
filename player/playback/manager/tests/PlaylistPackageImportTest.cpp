// Installing playlist packages: songs, Echoverses and the new playlist, a
// second import, hostile and damaged packages, and imports that fail half-way.
#include "FileSystemPath.h"
#include "PlaylistPackageTestSupport.h"

#include "Library.h"
#include "LibrarySession.h"
#include "CipherError.h"
#include "ZipContainer.h"
#include "engine/Engine.h"
#include "engine/MessageEventArgs.h"
#include "helpers/Utf8Text.h"
#include "manager/PlaylistManager.h"
#include "model/PlaylistViewColumn.h"
#include "PackageArchive.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace Sonvia::Testing {
namespace {

namespace Column = Services::PlaylistViewColumn;

// Most tests follow one pattern: build a package, record the files and library rows, import, then
// compare. A successful import is checked through EntriesOf and the files' bytes, a refused one by
// finding the records unchanged. RoadTrip fills the path members as it builds its package, so they
// are empty until it has run.
class PlaylistPackageImport : public PlaylistPackageTest {
protected:
    // "Road Trip": two WAV songs and a tagged MP3; the first two share the
    // Echoverse "Coast", the third has "Dunes".
    std::wstring RoadTrip()
    {
        first = Song("one.wav");
        second = Song("two.wav", 1.5);
        third = TaggedMp3("three.mp3", "Third Song", "The Band", "The Album");
        // Both Echoverses are made outside the Echoverses folder. A copy found there after an
        // import must therefore come from the package.
        coast = Skin(Home() / "made" / "Coast.sns", L"Coast", L"u-coast");
        dunes = Skin(Home() / "made" / "Dunes.sns", L"Dunes", L"u-dunes");
        // The manifest is the first entry, as an import demands, and Coast.sns is stored once
        // although two items name it.
        return Package(Home() / "in" / "RoadTrip.sna",
                       {{L"manifest.xml", ManifestText("Road Trip", {{"one.wav", "Coast.sns"},
                                                                     {"two.wav", "Coast.sns"},
                                                                     {"three.mp3", "Dunes.sns"}})},
                        {L"one.wav", Bytes(first)},
                        {L"Coast.sns", Bytes(coast)},
                        {L"two.wav", Bytes(second)},
                        {L"three.mp3", Bytes(third)},
                        {L"Dunes.sns", Bytes(dunes)}});
    }

    std::string SkinRow(const fs::path& path)
    {
        // The path is pasted into the statement in single quotes, so it must not hold an
        // apostrophe itself. A row comes back as name and shared flag, such as "Coast|1".
        const std::vector<std::string> rows =
            Query("SELECT NAME, SHARED FROM SKIN WHERE LOCATION = '" + path.string() + "'");
        // A missing row gives a readable text instead of an index into an empty vector, so the
        // failed comparison tells what was wrong.
        return rows.empty() ? "(none)" : rows[0];
    }

    std::wstring first, second, third, coast, dunes;
};

TEST_F(PlaylistPackageImport, SongsEchoversesAndANewPlaylistInAFreshProfile)
{
    const std::wstring package = RoadTrip();
    // Whatever the user's mask, folders are not made writable for everyone.
    const mode_t mask = ::umask(0);
    // The mask belongs to the whole process, so it is cleared for this call alone and put back at
    // once. With no mask, the modes checked below are the ones the install itself asked for.
    const int id = playlists->ImportPackage(package);
    ::umask(mask);

    const fs::path folder = MusicFolder() / "Road Trip";
    EXPECT_EQ(Bytes(first), Bytes(sonvia::FromPath(folder / "one.wav")));
    EXPECT_EQ(Bytes(second), Bytes(sonvia::FromPath(folder / "two.wav")));
    EXPECT_EQ(Bytes(third), Bytes(sonvia::FromPath(folder / "three.mp3")));
    EXPECT_EQ(Bytes(coast), Bytes(sonvia::FromPath(SkinsFolder() / "Coast.sns")));
    EXPECT_EQ(Bytes(dunes), Bytes(sonvia::FromPath(SkinsFolder() / "Dunes.sns")));
    EXPECT_EQ("Coast|1", SkinRow(SkinsFolder() / "Coast.sns")) << "added and shared";
    EXPECT_EQ("Dunes|1", SkinRow(SkinsFolder() / "Dunes.sns"));

    EXPECT_EQ(std::vector<int>{id}, PlaylistsNamed(L"Road Trip"));
    // Three entries in the manifest's order, each pointing at the installed copies and not at the
    // files the package was made from. The first two share one Echoverse.
    EXPECT_EQ((std::vector<std::pair<std::wstring, std::wstring>>{
                  {sonvia::FromPath(folder / "one.wav"), sonvia::FromPath(SkinsFolder() / "Coast.sns")},
                  {sonvia::FromPath(folder / "two.wav"), sonvia::FromPath(SkinsFolder() / "Coast.sns")},
                  {sonvia::FromPath(folder / "three.mp3"), sonvia::FromPath(SkinsFolder() / "Dunes.sns")}}),
              EntriesOf(id));
    // In the library too, with the tags the engine read.
    const std::vector<std::string> library = Query(
        "SELECT SONG_NAME, SONG_ARTIST, SONG_ALBUM FROM PLAYLISTVIEW WHERE PLAYLIST_ID = -2 AND SONG_LOCATION = '" +
        (folder / "three.mp3").string() + "'");
    EXPECT_EQ(std::vector<std::string>{"Third Song|The Band|The Album"}, library);
    // Counts the rows: the song must be in the library exactly once.
    EXPECT_EQ(1u, Query("SELECT ID FROM PLAYLISTVIEW WHERE PLAYLIST_ID = -2 AND SONG_LOCATION = '" +
                        (folder / "one.wav").string() + "'")
                      .size());

    // Made for the user, readable by others, as any folder of theirs.
    for (const fs::path& made : {MusicFolder(), folder}) {
        struct stat info;
        ASSERT_EQ(0, ::stat(made.c_str(), &info));
        // The bit mask drops the file type and keeps the permissions along with the set-id and
        // sticky bits, so one of those would fail the check too.
        EXPECT_EQ(0755u, info.st_mode & 07777u) << made;
    }
    struct stat file;
    ASSERT_EQ(0, ::stat((folder / "one.wav").c_str(), &file));
    EXPECT_EQ(0644u, file.st_mode & 07777u);
}

TEST_F(PlaylistPackageImport, ASecondImportMakesASecondPlaylistAndRewritesNothing)
{
    const std::wstring package = RoadTrip();
    const int firstId = playlists->ImportPackage(package);
    // A listing holds a time beside each path. A file written again with the same bytes would
    // still change the listing, which comparing contents could not show.
    const Listing music = List(MusicFolder());
    const Listing echoverses = List(SkinsFolder());
    const std::vector<std::string> songs = Query("SELECT ID, LOCATION FROM SONG ORDER BY ID");
    const std::vector<std::string> skinRows = Query("SELECT ID, LOCATION FROM SKIN ORDER BY ID");

    const int secondId = playlists->ImportPackage(package);
    EXPECT_NE(firstId, secondId);
    EXPECT_EQ((std::vector<int>{firstId, secondId}), PlaylistsNamed(L"Road Trip"));
    // The two playlists have different ids but equal entries, because both point at the same
    // installed files.
    EXPECT_EQ(EntriesOf(firstId), EntriesOf(secondId));
    EXPECT_EQ(music, List(MusicFolder())) << "no song file written again";
    EXPECT_EQ(echoverses, List(SkinsFolder())) << "no Echoverse installed again";
    EXPECT_EQ(songs, Query("SELECT ID, LOCATION FROM SONG ORDER BY ID"));
    EXPECT_EQ(skinRows, Query("SELECT ID, LOCATION FROM SKIN ORDER BY ID"));
}

TEST_F(PlaylistPackageImport, EchoverseEntriesInCapitalsAndEchoversesNowhereToBeFound)
{
    const std::wstring song = Song("song.wav");
    const std::wstring loud = Skin(Home() / "made" / "Loud.SNS", L"Loud", L"u-loud");
    // One song is named twice, once with an Echoverse that is in the package and once with one
    // that is neither there nor installed. A missing Echoverse does not refuse the package; a
    // missing song does, as the table of damage cases below shows.
    const std::wstring package =
        Package(Home() / "in" / "mixed.sna",
                {{L"manifest.xml", ManifestText("Mixed", {{"song.wav", "Loud.SNS"}, {"song.wav", "Absent.sns"}})},
                 {L"song.wav", Bytes(song)},
                 {L"Loud.SNS", Bytes(loud)}});
    const int id = playlists->ImportPackage(package);

    // Installed under the name by which the Echoverse manager finds packages.
    EXPECT_EQ(Bytes(loud), Bytes(sonvia::FromPath(SkinsFolder() / "Loud.sns")));
    EXPECT_EQ("Loud|1", SkinRow(SkinsFolder() / "Loud.sns"));
    // The entry's ending is in capitals. If it were compared exactly, the Echoverse would be taken
    // for music and land in the song folder.
    EXPECT_FALSE(fs::exists(MusicFolder() / "Mixed" / "Loud.SNS")) << "not taken for a song";
    const fs::path installed = MusicFolder() / "Mixed" / "song.wav";
    EXPECT_EQ((std::vector<std::pair<std::wstring, std::wstring>>{
                  {sonvia::FromPath(installed), sonvia::FromPath(SkinsFolder() / "Loud.sns")},
                  {sonvia::FromPath(installed), L""}}),
              EntriesOf(id))
        << "no Echoverse for the entry whose package is nowhere";
}

TEST_F(PlaylistPackageImport, AStreamOnlyPackagePlaysTheStreamFromTheServer)
{
    const std::wstring tone = TaggedMp3("live.mp3", "Live", "Radio", "On Air");
    // The server offers real MP3 data under the stream's address, so that playing the imported
    // entry at the end can succeed.
    service.addFile("/radio/live.mp3", Bytes(tone), "audio/mpeg");
    const std::wstring stream = Helpers::FromUtf8(service.url("/radio/live.mp3"));
    const int exported = MakePlaylist(L"Radio", {{stream, L""}});
    const std::wstring package = sonvia::FromPath(Home() / "radio.sna");
    ASSERT_TRUE(playlists->ExportPlaylistPackage(exported, package, L"Radio Night"));

    const int id = playlists->ImportPackage(package);
    // The entry holds the address itself. Nothing is fetched into the song folder at import, as
    // the next check confirms.
    ASSERT_EQ((std::vector<std::pair<std::wstring, std::wstring>>{{stream, L""}}), EntriesOf(id));
    EXPECT_FALSE(fs::exists(MusicFolder() / "Radio Night" / "live.mp3"));

    std::vector<std::wstring> results;
    // Gathers the message of each load result in the order they come in.
    class Results : public API::IEventHandler {
    public:
        explicit Results(std::vector<std::wstring>& out) : mOut(out) {}
        int Invoke(API::IBase*, API::IEventArgs* args) override
        {
            // The cast is not checked at run time. It relies on LoadResult being raised with
            // MessageEventArgs, so this handler must not be subscribed to an event with other
            // arguments.
            mOut.push_back(static_cast<Services::MessageEventArgs*>(args)->Message);
            return 0;
        }
        SONVIA_RESERVED_SLOTS

    private:
        std::vector<std::wstring>& mOut;
    } handler(results);
    // Subscribed before playing starts, so that a quick result is not missed, and unsubscribed
    // below while the handler still exists, since it lives on this function's stack.
    engine->LoadResult.Subscribe(&handler);
    playlists->PlayEntry(id, 0, false);
    // The result does not come back from PlayEntry itself; the test has to pump until the handler
    // has received it.
    EXPECT_TRUE(PumpUntil([&] { return !results.empty(); }));
    engine->LoadResult.Unsubscribe(&handler);
    EXPECT_EQ(std::vector<std::wstring>{L""}, results) << "the stream opened and plays";
    // At least one request proves that the data came from the server. The exact number is left
    // open, because a player may ask for a stream more than once.
    EXPECT_LE(1u, service.requestCount("/radio/live.mp3"));
}

TEST_F(PlaylistPackageImport, AFileThatIsNoPackageIsToldByItsNameAndNothingIsUnpacked)
{
    fs::create_directories(Home() / "in");
    WriteWholeFile(Home() / "in" / "plain.sna", "not a package at all");
    // The version word of a package, then cipher text that is not whole blocks.
    WriteWholeFile(Home() / "in" / "damaged.sna", std::string("\0\0\0\2", 4) + std::string(37, 'x'));
    // Taken after the two bad files are written, so they count as already there. The listing
    // covers the whole home folder, not just the music.
    const Listing before = List(home.Root());

    // One case for each point at which reading can stop: the file cannot be opened, its beginning
    // is not that of a package, and its beginning is right but the rest is not.
    const std::pair<fs::path, std::wstring> cases[] = {
        {Home() / "in" / "missing.sna", L"No such file or directory"},
        {Home() / "in" / "plain.sna", L"its first bytes are not those of a package"},
        {Home() / "in" / "damaged.sna", L"it is damaged"},
    };
    // The path is captured by name with an initializer because a default capture does not take in
    // structured bindings before C++20.
    for (const auto& [path, why] : cases) {
        EXPECT_EQ(L"The package \"" + sonvia::FromPath(path) + L"\" cannot be read: " + why + L".",
                  ErrorOf([&, &path = path] { playlists->ImportPackage(sonvia::FromPath(path)); }));
    }
    EXPECT_EQ(before, List(home.Root()));
    EXPECT_TRUE(PlaylistsNamed(L"Road Trip").empty());
}

TEST_F(PlaylistPackageImport, APackageThatDoesNotBeginWithItsManifestIsRefused)
{
    const std::wstring song = Song("song.wav");
    const std::string manifest = ManifestText("Late", {{"song.wav", ""}});
    struct Case {
        const char* what;
        std::vector<PackageEntry> entries;
    };
    // The first case holds everything an install needs and is wrong in its order alone. The last
    // has a manifest in the right place that is well-formed XML but describes no playlist.
    const Case cases[] = {
        {"a song before the manifest", {{L"song.wav", Bytes(song)}, {L"manifest.xml", manifest}}},
        {"no manifest", {{L"song.wav", Bytes(song)}}},
        {"a manifest without a playlist", {{L"manifest.xml", "<manifest version=\"1.0.8.6\"/>"}, {L"song.wav", Bytes(song)}}},
    };
    for (const Case& c : cases) {
        const std::wstring package = Package(Home() / "in" / "late.sna", c.entries);
        // Taken inside the loop, after the package of this case has replaced the previous one, so
        // that writing the package is not counted as a change.
        const Listing before = List(home.Root());
        const std::wstring error = ErrorOf([&] { playlists->ImportPackage(package); });
        // The reasons differ from case to case, so just the fixed part of the message is looked
        // for.
        EXPECT_NE(std::wstring::npos, error.find(L"cannot be installed")) << c.what << ": " << Helpers::ToUtf8(error);
        EXPECT_EQ(before, List(home.Root())) << c.what;
    }
    EXPECT_TRUE(PlaylistsNamed(L"Late").empty());
}

// Names in a package come from whoever made it.
TEST_F(PlaylistPackageImport, AHostilePackageWritesNothingOutsideItsFolders)
{
    const std::wstring good = Song("good.wav");
    const std::wstring skin = Skin(Home() / "made" / "Fine.sns", L"Fine", L"u-fine");
    // Lies outside the test's home folder, where the listings would not see it. The process id
    // keeps runs at the same time apart, and the assertion makes sure the file was not there
    // beforehand, or its absence later would prove nothing.
    const std::string absolute = "/tmp/sonvia-package-test-" + std::to_string(::getpid()) + ".mp3";
    ASSERT_FALSE(fs::exists(absolute));

    // An entry of its playlist that names its song or Echoverse by what is no
    // file name could not be installed whole: the package is refused.
    const struct {
        std::pair<std::string, std::string> item;
        std::wstring why;
    } items[] = {
        {{"../../.bashrc", ""}, L"its playlist names the song \"../../.bashrc\", which is no plain file name"},
        {{"sub/x.mp3", "Fine.sns"}, L"its playlist names the song \"sub/x.mp3\", which is no plain file name"},
        {{"..", ""}, L"its playlist names the song \"..\", which is no plain file name"},
        {{"good.wav", "../Fine.sns"}, L"its playlist names the Echoverse \"../Fine.sns\", which is no plain file name"},
        {{"good.wav", "/etc/Fine.sns"},
         L"its playlist names the Echoverse \"/etc/Fine.sns\", which is no plain file name"},
    };
    for (const auto& c : items) {
        const std::wstring package = Package(
            Home() / "in" / "named.sna",
            {{L"manifest.xml", ManifestText("Named", {{"good.wav", "Fine.sns"}, c.item})},
             {L"good.wav", Bytes(good)},
             {L"Fine.sns", Bytes(skin)}});
        const Listing before = List(home.Root());
        // Songs and Echoverses in one list, so a single comparison shows that neither table gained
        // or lost a row.
        const std::vector<std::string> rows =
            Query("SELECT ID, LOCATION FROM SONG UNION ALL SELECT ID, LOCATION FROM SKIN");
        EXPECT_EQ(L"The package \"" + package + L"\" cannot be installed: " + c.why + L".",
                  ErrorOf([&] { playlists->ImportPackage(package); }));
        EXPECT_EQ(before, List(home.Root())) << Helpers::ToUtf8(c.why);
        EXPECT_EQ(rows, Query("SELECT ID, LOCATION FROM SONG UNION ALL SELECT ID, LOCATION FROM SKIN"));
        EXPECT_TRUE(PlaylistsNamed(L"Named").empty());
    }

    // Entries of such names the playlist does not name are not unpacked.
    const std::string manifest = ManifestText("../evil", {{"good.wav", "Fine.sns"}});
    // These entries have names that climb, are absolute, lie in a subfolder or climb with a
    // backslash, but the manifest asks for none of them. Being in the package is not enough to be
    // unpacked: the playlist must name the file.
    const std::wstring package = Package(Home() / "in" / "evil.sna",
                                         {{L"manifest.xml", manifest},
                                          {L"../../x.mp3", "climbs"},
                                          {Helpers::FromUtf8(absolute), "absolute"},
                                          {L"sub/x.mp3", "a folder"},
                                          {L"..\\x.sns", "climbs the other way"},
                                          {L"good.wav", Bytes(good)},
                                          {L"Fine.sns", Bytes(skin)}});
    const Listing before = List(home.Root());

    const int id = playlists->ImportPackage(package);

    EXPECT_FALSE(fs::exists(absolute));
    // The playlist's name "../evil" also has to serve as a folder name, and becomes "_evil", a
    // single folder directly inside the music folder.
    const fs::path songFolder = MusicFolder() / "_evil";
    // The slash at the end makes the comparisons below work on whole folder names: without it, a
    // neighbour called "_evil2" would pass as being inside "_evil".
    const std::string music = fs::relative(songFolder, home.Root()).string() + "/";
    const std::string echoverses = fs::relative(SkinsFolder(), home.Root()).string() + "/";
    for (const auto& [path, time] : List(home.Root())) {
        if (before.count(path) != 0)
            continue;
        // A search from position 0 that returns 0 means "begins with". Allowed are paths inside
        // the two folders, the song folder and the folders above it (the third test, with the
        // sides exchanged), the database with any file whose name continues its own, and the state
        // folder.
        const bool inside = path.rfind(music, 0) == 0 || path.rfind(echoverses, 0) == 0 ||
                            music.rfind(path + "/", 0) == 0 || path.rfind("data/SONVIA/SONVIA.db", 0) == 0 ||
                            path.rfind("state/", 0) == 0;
        EXPECT_TRUE(inside) << "written: " << path;
    }
    EXPECT_EQ((std::vector<std::string>{"good.wav"}), [&] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(songFolder))
            names.push_back(entry.path().filename().string());
        return names;
    }());
    // The rows are checked as well as the disk, since a row could point outside the folders
    // without a file having been written there.
    for (const std::string& location : Query("SELECT LOCATION FROM SONG UNION ALL SELECT LOCATION FROM SKIN")) {
        const bool inside = location.rfind(songFolder.string() + "/", 0) == 0 ||
                            location.rfind(SkinsFolder().string() + "/", 0) == 0;
        EXPECT_TRUE(inside) << "the library points at " << location;
    }
    // The playlist keeps the name given.
    EXPECT_EQ(std::vector<int>{id}, PlaylistsNamed(L"../evil"));
    EXPECT_EQ((std::vector<std::pair<std::wstring, std::wstring>>{
                  {sonvia::FromPath(songFolder / "good.wav"), sonvia::FromPath(SkinsFolder() / "Fine.sns")}}),
              EntriesOf(id));
}

TEST_F(PlaylistPackageImport, AnImportCutShortLeavesNoPartialFile)
{
    const std::wstring big = Song("big.wav", 30.0);  // about 5 MB
    const std::wstring package =
        Package(Home() / "in" / "big.sna", {{L"manifest.xml", ManifestText("Big", {{"big.wav", ""}})},
                                            {L"big.wav", Bytes(big)}});
    const fs::path target = MusicFolder() / "Big" / "big.wav";

    // A full disk, as the process sees it: writes beyond 1 MB fail.
    std::signal(SIGXFSZ, SIG_IGN);
    // Writes past this limit fail with an error and, with the signal ignored as above, the process
    // goes on; by default SIGXFSZ would end it. The old limit is kept to be put back.
    rlimit saved{};
    ASSERT_EQ(0, ::getrlimit(RLIMIT_FSIZE, &saved));
    // Starts as a copy so that the hard limit stays as it was. Lowering the soft limit alone can
    // be undone later without special rights.
    rlimit small = saved;
    small.rlim_cur = 1u << 20;
    ASSERT_EQ(0, ::setrlimit(RLIMIT_FSIZE, &small));
    // The limit covers just this call. The package was written before it was set, and it is lifted
    // again before the checks, because the second import needs to write the full file.
    const std::wstring error = ErrorOf([&] { playlists->ImportPackage(package); });
    ASSERT_EQ(0, ::setrlimit(RLIMIT_FSIZE, &saved));

    // Refused whole: no file, no folder made for it, no row, no playlist.
    EXPECT_NE(std::wstring::npos, error.find(L"The package \"" + package + L"\" cannot be installed: "))
        << Helpers::ToUtf8(error);
    // The music folder did not exist before the import, so undoing the install includes removing
    // that folder too.
    EXPECT_FALSE(fs::exists(MusicFolder()));
    EXPECT_TRUE(Query("SELECT ID FROM SONG").empty());
    EXPECT_TRUE(PlaylistsNamed(L"Big").empty());

    // The next import is not fooled by a half-written file.
    const int id = playlists->ImportPackage(package);
    // An existing song file is used as it is, so a partial one left behind would have ended up in
    // the playlist. The bytes have to be complete.
    EXPECT_EQ(Bytes(big), Bytes(sonvia::FromPath(target)));
    ASSERT_EQ(1u, EntriesOf(id).size());
}

// Damage anywhere refuses the whole package before anything is unpacked.
TEST_F(PlaylistPackageImport, DamageInTheMiddleOfThePackageRefusesItBeforeAnythingIsUnpacked)
{
    const std::wstring first = Song("first.wav");
    const std::wstring big = Song("big.wav", 30.0);  // about 5 MB, most of the package
    const std::wstring package = Package(Home() / "in" / "damaged.sna",
                                         {{L"manifest.xml", ManifestText("Damaged", {{"first.wav", ""}, {"big.wav", ""}})},
                                          {L"first.wav", Bytes(first)},
                                          {L"big.wav", Bytes(big)}});
    // The undamaged bytes are kept, so that the same package can be put back at the end and shown
    // to install.
    const std::string whole = Bytes(package);
    std::string damaged = whole;
    // One bit is flipped half-way through the file, which falls into the data of the large song
    // because that song makes up most of the package. The manifest and the small song ahead of it
    // stay readable, yet neither may be installed.
    damaged[damaged.size() / 2] = static_cast<char>(damaged[damaged.size() / 2] ^ 0x10);
    WriteWholeFile(Home() / "in" / "damaged.sna", damaged);
    const fs::path folder = MusicFolder() / "Damaged";

    const std::wstring error = ErrorOf([&] { playlists->ImportPackage(package); });
    EXPECT_NE(std::wstring::npos, error.find(L"is damaged")) << Helpers::ToUtf8(error);
    EXPECT_FALSE(fs::exists(MusicFolder()));
    EXPECT_TRUE(PlaylistsNamed(L"Damaged").empty());

    // The package whole again: it installs.
    WriteWholeFile(Home() / "in" / "damaged.sna", whole);
    const int id = playlists->ImportPackage(package);
    EXPECT_EQ(Bytes(big), Bytes(sonvia::FromPath(folder / "big.wav")));
    EXPECT_EQ(2u, EntriesOf(id).size());
}

// A field of the central directory record of the entry of that name.
void ChangeDirectoryField(std::vector<unsigned char>& zip, const std::string& name, std::size_t offset,
                          const std::function<std::uint32_t(std::uint32_t)>& change)
{
    // Reads a little-endian number by starting at its last byte: the bytes 50 4b 01 02 become
    // 0x02014b50, the signature that opens a record of the zip's central directory.
    const auto at = [&](std::size_t i, int bytes) {
        std::uint32_t value = 0;
        for (int b = bytes - 1; b >= 0; --b)
            value = (value << 8) | zip[i + static_cast<std::size_t>(b)];
        return value;
    };
    // The fixed part of a record is 46 bytes long, with the length of the name at 28 and the name
    // itself right behind. The search goes byte by byte, so signature, length and name must all
    // agree before a place is taken for the record.
    for (std::size_t i = 0; i + 46 <= zip.size(); ++i) {
        if (at(i, 4) != 0x02014b50u || at(i + 28, 2) != name.size() ||
            std::string(zip.begin() + static_cast<long>(i) + 46, zip.begin() + static_cast<long>(i + 46 + name.size())) != name)
            continue;
        // Reads the four bytes at the offset, lets the caller change the value and writes it back
        // in the same byte order. The file data and the entry's local header are not touched.
        const std::uint32_t value = change(at(i + offset, 4));
        for (int b = 0; b < 4; ++b)
            zip[i + offset + static_cast<std::size_t>(b)] = static_cast<unsigned char>(value >> (8 * b));
        return;
    }
    // Reaching this point means nothing was changed. Without the failure, a misspelt name would
    // leave the archive whole and the case would test nothing.
    ADD_FAILURE() << "no entry " << name;
}

// Offsets from the start of a central directory record: the CRC-32 at 16 is followed directly by
// the compressed size at 20. Both are four bytes wide, as ChangeDirectoryField expects.
constexpr std::size_t CrcField = 16;
constexpr std::size_t CompressedSizeField = 20;

// Packages made from a good one, each damaged in one way: the check refuses
// each with its reason, and the install, which begins with it, leaves nothing.
TEST_F(PlaylistPackageImport, EachKindOfDamageIsRefusedWholeAndLeavesNothing)
{
    // Handed to the check and to the import alike, so that both judge by the same size. It is
    // 1048576 bytes, which the message gives as 1 MB.
    constexpr std::uint64_t limit = 1u << 20;
    const std::wstring one = Song("one.wav");
    const std::wstring two = Song("two.wav", 1.5);
    // Thirty seconds make about 5 MB, so seven make about 1.2 MB: just over the limit, and still a
    // small file to handle.
    const std::wstring big = Song("big.wav", 7.0);  // over the limit
    const std::wstring coast = Skin(Home() / "made" / "Coast.sns", L"Coast", L"u-coast");
    const std::string manifest = ManifestText("Trip", {{"one.wav", "Coast.sns"}, {"two.wav", ""}});
    const PackageEntry manifestEntry{L"manifest.xml", manifest};
    const PackageEntry oneEntry{L"one.wav", Bytes(one)};
    const PackageEntry twoEntry{L"two.wav", Bytes(two)};
    const PackageEntry coastEntry{L"Coast.sns", Bytes(coast)};
    std::string noise(5000, '\0');
    // A fixed seed gives the same bytes in every run, so the reason expected for them cannot
    // change from one run to the next.
    std::mt19937 random(76);
    for (char& c : noise)
        c = static_cast<char>(random());
    const std::wstring nameless = Skin(Home() / "made" / "Nameless.sns", L"", L"u-nameless");
    // Takes over the good manifest of Coast and adds one file, so the extra file is the sole
    // ground for refusing it.
    const std::wstring extra = Package(Home() / "made" / "Extra.sns",
                                       {{L"manifest.xml", Entries(coast).front().second}, {L"extra/file.bin", "x"}});
    using Archive = std::vector<unsigned char>;
    // Returns a function that runs later, from the table, so the name is captured by value.
    // Flipping the lowest bit of the recorded CRC is enough to make it disagree with data that is
    // itself intact.
    const auto crcOf = [](const std::string& name) {
        return [name](Archive& zip) { ChangeDirectoryField(zip, name, CrcField, [](std::uint32_t crc) { return crc ^ 1u; }); };
    };
    struct Case {
        const char* what;
        std::vector<PackageEntry> entries;
        // Null where the entries themselves are at fault. The other cases start from good entries
        // and change a single field of the finished archive.
        std::function<void(Archive&)> damage;
        // The bare reason, without the sentence around it. Where the Echoverse is at fault, its
        // entry in the outer archive is in order, so the fault shows only when the Echoverse is
        // opened as a package of its own.
        std::wstring why;
    };
    const Case cases[] = {
        {"no manifest text", {{L"manifest.xml", "this is no manifest at all"}, oneEntry, coastEntry, twoEntry}, nullptr,
         L"its manifest holds no playlist"},
        {"a manifest with a wrong CRC", {manifestEntry, oneEntry, coastEntry, twoEntry}, crcOf("manifest.xml"),
         L"its manifest cannot be read"},
        {"a song it names is missing", {manifestEntry, oneEntry, coastEntry}, nullptr,
         L"the song \"two.wav\" it names is not in it"},
        {"a song with a wrong CRC", {manifestEntry, oneEntry, coastEntry, twoEntry}, crcOf("two.wav"),
         L"its data for \"two.wav\" is damaged"},
        {"a song cut off",
         {manifestEntry, oneEntry, coastEntry, twoEntry},
         [](Archive& zip) { ChangeDirectoryField(zip, "two.wav", CompressedSizeField, [](std::uint32_t size) { return size / 2; }); },
         L"its data for \"two.wav\" is damaged"},
        {"an Echoverse with a wrong CRC", {manifestEntry, oneEntry, coastEntry, twoEntry}, crcOf("Coast.sns"),
         L"its data for \"Coast.sns\" is damaged"},
        {"a song over the limit",
         {{L"manifest.xml", ManifestText("Trip", {{"one.wav", "Coast.sns"}, {"big.wav", ""}})}, oneEntry, coastEntry,
          {L"big.wav", Bytes(big)}},
         nullptr, L"\"big.wav\" is larger than 1 MB"},
        {"an Echoverse that is random bytes with a right CRC",
         {manifestEntry, oneEntry, {L"Coast.sns", noise}, twoEntry}, nullptr,
         L"its Echoverse \"Coast.sns\" cannot be read: its first bytes are not those of a package"},
        {"an Echoverse whose manifest names nothing",
         {manifestEntry, oneEntry, {L"Coast.sns", Bytes(nameless)}, twoEntry}, nullptr,
         L"its Echoverse \"Coast.sns\" cannot be read: its manifest names no Echoverse (it has no name or no uuid)"},
        {"an Echoverse holding what no Echoverse holds",
         {manifestEntry, oneEntry, {L"Coast.sns", Bytes(extra)}, twoEntry}, nullptr,
         L"its Echoverse \"Coast.sns\" cannot be read: it holds \"extra/file.bin\", which is no part of an Echoverse"},
    };
    const fs::path path = Home() / "in" / "trip.sna";
    for (const Case& c : cases) {
        const std::wstring package = Package(path, c.entries);
        if (c.damage) {
            // Takes the zip archive out of the package, damages it and wraps it up again. The
            // wrapping is then intact and the fault lies in the archive inside, unlike the test
            // above, which changes the package file directly.
            Archive zip = ReadPackageArchive(package);
            c.damage(zip);
            WritePackageArchive(package, zip);
        }
        const Listing files = List(home.Root());
        const std::vector<std::string> rows = Query("SELECT ID, LOCATION FROM SONG UNION ALL SELECT ID, LOCATION FROM SKIN");

        // CheckPackage returns the bare reason, and ImportPackage throws the same reason inside
        // its own sentence. Comparing both keeps the check and the install from drifting apart.
        EXPECT_EQ(c.why, playlists->CheckPackage(package, limit)) << c.what;
        EXPECT_EQ(L"The package \"" + package + L"\" cannot be installed: " + c.why + L".",
                  ErrorOf([&] { playlists->ImportPackage(package, L"", limit); }))
            << c.what;
        EXPECT_EQ(files, List(home.Root())) << c.what;
        EXPECT_EQ(rows, Query("SELECT ID, LOCATION FROM SONG UNION ALL SELECT ID, LOCATION FROM SKIN")) << c.what;
        EXPECT_TRUE(Query("SELECT ID FROM PLAYLIST WHERE NAME = 'Trip'").empty()) << c.what;
        EXPECT_TRUE(PlaylistsNamed(L"Trip").empty()) << c.what;
    }

    // Whole, with an entry it does not name, however large: the named ones
    // install, the other is not unpacked; a stream new to the library joins.
    const std::string stream = "http://127.0.0.1:9/radio/live.mp3";
    // The file of zeros is twice the limit, 2 MB, and still does no harm because the playlist does
    // not name it: the size limit is applied to the files that would be unpacked.
    const std::wstring package = Package(
        path, {{L"manifest.xml", ManifestText("Trip", {{"one.wav", "Coast.sns"}, {"two.wav", ""}, {stream, ""}})},
               oneEntry, coastEntry, {L"zeros.bin", std::string(limit * 2, '\0')}, {L"extra.wav", Bytes(one)},
               twoEntry, {L"Extra.sns", Bytes(coast)}});
    // No reason given means that the package passed the check.
    EXPECT_EQ(L"", playlists->CheckPackage(package, limit));
    const int id = playlists->ImportPackage(package, L"", limit);
    const fs::path folder = MusicFolder() / "Trip";
    EXPECT_EQ((std::vector<std::pair<std::wstring, std::wstring>>{
                  {sonvia::FromPath(folder / "one.wav"), sonvia::FromPath(SkinsFolder() / "Coast.sns")},
                  {sonvia::FromPath(folder / "two.wav"), L""},
                  {Helpers::FromUtf8(stream), L""}}),
              EntriesOf(id));
    EXPECT_EQ(Bytes(two), Bytes(sonvia::FromPath(folder / "two.wav")));
    EXPECT_EQ((std::vector<std::string>{"one.wav", "two.wav"}), [&] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        // The order in which a folder is read is not fixed, so the two names are sorted before
        // they are compared.
        std::sort(names.begin(), names.end());
        return names;
    }());
    EXPECT_FALSE(fs::exists(SkinsFolder() / "Extra.sns"));
    // The two files and the stream. The refused cases above left no rows behind, and extra.wav was
    // not unpacked, so there is no fourth.
    EXPECT_EQ(3u, Query("SELECT ID FROM SONG").size());
}

// A failure once the check passed (here the disk is full) undoes everything
// the install made, the playlist included.
TEST_F(PlaylistPackageImport, AnInstallThatFailsAfterItsCheckUndoesAllItMade)
{
    const std::wstring one = Song("one.wav");
    const std::wstring big = Song("big.wav", 30.0);  // about 5 MB
    const std::wstring dunes = Skin(Home() / "made" / "Dunes.sns", L"Dunes", L"u-dunes");
    // The large song comes last. The small song and the Echoverse fit under the limit and can be
    // written first, so there is something to undo when the large one fails.
    const std::wstring package = Package(Home() / "in" / "full.sna",
                                         {{L"manifest.xml", ManifestText("Full", {{"one.wav", "Dunes.sns"}, {"big.wav", ""}})},
                                          {L"one.wav", Bytes(one)},
                                          {L"Dunes.sns", Bytes(dunes)},
                                          {L"big.wav", Bytes(big)}});
    // Made before the listing is taken, so that the folder itself is not reported as left behind
    // by the loop at the end.
    fs::create_directories(SkinsFolder());
    const Listing files = List(home.Root());
    const std::vector<std::string> rows = Query("SELECT ID, LOCATION FROM SONG UNION ALL SELECT ID, LOCATION FROM SKIN");

    // Without this the first write past the limit would end the test process; ignored, the signal
    // turns into a failed write that the import has to handle.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(0, ::getrlimit(RLIMIT_FSIZE, &saved));
    rlimit small = saved;
    small.rlim_cur = 1u << 20;
    ASSERT_EQ(0, ::setrlimit(RLIMIT_FSIZE, &small));
    const std::wstring error = ErrorOf([&] { playlists->ImportPackage(package); });
    ASSERT_EQ(0, ::setrlimit(RLIMIT_FSIZE, &saved));

    EXPECT_NE(std::wstring::npos, error.find(L"The package \"" + package + L"\" cannot be installed: "))
        << Helpers::ToUtf8(error);
    // The Echoverse fits under the limit, so its absence here comes from the undoing and not from
    // a write that failed.
    EXPECT_FALSE(fs::exists(SkinsFolder() / "Dunes.sns"));
    EXPECT_FALSE(fs::exists(MusicFolder()));
    EXPECT_EQ(rows, Query("SELECT ID, LOCATION FROM SONG UNION ALL SELECT ID, LOCATION FROM SKIN"));
    EXPECT_TRUE(PlaylistsNamed(L"Full").empty());
    // Looks for files that were not there before. The database and the files named after it are
    // left out, because working on the library may create or change them even when the rows end up
    // the same.
    for (const auto& [file, time] : List(home.Root())) {
        if (files.count(file) == 0 && file.find("SONVIA.db") == std::string::npos)
            ADD_FAILURE() << "left behind: " << file;
    }
}

// What an install writes must be recorded: when the library takes no row for
// an Echoverse it wrote (here it drops every new SKIN row without a word),
// the install fails and is undone, instead of leaving a file no row names
// and entries without their Echoverse.
TEST_F(PlaylistPackageImport, AnEchoverseTheLibraryDoesNotRecordFailsTheInstall)
{
    const std::wstring package = RoadTrip();
    fs::create_directories(SkinsFolder());
    const Listing files = List(home.Root());
    const std::vector<std::string> rows =
        Query("SELECT ID, LOCATION FROM SONG UNION ALL SELECT ID, LOCATION FROM SKIN");
    // RAISE(IGNORE) skips the row without reporting an error, so the INSERT looks successful. The
    // install can notice this only by checking that the row is really there.
    Query("CREATE TRIGGER drop_skins BEFORE INSERT ON SKIN BEGIN SELECT RAISE(IGNORE); END;");

    // Both Echoverses would fail to be recorded. The message names Coast.sns, the first in the
    // manifest's order.
    EXPECT_EQ(L"The package \"" + package + L"\" cannot be installed: its Echoverse \"Coast.sns\" could not be "
              L"recorded in the library",
              ErrorOf([&] { playlists->ImportPackage(package); }));
    EXPECT_FALSE(fs::exists(SkinsFolder() / "Coast.sns"));
    EXPECT_FALSE(fs::exists(MusicFolder()));
    EXPECT_EQ(rows, Query("SELECT ID, LOCATION FROM SONG UNION ALL SELECT ID, LOCATION FROM SKIN"));
    EXPECT_TRUE(PlaylistsNamed(L"Road Trip").empty());
    for (const auto& [file, time] : List(home.Root())) {
        if (files.count(file) == 0 && file.find("SONVIA.db") == std::string::npos)
            ADD_FAILURE() << "left behind: " << file;
    }

    // Recorded again, it installs.
    Query("DROP TRIGGER drop_skins;");
    // The same package now installs, which shows that the failed attempt left nothing in the way.
    const int id = playlists->ImportPackage(package);
    EXPECT_EQ("Coast|1", SkinRow(SkinsFolder() / "Coast.sns"));
    EXPECT_EQ(3u, EntriesOf(id).size());
}

// An Echoverse already in the Echoverses folder is used as it is; one that
// cannot be read would leave its entries without it, so it refuses the
// install, and stays where it is.
TEST_F(PlaylistPackageImport, AnUnreadableEchoverseAlreadyThereFailsTheInstallAndStays)
{
    const std::wstring package = RoadTrip();
    fs::create_directories(SkinsFolder());
    // These bytes are no package, and the name is that of the second Echoverse. The install has
    // already dealt with Coast.sns when it meets this file, so the test covers undoing as well as
    // refusing.
    WriteWholeFile(SkinsFolder() / "Dunes.sns", "the user's own bytes");
    const std::vector<std::string> rows =
        Query("SELECT ID, LOCATION FROM SONG UNION ALL SELECT ID, LOCATION FROM SKIN");

    // The message gives the full path of the copy already there, so the user can tell that the
    // file in the folder is at fault and not the one in the package.
    EXPECT_EQ(L"The package \"" + package + L"\" cannot be installed: its Echoverse \"Dunes.sns\" could not be "
              L"recorded in the library (the copy " + sonvia::FromPath(SkinsFolder() / "Dunes.sns") +
              L" already there cannot be read)",
              ErrorOf([&] { playlists->ImportPackage(package); }));
    // Undoing must be limited to files the install wrote itself. This one was there before, so it
    // is neither removed nor replaced by the package's good copy.
    EXPECT_EQ("the user's own bytes", ReadWholeFile(SkinsFolder() / "Dunes.sns"));
    EXPECT_FALSE(fs::exists(SkinsFolder() / "Coast.sns")) << "what the install wrote is undone";
    EXPECT_FALSE(fs::exists(MusicFolder()));
    EXPECT_EQ(rows, Query("SELECT ID, LOCATION FROM SONG UNION ALL SELECT ID, LOCATION FROM SKIN"));
    EXPECT_TRUE(PlaylistsNamed(L"Road Trip").empty());
}

}  // namespace
}  // namespace Sonvia::Testing
