/*
 * Tests the registry that picks a playlist reader by file extension, reads and saves playlist
 * files, and finds the entry to play from a playlist's location. The fixture registers the
 * standard serializers and gives each test its own temporary folder, where small files are written
 * and handed to the registry by path. Reads add to the lists they are given, while saving and
 * taking the first entry change the path passed in. Problems are checked by the returned text or
 * the logged lines.
 */
#include "formats/PlaylistSerializerRegistry.h"

#include "PlaybackTestSupport.h"
#include "model/Playlist.h"

#include <algorithm>
#include <dirent.h>

using namespace Sonvia::API;
using Sonvia::Services::PlaylistHeader;
using Sonvia::Services::PlaylistSerializerRegistry;
using PlaybackTest::ValueOf;
using PlaybackTest::W;
using PlayableLocation = PlaylistSerializerRegistry::PlayableLocation;

namespace {

class PlaylistSerializerRegistryTest : public ::testing::Test {
protected:
    PlaylistSerializerRegistryTest()
    {
        // The MetaMap tables are set up before the serializers are registered and before a test
        // fills its first MetaMap.
        MetaMap::InitTables();
        registry.RegisterStandardSerializers({});
    }

    // Writes the bytes as they are, so tests can give line ends and encodings exactly, and returns
    // the path in the wide form the registry takes.
    std::wstring Put(const std::string& name, const std::string& bytes)
    {
        PlaybackTest::WriteFile(folder.File(name), bytes);
        return folder.WideFile(name);
    }

