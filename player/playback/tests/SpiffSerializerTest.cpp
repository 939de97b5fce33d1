/*
 * Tests XSPF playlists in both directions. The reader tests pass bytes through one serializer per
 * test and inspect entries, header, spare locations and the reason given for a refusal. The writer
 * tests store songs in a library, build a playlist from its rows, write it with a header and a
 * fixed home address, and in part read the result back to see what survives. A final test leaves
 * the services out, so that the home address has to come from the core's settings.
 */
#include "FileSystemPath.h"
#include "formats/SpiffSerializer.h"

#include "CoreTestSupport.h"
#include "PlaybackTestSupport.h"
#include "core/CoreImp.h"
#include "model/Playlist.h"

#include <filesystem>
#include <sstream>

using namespace Sonvia::API;
using Sonvia::Services::PlaylistHeader;
using Sonvia::Services::SpiffSerializer;
using PlaybackTest::ValueOf;

namespace {

// Holds one serializer for the whole test, so repeated reads within a test show whether anything
// from an earlier document is left over.
class SpiffReaderTest : public ::testing::Test {
protected:
    // The test framework builds a new fixture for each test, so the tables are set up before every
    // test body runs.
    SpiffReaderTest() { MetaMap::InitTables(); }

    // Refreshes the header member along with the entries. The result refers to the serializer's
    // own list, so do not go on using it after another Read in the same test; take a copy if both
    // are needed.
    const std::vector<MetaMap>& Read(const std::string& bytes)
    {
        std::istringstream in(bytes);
        serializer.Deserialize(in);
        // Copies whatever header the serializer has now. After a refused document that is still
        // the one given to SetHeader, which the refusal test relies on.
        serializer.GetHeader(header);
        return serializer.GetEntries();
    }

    PlaybackTest::LoggedErrors logged;
    SpiffSerializer serializer;
    PlaylistHeader header;
};

// Has five tracks, of which one lacks a location and one has an empty one, leaving three that
// count. It also carries a repeated GENRE, a meta with an unknown rel, one with no rel, an entity
// and a CDATA section, each of which has a matching check.
const char* const kFull =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<playlist version=\"1\" xmlns=\"http://xspf.org/ns/0/\">\n"
    "  <title>Road &amp; Trip</title><annotation>Notes</annotation><creator>Ann</creator>\n"
    "  <meta rel=\"GENRE\">Rock</meta><meta rel=\"GENRE\">Jazz</meta>\n"
    "  <trackList>\n"
    "    <track><location>http://h/1.mp3</location><title>One</title><creator>Bob</creator>"
    "<album>LP</album><duration>215</duration><annotation>fine</annotation>"
    "<meta rel=\"SKIN_UUID\">u-1</meta><meta rel=\"REFERRER\">http://ref/</meta>"
    "<meta rel=\"nonsense\">x</meta><meta>y</meta></track>\n"
    "    <track><location>/local/two.ogg</location></track>\n"
    "    <track><title>no location</title></track>\n"
    "    <track><location></location></track>\n"
    "    <track><location><![CDATA[http://h/a&b.mp3]]></location><title>\xE2\x99\xAB</title></track>\n"
    "  </trackList>\n"
    "</playlist>\n";

// A well-formed playlist with elements nested `depth` deep inside it.
std::string Nested(int depth)
{
    std::string text = "<playlist>";
    for (int i = 0; i < depth; ++i)
        text += "<a>";
    for (int i = 0; i < depth; ++i)
        text += "</a>";
    return text + "</playlist>";
}

}  // namespace