    std::vector<std::string> FilesInFolder()
    {
        std::vector<std::string> names;
        DIR* dir = opendir(folder.Path().c_str());
        while (dirent* entry = readdir(dir)) {
            // Copied into a string at once, since a later readdir call may overwrite the entry it
            // points to.
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        closedir(dir);
        // readdir gives names in no fixed order, so they are sorted before a test compares them
        // with a list.
        std::sort(names.begin(), names.end());
        return names;
    }

    PlaybackTest::LoggedErrors logged;
    PlaybackTest::TempFolder folder;
    PlaylistSerializerRegistry registry;
};

}  // namespace

TEST_F(PlaylistSerializerRegistryTest, ExtensionsAreLookedUpWithoutRegardToCase)
{
    EXPECT_TRUE(registry.IsPlaylistExtension(L"m3u"));
    EXPECT_TRUE(registry.IsPlaylistExtension(L"xspf"));
    EXPECT_TRUE(registry.IsPlaylistExtension(L"M3U"));
    EXPECT_TRUE(registry.IsPlaylistExtension(L"m3u8"));
    EXPECT_TRUE(registry.IsPlaylistExtension(L"Pls"));
    // The extension has to match as a whole; the beginning of a known one is not enough.
    EXPECT_FALSE(registry.IsPlaylistExtension(L"m3"));
    EXPECT_FALSE(registry.IsPlaylistExtension(L""));

    std::vector<std::wstring> extensions{L"mp3"};
    // Adds to the list it is given: "mp3", which was there before, stays in front.
    registry.GetPlaylistExtensions(extensions);
    EXPECT_EQ(extensions, (std::vector<std::wstring>{L"mp3", L"m3u", L"m3u8", L"pls", L"xspf"}));

    // Only the last part of the path counts. The dot in the folder "/a.b" gives no extension, and
    // neither does a dot that begins the file name.
    EXPECT_EQ(PlaylistSerializerRegistry::ExtensionOf(L"/a.b/list.m3u"), L"m3u");
    EXPECT_EQ(PlaylistSerializerRegistry::ExtensionOf(L"/a.b/list"), L"");
    EXPECT_EQ(PlaylistSerializerRegistry::ExtensionOf(L"/music/.m3u"), L"");
    // A web address's query is no part of its name.
    EXPECT_EQ(PlaylistSerializerRegistry::ExtensionOf(L"http://h/get.m3u?x=1"), L"m3u");
    // The extension in the query does not count, because the name ends at '?', leaving "get".
    EXPECT_EQ(PlaylistSerializerRegistry::ExtensionOf(L"http://h/get?f=a.m3u"), L"");
    // In a local path '?' is an ordinary character of the name, so it stays part of the extension.
    EXPECT_EQ(PlaylistSerializerRegistry::ExtensionOf(L"/music/a.m3u?x"), L"m3u?x");

    registry.Clear();
    EXPECT_FALSE(registry.IsPlaylistExtension(L"m3u"));
}

TEST_F(PlaylistSerializerRegistryTest, ReadsAFileWithTheSerializerOfItsExtension)
{
    const std::string m3u = "#EXTM3U\n#EXTINF:3,T\n/a.wav\n";
    // The files are written while the table is being built, so they all exist before the first
    // case is read. One that is in no folder or cannot be read shows its reason in `problem`.
    const struct {
        const char* what;
        std::wstring path;
        int expected;
        std::wstring problem;  // its beginning
    } cases[] = {
        {"M3U", Put("list.m3u", m3u), 1, L""},
        {"PLS", Put("list.pls", "File1=/a.wav\nFile2=/b.wav\n"), 2, L""},
        {"XSPF", Put("list.xspf", "<playlist><trackList><track><location>/a</location></track></trackList></playlist>"),
         1, L""},
        {"an extension in capitals", Put("LIST.M3U", m3u), 1, L""},
        {"UTF-8 M3U", Put("list.m3u8", m3u), 1, L""},
        {"an unknown extension", Put("list.txt", m3u), 0, L"there is no reader for files ending in \".txt\""},
        {"a file that does not exist", folder.WideFile("missing.m3u"), 0, L"the file cannot be opened"},
        {"a folder", [this] {
             // The folder has a playlist's extension, so a reader is found for it and the failure
             // has to come from opening it. On Linux, opening a folder for reading can succeed, so
             // a plain open check may not be enough.
             mkdir(folder.File("folder.pls").c_str(), 0755);
             return folder.WideFile("folder.pls");
         }(),
         0, L"the file cannot be opened"},
        {"an XSPF that is not well-formed", Put("cut.xspf", "<playlist><trackList><track>"), 0,
         L"it is no well-formed XSPF playlist"},
        {"an XSPF in Latin-1", Put("latin.xspf", "<?xml version='1.0' encoding='ISO-8859-1'?><playlist><trackList>"
                                                "<track><location>/Caf\xE9</location></track></trackList></playlist>"),
         1, L""},
        {"an XSPF in an encoding that is not read",
         Put("japanese.xspf", "<?xml version='1.0' encoding='EUC-JP'?><playlist/>"), 0,
         L"it is written in the encoding \"EUC-JP\", which is not read"},
        {"a UTF-16 PLS", Put("wide.pls", PlaybackTest::Utf16(L"[playlist]\nFile1=/a.wav\nFile2=/b.wav\n", false)), 2,
         L""},
        {"no entries is no problem of the file", Put("empty.pls", "[playlist]\n"), 0, L""},
        // Lines left out are the problem only of a file they leave without entries.
        {"an M3U whose only line is too long", Put("long.m3u", "#EXTM3U\n" + std::string(1000, 'a') + "\n"), 0,
         L"1 line was left out, longer than 999 bytes"},
        {"an M3U with a line too long beside an entry",
         Put("some.m3u", std::string(1000, 'a') + "\n/a.wav\n" + std::string(4000, 'b')), 1, L""},
        {"a PLS whose lines give no entry", Put("long.pls", "File1=" + std::string(1000, 'a') + "\nFile2\n"), 0,
         L"2 lines were left out: a line longer than 999 bytes; \"File2\" has no '='"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new list for each case, since the returned number is the size of the list after the
        // read, including what it held before.
        std::vector<MetaMap> entries;
        PlaylistHeader header;
        // Starts with a text so that a read without problems has to clear it, not just leave it
        // alone.
        std::wstring problem = L"left over";
        EXPECT_EQ(registry.ReadPlaylistFile(c.path, entries, header, &problem), c.expected);
        EXPECT_EQ(entries.size(), static_cast<size_t>(c.expected));
        // Only the beginning is compared, as some messages go on with details. An empty
        // expectation matches any text here, so the next check is the one that finds an unexpected
        // problem.
        EXPECT_EQ(problem.substr(0, c.problem.size()), c.problem);
        EXPECT_EQ(problem.empty(), c.problem.empty());
    }

    // Without a reader nothing is read: the answer is what the list already held.
    std::vector<MetaMap> entries(2);
    PlaylistHeader header;
    EXPECT_EQ(registry.ReadPlaylistFile(folder.WideFile("list.txt"), entries, header), 2);
}

TEST_F(PlaylistSerializerRegistryTest, AHeaderDoesNotCarryOverToTheNextFile)
{
    const std::wstring titled = Put("a.xspf", "<playlist><title>First</title><creator>Ann</creator></playlist>");
    const std::wstring untitled = Put("b.xspf", "<playlist><annotation>Second</annotation></playlist>");
    std::vector<MetaMap> entries;
    PlaylistHeader header;
    registry.ReadPlaylistFile(titled, entries, header);
    EXPECT_EQ(header.title, L"First");

    // The second read gets a new header, so a title or creator found in it could only have been
    // left over inside the registry.
    PlaylistHeader second;
    registry.ReadPlaylistFile(untitled, entries, second);
    EXPECT_EQ(second.title, L"");
    EXPECT_EQ(second.creator, L"");
    EXPECT_EQ(second.annotation, L"Second");
}

TEST_F(PlaylistSerializerRegistryTest, SavingAlwaysAppendsTheExtensionAndReplacesTheFileWhole)
{
    Sonvia::Services::Playlist empty;
    // The path is changed by the call: the extension is appended to it, so the caller learns the
    // name the file really got.
    std::wstring path = folder.WideFile("share");
    registry.SavePlaylistAsXspf(&empty, path, PlaylistHeader{L"", L"Mine", L"", L""});
    EXPECT_EQ(path, folder.WideFile("share.xspf"));
    // rfind with position 0 looks only at the start of the text, so this checks that the file
    // begins with the playlist element.
    EXPECT_EQ(PlaybackTest::ReadFile(folder.File("share.xspf")).rfind("<playlist version=\"1\"", 0), 0u);

    // An extension already there is not recognised, so the name becomes "share.xspf.xspf" and the
    // first file is not overwritten.
    std::wstring again = folder.WideFile("share.xspf");
    registry.SavePlaylistAsXspf(&empty, again, PlaylistHeader{L"", L"Again", L"", L""});
    EXPECT_EQ(again, folder.WideFile("share.xspf.xspf"));
    // Only the two finished files: no temporary file is left beside them.
    EXPECT_EQ(FilesInFolder(), (std::vector<std::string>{"share.xspf", "share.xspf.xspf"}));

    // Missing folders are not made. The save fails with a logged error that names the full path
    // with its extension, and leaves the earlier files as they were.
    std::wstring nowhere = folder.WideFile("no/such/folder/share");
    registry.SavePlaylistAsXspf(&empty, nowhere, PlaylistHeader{});
    EXPECT_EQ(FilesInFolder().size(), 2u);
    // Stops the test when nothing was logged, because back() on an empty list is undefined.
    ASSERT_FALSE(PlaybackTest::LoggedErrors::Lines().empty());
    EXPECT_NE(PlaybackTest::LoggedErrors::Lines().back().find(L"no/such/folder/share.xspf"), std::wstring::npos);
}

TEST_F(PlaylistSerializerRegistryTest, APlaylistFilePlaysItsFirstEntryThatCanBePlayed)
{
    // No check for playable files is passed in this test, so a file only has to exist and its
    // content does not matter.
    PlaybackTest::WriteFile(folder.File("first.wav"), "x");
    mkdir(folder.File("sub").c_str(), 0755);
    PlaybackTest::WriteFile(folder.File("sub/second.wav"), "x");
    // "missing.wav" is never written, so the first entry is passed over and "first.wav" is the one
    // to play.
    Put("list.m3u", "missing.wav\nfirst.wav\nsub/second.wav\n");
    // "../first.wav" is taken from the list's own folder "sub", so it leads to the file one level
    // up.
    Put("sub/up.M3U", "#EXTM3U\n#EXTVLCOPT:x\n../first.wav\n");
    // "%2E" is an encoded dot: the location must be decoded to "sub/second.wav" before the file is
    // looked for.
    Put("uri.xspf", "<playlist><trackList><track><location>sub/second%2Ewav</location></track></trackList></playlist>");
    Put("empty.m3u", "\n\n");
    Put("gone.m3u", "/music/gone.wav\n");
    // There is no File1, so numbering with a gap at its start must still lead to File2.
    Put("gap.pls", "File2=http://radio/2\n");
    Put("fetched.pls", "File1=http://radio/fetched\n");
    PlaybackTest::WriteFile(folder.File("Caf\xC3\xA9.wav"), "x");
    // The list writes the é as the single byte E9, while the file on disk has it in UTF-8 as C3
    // A9. Only a reader that converts the name finds the file.
    Put("windows.pls", "[playlist]\r\nFile1 = Caf\xE9.wav\r\nTitle1 = Caf\xE9\r\n");
    // Names an existing local file twice, as a plain path and as a file address, ahead of a web
    // address. Both would play from a local list, so only the rule for remote lists can pass over
    // them.
    Put("fetched-mixed.m3u",
        folder.File("first.wav") + "\nfile://" + folder.File("first.wav") + "\nhttp://radio/web\n");
    // When the location is no playlist or no entry can be played, it is expected back unchanged;
    // only FirstEntry replaces it.
    const struct {
        const char* what;
        std::wstring location;
        PlayableLocation expected;
        std::wstring played;
    } cases[] = {
        {"a song", L"/music/song.wav", PlayableLocation::NotPlaylist, L"/music/song.wav"},
        {"a relative entry from the list's folder; a missing file is passed over", folder.WideFile("list.m3u"),
         PlayableLocation::FirstEntry, folder.WideFile("first.wav")},
        {"an extension in capitals; directives are no entries", folder.WideFile("sub/up.M3U"),
         PlayableLocation::FirstEntry, folder.WideFile("first.wav")},
        {"an XSPF location is decoded", folder.WideFile("uri.xspf"), PlayableLocation::FirstEntry,
         folder.WideFile("sub/second.wav")},
        {"a playlist without entries", folder.WideFile("empty.m3u"), PlayableLocation::NoValidEntry,
         folder.WideFile("empty.m3u")},
        {"a playlist whose files are gone", folder.WideFile("gone.m3u"), PlayableLocation::NoValidEntry,
         folder.WideFile("gone.m3u")},
        {"a missing playlist", folder.WideFile("missing.xspf"), PlayableLocation::NoValidEntry,
         folder.WideFile("missing.xspf")},
        {"a PLS another player wrote: spaces around '=', a name in its 8-bit code page",
         folder.WideFile("windows.pls"), PlayableLocation::FirstEntry, folder.WideFile("Caf\xC3\xA9.wav")},
        {"an empty numbered gap is passed over", folder.WideFile("gap.pls"), PlayableLocation::FirstEntry,
         L"http://radio/2"},
        {"a remote playlist is read from its local copy", L"http://127.0.0.1:1/list.pls", PlayableLocation::FirstEntry,
         L"http://radio/fetched"},
        {"a remote playlist plays no file of this machine", L"http://127.0.0.1:1/mixed.m3u",
         PlayableLocation::FirstEntry, L"http://radio/web"},
    };
    std::vector<std::wstring> fetched;
    // Stands in for the download: it notes the address and returns a file already written in the
    // folder, so no connection is made.
    const auto fetch = [&](const std::wstring& location) {
        fetched.push_back(location);
        return folder.WideFile(location.find(L"mixed") != std::wstring::npos ? "fetched-mixed.m3u" : "fetched.pls");
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The call replaces the location with the entry to play, so a copy is passed and the table
        // keeps its own.
        std::wstring location = c.location;
        EXPECT_EQ(registry.TakeFirstPlaylistEntry(location, fetch), c.expected);
        EXPECT_EQ(location, c.played);
    }
    // Exactly the two web addresses, once each and in order: the local lists were read without
    // asking for a copy.
    EXPECT_EQ(fetched, (std::vector<std::wstring>{L"http://127.0.0.1:1/list.pls", L"http://127.0.0.1:1/mixed.m3u"}));
    EXPECT_STREQ(PlaylistSerializerRegistry::NoValidEntryMessage, L"Could not find a valid entry in the playlist.");
    // The entries passed over are told.
    const std::vector<std::wstring>& lines = PlaybackTest::LoggedErrors::Warnings();
    // The warnings of several cases may stand in the list, so one matching line anywhere is
    // enough.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::wstring& line) {
        return line.find(folder.WideFile("missing.wav") + L"\" does not exist") != std::wstring::npos;
    }));
}

TEST_F(PlaylistSerializerRegistryTest, APlaylistPlayedDirectlyStartsAtItsFirstEntryThatPlays)
{
    PlaybackTest::WriteFile(folder.File("text.wav"), "x");
    PlaybackTest::WriteFile(folder.File("song.wav"), "x");
    mkdir(folder.File("folder").c_str(), 0755);
    // The list also names itself. That must not start another reading of the same list; it is
    // passed over like a file that does not play.
    Put("list.m3u", "text.wav\nfolder\nlist.m3u\nsong.wav\n");
    // One track with two locations: when the first does not play, the second is tried before the
    // track is given up.
    Put("mirrors.xspf", "<playlist><trackList><track><location>text.wav</location><location>song.wav</location>"
                        "</track></trackList></playlist>");
    Put("none.pls", "File1=text.wav\nFile2=folder\n");
    // The engine stands in: it plays song.wav only.
    const auto playable = [&](const std::wstring& path, MetaMap&) { return path == folder.WideFile("song.wav"); };
    // The expected warning is one line for the whole list: the number passed over, then each path
    // with its reason in the list's order, parted by semicolons.
    const struct {
        const char* what;
        std::string list;
        PlayableLocation expected;
        std::wstring played;
        // The one line that tells what was passed over; none when empty.
        std::wstring told;
    } cases[] = {
        {"text, a folder and the list itself are passed over", "list.m3u", PlayableLocation::FirstEntry,
         folder.WideFile("song.wav"),
         L"The playlist \"" + folder.WideFile("list.m3u") + L"\": 3 entries were passed over: \"" +
             folder.WideFile("text.wav") + L"\" is no audio file the player can open; \"" + folder.WideFile("folder") +
             L"\" is a folder; \"" + folder.WideFile("list.m3u") + L"\" is no audio file the player can open."},
        {"an XSPF track's other location", "mirrors.xspf", PlayableLocation::FirstEntry, folder.WideFile("song.wav"),
         L""},
        {"nothing that plays", "none.pls", PlayableLocation::NoValidEntry, folder.WideFile("none.pls"),
         L"The playlist \"" + folder.WideFile("none.pls") + L"\": 2 entries were passed over: \"" +
             folder.WideFile("text.wav") + L"\" is no audio file the player can open; \"" + folder.WideFile("folder") +
             L"\" is a folder."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new log for each case hides the fixture's own, so the warnings compared below are
        // those of this case only.
        PlaybackTest::LoggedErrors logged;
        std::wstring location = folder.WideFile(c.list);
        // No fetch function is given, as the lists here are all local files.
        EXPECT_EQ(registry.TakeFirstPlaylistEntry(location, nullptr, playable), c.expected);
        EXPECT_EQ(location, c.played);
        // Entries passed over are warnings, not errors, even when nothing in the list plays.
        EXPECT_TRUE(PlaybackTest::LoggedErrors::Lines().empty());
        EXPECT_EQ(PlaybackTest::LoggedErrors::Warnings(),
                  c.told.empty() ? std::vector<std::wstring>() : std::vector<std::wstring>{c.told});
    }
}

TEST_F(PlaylistSerializerRegistryTest, OtherLocationsStandBesideTheEntriesTheyBelongTo)
{
    // Two tracks, of which only the first has a second location, so "b" must land beside "a" and
    // not beside "c".
    const std::wstring xspf = Put("a.xspf", "<playlist><trackList><track><location>a</location><location>b</location>"
                                            "</track><track><location>c</location></track></trackList></playlist>");
    const std::wstring m3u = Put("a.m3u", "d\ne\n");
    std::vector<MetaMap> entries;
    std::vector<std::vector<std::wstring>> others;
    PlaylistHeader header;
    // The same two lists are passed to all three reads. Each read has to add one item to `others`
    // for every entry it adds, even an empty one, or later items would stand beside the wrong
    // entries.
    registry.ReadPlaylistFile(m3u, entries, header, nullptr, &others);
    registry.ReadPlaylistFile(xspf, entries, header, nullptr, &others);
    // A file that cannot be read adds to neither list, so the two stay equally long.
    registry.ReadPlaylistFile(folder.WideFile("missing.xspf"), entries, header, nullptr, &others);
    ASSERT_EQ(entries.size(), 4u);
    // The entries are d, e, a and c, so the other location "b" has index 2, the place of "a".
    EXPECT_EQ(others, (std::vector<std::vector<std::wstring>>{{}, {}, {L"b"}, {}}));
}