// Some elements change name on the way in: creator becomes ARTIST, duration TIME and annotation
// COMMENT, while a meta element is filed under the key its rel names.
TEST_F(SpiffReaderTest, ReadsHeaderAndEveryTrackWithALocation)
{
    const std::vector<MetaMap>& entries = Read(kFull);
    EXPECT_EQ(header.title, L"Road & Trip");
    EXPECT_EQ(header.annotation, L"Notes");
    EXPECT_EQ(header.creator, L"Ann");
    EXPECT_EQ(header.genre, L"Jazz");  // the last GENRE wins

    ASSERT_EQ(entries.size(), 3u);
    const MetaMap& first = entries[0];
    EXPECT_EQ(ValueOf(first, LOCATION), L"http://h/1.mp3");
    EXPECT_EQ(ValueOf(first, NAME), L"One");
    EXPECT_EQ(ValueOf(first, ARTIST), L"Bob");
    EXPECT_EQ(ValueOf(first, ALBUM), L"LP");
    EXPECT_EQ(ValueOf(first, TIME), L"215");
    EXPECT_EQ(ValueOf(first, COMMENT), L"fine");
    EXPECT_EQ(ValueOf(first, SKIN_UUID), L"u-1");
    EXPECT_EQ(ValueOf(first, REFERRER), L"http://ref/");
    // The eight keys checked above and no more, which proves that the meta with the unknown rel
    // and the one with no rel were dropped.
    EXPECT_EQ(first.size(), 8u);

    // Without a title the location names the entry; absent elements set no key.
    EXPECT_EQ(ValueOf(entries[1], LOCATION), L"/local/two.ogg");
    EXPECT_EQ(ValueOf(entries[1], NAME), L"/local/two.ogg");
    // Just LOCATION and NAME, the latter filled from the location.
    EXPECT_EQ(entries[1].size(), 2u);

    // The & stood bare inside CDATA and has to arrive unchanged, without being taken for the start
    // of an entity.
    EXPECT_EQ(ValueOf(entries[2], LOCATION), L"http://h/a&b.mp3");
    EXPECT_EQ(ValueOf(entries[2], NAME), L"\u266B");
}

// The first location with any text becomes the entry's own, so the empty one in front is passed
// over and gone.mp3 is chosen. The others are kept aside in document order.
TEST_F(SpiffReaderTest, ATrackKeepsItsOtherLocationsInOrderBesideItsFirst)
{
    const std::vector<MetaMap>& entries = Read(
        "<playlist><trackList xml:base=\"http://h/l/\">"
        "<track><location></location><location>gone.mp3</location><title>T</title>"
        "<location>http://mirror/a.mp3</location><location>b.mp3</location></track>"
        "<track><location>one.mp3</location></track>"
        "</trackList></playlist>");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(ValueOf(entries[0], LOCATION), L"http://h/l/gone.mp3");
    EXPECT_EQ(ValueOf(entries[0], NAME), L"T");
    EXPECT_EQ(ValueOf(entries[1], NAME), L"http://h/l/one.mp3");
    // The outer list runs parallel to the entries, one inner list per track, so the second track
    // without alternatives still takes up a place. Spare locations are resolved against the base
    // too: b.mp3 gains the /l/ folder, while the full mirror address stays as it is.
    EXPECT_EQ(serializer.GetOtherLocations(),
              (std::vector<std::vector<std::wstring>>{{L"http://mirror/a.mp3", L"http://h/l/b.mp3"}, {}}));
    // The next read starts afresh.
    Read("<playlist><trackList><track><location>x</location></track></trackList></playlist>");
    // One track with no alternatives: an outer list holding a single empty list, not an empty
    // outer list.
    EXPECT_EQ(serializer.GetOtherLocations(), (std::vector<std::vector<std::wstring>>{{}}));
}

TEST_F(SpiffReaderTest, AHeaderWithoutCreatorOrTrackListStillReads)
{
    // The meta comes before the title and there is no track list. Neither matters: header fields
    // are found in any order, a missing one reads as empty, and the document counts as a valid
    // playlist with no entries.
    const std::vector<MetaMap>& entries =
        Read("<playlist><meta rel=\"GENRE\">Pop</meta><title>T</title></playlist>");
    EXPECT_TRUE(entries.empty());
    EXPECT_EQ(header.genre, L"Pop");
    EXPECT_EQ(header.title, L"T");
    EXPECT_EQ(header.creator, L"");
}

// Reading is all or nothing. The document cut short has already delivered a title and a track
// location before it ends, yet neither may show: the header keeps its old title, not "New", and no
// entry appears.
TEST_F(SpiffReaderTest, AnythingButAPlaylistDocumentReadsNothingAndKeepsTheHeader)
{
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"another first element", "<list><trackList><track><location>a</location></track></trackList></list>"},
        {"empty", ""},
        {"not XML", "#EXTM3U\na.mp3\n"},
        {"cut short", "<playlist><title>New</title><trackList><track><location>a</location>"},
        {"not UTF-8", "<playlist><title>\xFF</title></playlist>"},
        {"nested beyond any playlist", Nested(20000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        serializer.SetHeader(PlaylistHeader{L"creator", L"title", L"annotation", L"genre"});
        // Entries of an earlier read go too.
        Read(kFull);
        // Set a second time because the successful read just above replaced the header with its
        // own values; without this the checks below would compare against the wrong text.
        serializer.SetHeader(PlaylistHeader{L"creator", L"title", L"annotation", L"genre"});
        const std::vector<MetaMap>& entries = Read(c.second);
        EXPECT_TRUE(entries.empty());
        EXPECT_EQ(header.title, L"title");
        EXPECT_EQ(header.genre, L"genre");
        // An empty problem text means success, so each refusal has to leave some explanation here.
        EXPECT_FALSE(serializer.GetReadProblem().empty()) << "the reader tells why";
    }
    // A good read after the failures has to clear the problem text, or callers would take it for
    // another refusal.
    Read(kFull);
    EXPECT_TRUE(serializer.GetReadProblem().empty());
}

// Well-formed XML in any encoding it allows that the reader knows; another
// encoding is refused by its name, never as a document that is not well-formed.
TEST_F(SpiffReaderTest, ReadsTheEncodingsXmlAllows)
{
    // Kept as wide text and turned into bytes twice by the helper, whose flag selects the byte
    // order: false for little-endian, true for big-endian. One source for both makes sure that
    // only the order differs.
    const std::wstring utf16 = L"<?xml version=\"1.0\" encoding=\"UTF-16\"?><playlist><title>Caf\u00E9 \u266B</title>"
                               L"<trackList><track><location>/m/Caf\u00E9.mp3</location></track></trackList></playlist>";
    const struct {
        const char* what;
        std::string bytes;
        std::wstring title;
    } cases[] = {
        {"ISO-8859-1",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><playlist><title>Caf\xE9</title><trackList><track>"
         "<location>/m/Caf\xE9.mp3</location></track></trackList></playlist>",
         L"Caf\u00E9"},
        {"windows-1252",
         "<?xml version='1.0' encoding='windows-1252'?><playlist><title>Caf\xE9 \x96 Don\x92t</title><trackList>"
         "<track><location>/m/Caf\xE9.mp3</location></track></trackList></playlist>",
         L"Caf\u00E9 \u2013 Don\u2019t"},
        {"UTF-16, little-endian", PlaybackTest::Utf16(utf16, false), L"Caf\u00E9 \u266B"},
        {"UTF-16, big-endian", PlaybackTest::Utf16(utf16, true), L"Caf\u00E9 \u266B"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<MetaMap>& entries = Read(c.bytes);
        // Shown first, along with the reader's own reason, so a failing encoding explains itself
        // before the comparisons fail.
        EXPECT_TRUE(serializer.GetReadProblem().empty()) << Sonvia::Helpers::ToUtf8(serializer.GetReadProblem());
        EXPECT_EQ(header.title, c.title);
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(ValueOf(entries[0], LOCATION), L"/m/Caf\u00E9.mp3");
    }

    // The declaration itself is readable, so the refusal can quote the encoding's name.
    Read("<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><playlist><title>\x82\xA0</title></playlist>");
    EXPECT_EQ(serializer.GetReadProblem(), L"it is written in the encoding \"Shift_JIS\", which is not read");
    // With no declaration, XML takes the document as UTF-8, where a lone E9 byte is invalid. The
    // same byte was accepted above because ISO-8859-1 had been declared.
    Read("<playlist><title>Caf\xE9</title></playlist>");
    EXPECT_EQ(serializer.GetReadProblem(), L"it is no well-formed XSPF playlist (not UTF-8)");
}

// Bases add up from the outside in: /music/ and rock/ make /music/rock/, to which the file name is
// joined with its %20 left escaped. An absolute base on a track replaces the outer ones, and there
// ../d.mp3 climbs out of /x/ to /d.mp3. A location starting with a slash keeps only the scheme and
// host of its base, and a full address ignores the base altogether.
TEST_F(SpiffReaderTest, ALocationIsReadAgainstTheXmlBaseAroundIt)
{
    const std::vector<MetaMap>& entries =
        Read("<playlist xml:base=\"file:///music/\"><trackList xml:base=\"rock/\">"
             "<track><location>b%20c.flac</location></track>"
             "<track xml:base=\"http://h/x/\"><location>../d.mp3</location><title>D</title></track>"
             "<track><location>/abs.mp3</location></track>"
             "<track><location>http://other/e.mp3</location></track>"
             "</trackList></playlist>");
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(ValueOf(entries[0], LOCATION), L"file:///music/rock/b%20c.flac");
    // With no title given, the name is the resolved location, not the short text written in the
    // document.
    EXPECT_EQ(ValueOf(entries[0], NAME), L"file:///music/rock/b%20c.flac");
    EXPECT_EQ(ValueOf(entries[1], LOCATION), L"http://h/d.mp3");
    EXPECT_EQ(ValueOf(entries[2], LOCATION), L"file:///abs.mp3");
    EXPECT_EQ(ValueOf(entries[3], LOCATION), L"http://other/e.mp3");
}

// Line breaks, tabs and spaces are stripped from both ends only: the title between a tab and a
// space comes out as "A B" with its inner space intact. The duration is trimmed likewise, so it
// can be used as a number.
TEST_F(SpiffReaderTest, TextsOtherPlayersIndentComeWithoutTheSpacesAroundThem)
{
    const std::vector<MetaMap>& entries = Read("<playlist>\n  <title>\n    Mix\n  </title>\n  <trackList>\n"
                                               "    <track>\n      <location>\n        http://h/a%20b.mp3\n"
                                               "      </location>\n      <title>\t A B </title>\n"
                                               "      <duration> 215 </duration>\n    </track>\n"
                                               "  </trackList>\n</playlist>\n");
    EXPECT_EQ(header.title, L"Mix");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(ValueOf(entries[0], LOCATION), L"http://h/a%20b.mp3");
    EXPECT_EQ(ValueOf(entries[0], NAME), L"A B");
    EXPECT_EQ(ValueOf(entries[0], TIME), L"215");
}

namespace {

// Songs, Echoverses and a playlist in a real library, written as XSPF.
class SpiffWriterTest : public PlaybackTest::LibraryFixture {
protected:
    // Builds the playlist straight from the library's rows with no owner behind it, then writes it
    // using the given header. The serializer is handed plain pointers to the playlist and the
    // library, so both have to live until Serialize returns.
    std::string Write(int playlistId, const PlaylistHeader& written)
    {
        Sonvia::Services::Playlist playlist(nullptr, playlistId);
        playlist.LoadRows(library->GetPlaylistEntryTable(playlistId));
        Sonvia::Services::PlaylistFileServices services;
        // A fixed address makes the written text predictable, and allows whole documents to be
        // compared.
        services.homeUrl = [] { return std::wstring(L"http://127.0.0.1/sonvia/home"); };
        services.library = library.get();
        SpiffSerializer serializer(services);
        serializer.SetHeader(written);
        serializer.SetPlaylist(&playlist);
        std::ostringstream out;
        serializer.Serialize(out);
        return out.str();
    }

    // Reads with a new serializer that has no services and no playlist, so what it finds can only
    // stem from the bytes.
    std::vector<MetaMap> ReadBack(const std::string& bytes)
    {
        SpiffSerializer serializer;
        std::istringstream in(bytes);
        serializer.Deserialize(in);
        return serializer.GetEntries();
    }
};

}  // namespace

// Titles come from the header passed in, not from the library, whose name "Shared" appears
// nowhere. Elements are written in a fixed order that differs from the header's own fields, the
// home address appears in both info and location, and an empty annotation is still written.
TEST_F(SpiffWriterTest, WritesTheHeaderCompactlyInItsOrder)
{
    const int id = library->CreatePlaylist(L"Shared");
    const std::string text = Write(id, PlaylistHeader{L"Ann", L"Road <Trip>", L"", L"Rock"});
    // Compares every character, so a changed order, an added line break or another way of writing
    // empty elements fails here.
    EXPECT_EQ(text,
              "<playlist version=\"1\" xmlns=\"http://xspf.org/ns/0/\"><title>Road &lt;Trip&gt;</title>"
              "<annotation></annotation><creator>Ann</creator><info>http://127.0.0.1/sonvia/home</info>"
              "<location>http://127.0.0.1/sonvia/home</location><meta rel=\"GENRE\">Rock</meta><trackList />"
              "</playlist>");
}

// Four entries go in and two come out: the local file and the protected stream are left out. The
// remaining two keep their order, and a scheme in capitals still counts as remote.
TEST_F(SpiffWriterTest, SharesOnlyRemoteUnprotectedEntriesAndReadsThemBack)
{
    const int skin = AddSkin(L"/skins/Club.sns", L"Club", L"uuid-club", L"Dee");
    // The length of -1 is expected to be written as 0, whereas the "oops" of the next song is not
    // a number and passes through untouched.
    const int stream = AddSong(L"http://radio:8000/live",
                               {{NAME, L"Live"}, {ALBUM, L"On Air"}, {TIME, L"-1"}, {REFERRER, L"http://page/"}});
    const int ftp = AddSong(L"FTP://files/b.mp3", {{NAME, L"B"}, {TIME, L"oops"}});
    const int local = AddSong(L"/music/local.mp3", {{NAME, L"Local"}});
    const int locked = AddSong(L"http://paid/stream", {{NAME, L"Paid"}});
    // Changing the protected mark is done within a library session, closed again before the
    // entries are added.
    library->BeginSession();
    library->SetSongProtected(locked, 1);
    library->EndSession();
    const int id = library->CreatePlaylist(L"Mix");
    AppendEntry(id, local, skin);
    AppendEntry(id, stream, skin);
    AppendEntry(id, locked);
    AppendEntry(id, ftp);

    const std::string text = Write(id, PlaylistHeader{});
    // Checks one complete track element and searches for it as a single piece, so the order of its
    // children and the absence of anything between them are tested as well.
    EXPECT_NE(text.find("<track><location>http://radio:8000/live</location><title>Live</title><album>On Air</album>"
                        "<duration>0</duration><meta rel=\"SKIN_AUTHOR\">Dee</meta>"
                        "<meta rel=\"SKIN_UUID\">uuid-club</meta><meta rel=\"SKIN_NAME\">Club</meta>"
                        "<meta rel=\"REFERRER\">http://page/</meta></track>"),
              std::string::npos)
        << text;

    const std::vector<MetaMap> entries = ReadBack(text);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(ValueOf(entries[0], LOCATION), L"http://radio:8000/live");
    EXPECT_EQ(ValueOf(entries[0], NAME), L"Live");
    EXPECT_EQ(ValueOf(entries[0], ALBUM), L"On Air");
    EXPECT_EQ(ValueOf(entries[0], TIME), L"0");
    EXPECT_EQ(ValueOf(entries[0], SKIN_AUTHOR), L"Dee");
    EXPECT_EQ(ValueOf(entries[0], SKIN_UUID), L"uuid-club");
    EXPECT_EQ(ValueOf(entries[0], SKIN_NAME), L"Club");
    EXPECT_EQ(ValueOf(entries[0], REFERRER), L"http://page/");
    // A duration that is no number is written as it stands; no Echoverse, no Echoverse keys.
    EXPECT_EQ(ValueOf(entries[1], LOCATION), L"FTP://files/b.mp3");
    EXPECT_EQ(ValueOf(entries[1], TIME), L"oops");
    EXPECT_EQ(ValueOf(entries[1], SKIN_UUID), L"(absent)");
}

// Absolute and relative paths are both treated as local. A playlist with nothing to share still
// gives a complete document, with a self-closing track list that reads back as no entries.
TEST_F(SpiffWriterTest, APlaylistOfLocalFilesGivesAnEmptyTrackList)
{
    const int id = library->CreatePlaylist(L"Local");
    AppendEntry(id, AddSong(L"/music/a.mp3"));
    AppendEntry(id, AddSong(L"relative/b.mp3"));
    const std::string text = Write(id, PlaylistHeader{});
    EXPECT_NE(text.find("<trackList />"), std::string::npos) << text;
    EXPECT_TRUE(ReadBack(text).empty());
}

TEST(SpiffCoreTest, WithoutServicesTheCoresHomeAddressIsWritten)
{
    Sonvia::Testing::TemporaryHome home;
    // The settings file has to be in place before Initialize is called, so that the core can find
    // the HomeUrl in it.
    std::filesystem::create_directories(home.Settings());
    Sonvia::Testing::WriteWholeFile(home.Settings() / "Sonvia.exe.config",
                                    "<configuration><appSettings><add key=\"HomeUrl\" value=\"http://127.0.0.1:1/home\"/>"
                                    "</appSettings></configuration>");
    Sonvia::CoreImp::Get().Initialize(sonvia::FromPath(home.AppData()), false, false);
    // Gets neither services nor a playlist; writing must work all the same and fall back on the
    // core for the address.
    SpiffSerializer serializer;
    std::ostringstream out;
    serializer.Serialize(out);
    // Closed only after writing, because Serialize depends on the core for the address, and before
    // the check, which needs nothing but the finished text.
    Sonvia::CoreImp::Get().CloseServices();
    EXPECT_NE(out.str().find("<info>http://127.0.0.1:1/home</info><location>http://127.0.0.1:1/home</location>"),
              std::string::npos)
        << out.str();
}
