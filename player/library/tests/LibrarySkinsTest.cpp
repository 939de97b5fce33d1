/*
 * Checks how a Library records skin packages, finds them again and pairs them with playlist
 * entries. The fixture supplies packages from a map in memory and counts reads in packageReads, so
 * a test can compare the count before and after a call to show that no package was opened. Tests
 * call the library and then read the tables with their own SQL through Text, Int and Raw, so a
 * wrong write cannot hide behind a matching wrong getter. A session must be open for the lookups
 * to work; SetUp opens one, and the last test closes it on purpose.
 */
#include "LibraryFixture.h"

namespace
{

using namespace Sonvia::Services;
using namespace Sonvia::API;

class LibrarySkinsTest : public LibraryFixture
{
protected:
    // Room has every optional value and no stream, Live has a stream but no author, original UUID
    // or thumbnail, and NoManifest is left as constructed, so it stands for a package that must be
    // refused.
    void SetUp() override
    {
        SkinPackageInfo room;
        room.hasManifest = true;
        room.properties = {{"name", L"Room"}, {"uuid", L"u-room"}, {"author", L"ann"}, {"originalUuid", L"u-orig"}};
        // The zero byte in the middle matters: code that took the thumbnail for a C string would
        // stop after two bytes instead of five.
        room.thumbnail = {0xff, 0xd8, 0x00, 0xff, 0xd9};
        packages[L"/skins/Room.sns"] = room;

        SkinPackageInfo live;
        live.hasManifest = true;
        live.properties = {{"name", L"Live"}, {"uuid", L"u-live"}, {"description", L"On air"}};
        // The stream location is what makes the LIVE column 1 for this package; Room has none and
        // gets 0.
        live.streamLocation = L"http://127.0.0.1/stream";
        packages[L"/skins/Live.sns"] = live;

        packages[L"/skins/NoManifest.sns"] = SkinPackageInfo();

        library = Open();
        session = std::make_unique<LibrarySession>(*library);
    }

    // In SQLite, joining text with NULL gives NULL for the whole expression, so the columns that
    // may be NULL go through IFNULL. This also lets a test tell NULL, shown as (null), from empty
    // text, shown as nothing between two bars.
    std::string Row(int id)
    {
        return Text("SELECT NAME || '|' || LOCATION || '|' || UUID || '|' || SHARED || '|' || LIVE || '|' || "
                    "DESCRIPTION || '|' || IFNULL(AUTHOR, '(null)') || '|' || IFNULL(ORIGINALUUID, '(null)') || '|' "
                    "|| IFNULL(REFERRER_ID, '(null)') FROM SKIN WHERE ID = " +
                    std::to_string(id));
    }

    std::unique_ptr<Library> library;
    // Declared after library so that it is destroyed first: the session refers to the library and
    // ends on it in its destructor.
    std::unique_ptr<LibrarySession> session;
};

TEST_F(LibrarySkinsTest, APackageIsRecordedFromItsManifest)
{
    const int room = library->AddSkin(L"/skins/Room.sns", L"");
    ASSERT_GT(room, 0);
    // Read by column: not shared, not live, an empty description, then author and original UUID.
    // An empty referrer argument leaves REFERRER_ID NULL and adds no page.
    EXPECT_EQ("Room|/skins/Room.sns|u-room|0|0||ann|u-orig|(null)", Row(room));
    {
        CppSQLite3Query query = Raw().execQuery("SELECT THUMBNAIL FROM SKIN");
        int length = 0;
        query.getBlobField(0, length);
        EXPECT_EQ(5, length);
    }

    const int live = library->AddSkin(L"/skins/Live.sns", L"http://127.0.0.1/page");
    // Live's manifest names no author and no original UUID, and both columns come out as empty
    // text, not as (null). The final 1 is the id of the referrer row made for the page address.
    EXPECT_EQ("Live|/skins/Live.sns|u-live|0|1|On air|||1", Row(live));
    EXPECT_EQ(std::wstring(L"http://127.0.0.1/page"), library->GetSkinReferrer(L"/skins/Live.sns"));
    EXPECT_EQ(std::wstring(L""), library->GetSkinReferrer(L"/skins/Room.sns"));

    // Adding a known location must return the id from the table without opening the package, so
    // the count taken here may not move.
    const int reads = packageReads;
    EXPECT_EQ(room, library->AddSkin(L"/skins/Room.sns", L""));
    EXPECT_EQ(reads, packageReads);
}

TEST_F(LibrarySkinsTest, APackageThatCannotBeReadIsNotRecorded)
{
    // Two different failures give the same -1: a path that the package map does not hold, and a
    // package that is found but has no manifest. Neither may leave a half-filled row behind.
    EXPECT_EQ(-1, library->AddSkin(L"/skins/Missing.sns", L""));
    EXPECT_EQ(-1, library->AddSkin(L"/skins/NoManifest.sns", L""));
    EXPECT_EQ(0, Int("SELECT COUNT(*) FROM SKIN"));

    // Built from the path alone, this library has no services and so nothing to read a package
    // with. Room is a good package and is not recorded in this test, so the -1 comes from the
    // absent reader. It needs its own session, as sessions belong to one Library object.
    Library withoutReader(Sonvia::Services::LibraryText::FromUtf8(databasePath));
    withoutReader.Initialize();
    LibrarySession other(withoutReader);
    EXPECT_EQ(-1, withoutReader.AddSkin(L"/skins/Room.sns", L""));
}

TEST_F(LibrarySkinsTest, ARecordFindsOrAddsItsEchoverse)
{
    // With a UUID and an author but no location, the web address is built as author, slash, UUID
    // and the .sns ending: bob and u1 give /skins/bob/u1.sns. The call writes that address back
    // into the caller's record.
    MetaMap byUuid;
    byUuid[SKIN_UUID] = L"u1";
    byUuid[SKIN_AUTHOR] = L"bob";
    const int id = library->GetOrAddSkinId(byUuid);
    ASSERT_GT(id, 0);
    EXPECT_EQ(std::wstring(L"http://127.0.0.1/skins/bob/u1.sns"), byUuid[SKIN_LOCATION]);
    EXPECT_EQ("http://127.0.0.1/skins/bob/u1.sns|u1|bob|",
              Text("SELECT LOCATION || '|' || UUID || '|' || AUTHOR || '|' || NAME FROM SKIN"));

    // The UUID decides the match. The other author neither makes a second row nor changes the
    // address, which comes from the stored row and still says bob.
    MetaMap again;
    again[SKIN_UUID] = L"u1";
    again[SKIN_AUTHOR] = L"someone else";
    EXPECT_EQ(id, library->GetOrAddSkinId(again));
    EXPECT_EQ(std::wstring(L"http://127.0.0.1/skins/bob/u1.sns"), again[SKIN_LOCATION]);
    EXPECT_EQ(1, Int("SELECT COUNT(*) FROM SKIN"));

    // A name identifies nothing, so without UUID or location the call adds no row.
    MetaMap nothing;
    nothing[SKIN_NAME] = L"a name alone";
    EXPECT_EQ(-1, library->GetOrAddSkinId(nothing));
    EXPECT_EQ(1, Int("SELECT COUNT(*) FROM SKIN"));

    // A local path takes the package route: the manifest is read and the row is the one a plain
    // lookup by path finds.
    MetaMap byLocation;
    byLocation[SKIN_LOCATION] = L"/skins/Room.sns";
    const int room = library->GetOrAddSkinId(byLocation);
    EXPECT_EQ(room, library->FindSkinId(L"/skins/Room.sns"));
    // The record never had a REFERRER, so the call itself puts the key there; callers must expect
    // their map to grow.
    EXPECT_TRUE(byLocation.find(REFERRER) != byLocation.end());
}

// A web address is no package of this machine, whatever a relative path of
// that spelling would find: only the row known by that address pairs.
TEST_F(LibrarySkinsTest, AWebLocationIsNeverReadAsAPackage)
{
    // Both web spellings are put in the package map so that a read would succeed if it were tried.
    // Only then does the -1 below prove that the address was turned away before the reader. The
    // first has a single slash after the scheme, which could also pass for a relative path.
    packages[L"http:/skins/Room.sns"] = packages[L"/skins/Room.sns"];
    packages[L"HTTPS://127.0.0.1/skins/Room.sns"] = packages[L"/skins/Room.sns"];
    MetaMap byUuid;
    byUuid[SKIN_UUID] = L"u-web";
    byUuid[SKIN_AUTHOR] = L"ann";
    const int web = library->GetOrAddSkinId(byUuid);
    ASSERT_GT(web, 0);

    const int reads = packageReads;
    const std::pair<std::wstring, int> cases[] = {
        {L"http:/skins/Room.sns", -1},
        {L"HTTPS://127.0.0.1/skins/Room.sns", -1},
        {L"ftp://127.0.0.1/skins/other.sns", -1},
        {L"http://127.0.0.1/skins/ann/u-web.sns", web},
        {L"HTTP://127.0.0.1/skins/ann/u-web.sns", web},
        {L"http://127.0.0.1/SKINS/ANN/U-WEB.SNS", -1},
    };
    for (const auto& [location, id] : cases) {
        EXPECT_EQ(id, library->AddSkin(location, L"")) << Sonvia::Services::LibraryText::ToUtf8(location);
        // Both ways of adding must agree, and each turn needs a fresh record because
        // GetOrAddSkinId writes into the one it is given.
        MetaMap record;
        record[SKIN_LOCATION] = location;
        EXPECT_EQ(id, library->GetOrAddSkinId(record));
    }
    EXPECT_EQ(reads, packageReads);
    EXPECT_EQ(1, Int("SELECT COUNT(*) FROM SKIN"));
}

TEST_F(LibrarySkinsTest, DeletingAndReplacingRePairEntries)
{
    const int room = library->AddSkin(L"/skins/Room.sns", L"");
    const int live = library->AddSkin(L"/skins/Live.sns", L"");
    MetaMap record;
    record[NAME] = L"s";
    const int song = library->AddSong(L"/m/s.mp3", record, false);
    const int playlist = library->CreatePlaylist(L"p");
    // Three entries share Room and one uses Live, so the counts below show both that every
    // matching entry changes and that the others are left alone.
    for (int count = 0; count < 3; ++count)
        library->AppendPlaylistEntry(playlist, song, room);
    library->AppendPlaylistEntry(playlist, song, live);

    std::vector<int> withRoom;
    library->GetPlaylistsWithSkin(room, withRoom);
    // The playlist is listed once, although three of its entries use the Echoverse.
    ASSERT_EQ(1u, withRoom.size());
    EXPECT_EQ(playlist, withRoom[0]);

    // No Echoverse is added under 9: the replacement works on the numbers in the entries alone.
    library->ReplacePlaylistSkin(room, 9);
    EXPECT_EQ(3, Int("SELECT COUNT(*) FROM PLAYLIST_ENTRY WHERE SKIN_ID = 9"));
    EXPECT_EQ(1, Int("SELECT COUNT(*) FROM PLAYLIST_ENTRY WHERE SKIN_ID = " + std::to_string(live)));
    // Put back so that deleting Room has its three entries to work on.
    library->ReplacePlaylistSkin(9, room);

    library->DeleteSkin(room);
    // Deleting an Echoverse keeps the entries and sets their SKIN_ID to 0, so no playlist loses a
    // song.
    EXPECT_EQ(3, Int("SELECT COUNT(*) FROM PLAYLIST_ENTRY WHERE SKIN_ID = 0"));
    EXPECT_EQ(1, Int("SELECT COUNT(*) FROM SKIN"));
    EXPECT_EQ(std::wstring(L""), library->GetSkinLocation(room));
    EXPECT_EQ(std::wstring(L"/skins/Live.sns"), library->GetSkinLocation(live));
}

// Two packages whose names differ only in letter case are two files and two
// Echoverses; an Echoverse known by its web address is found by it with the
// scheme and host in any letter case, never by a path in other letters.
TEST_F(LibrarySkinsTest, AnEchoverseIsFoundByItsLocationAsWritten)
{
    SkinPackageInfo other = packages[L"/skins/Room.sns"];
    other.properties = {{"name", L"Other room"}, {"uuid", L"u-other"}, {"author", L"cy"}};
    other.thumbnail = {1, 2};
    packages[L"/skins/room.sns"] = other;
    const int upper = library->AddSkin(L"/skins/Room.sns", L"http://Host.Example/Upper");
    const int lower = library->AddSkin(L"/skins/room.sns", L"http://host.example/upper");
    ASSERT_GT(upper, 0);
    ASSERT_GT(lower, 0);
    EXPECT_NE(upper, lower);
    library->SetSkinShared(lower, 1);
    // Inserted by hand to get a web row with capitals in its host and without a referrer or
    // thumbnail.
    Raw().execDML("INSERT INTO SKIN (LOCATION, NAME, UUID, AUTHOR) VALUES ('http://Host.Example/s/Live.sns', 'Web', "
                  "'u-web', 'dee');");
    const int web = library->FindSkinId(L"http://Host.Example/s/Live.sns");
    ASSERT_GT(web, 0);

    // Rows with id -1 expect empty texts and false, which is what each getter gives for a location
    // it does not find.
    const struct
    {
        const wchar_t* location;
        int id;
        const wchar_t* name;
        const wchar_t* author;
        bool shared;
        const wchar_t* referrer;
    } cases[] = {
        {L"/skins/Room.sns", upper, L"Room", L"ann", false, L"http://Host.Example/Upper"},
        {L"/skins/room.sns", lower, L"Other room", L"cy", true, L"http://host.example/upper"},
        {L"/skins/ROOM.sns", -1, L"", L"", false, L""},
        {L"HTTP://host.example/s/Live.sns", web, L"Web", L"dee", false, L""},
        {L"http://host.example/s/live.sns", -1, L"", L"", false, L""},
    };
    const int reads = packageReads;
    for (const auto& c : cases)
    {
        const std::string shown = LibraryText::ToUtf8(c.location);
        EXPECT_EQ(c.id, library->FindSkinId(c.location)) << shown;
        EXPECT_EQ(std::wstring(c.name), library->GetSkinName(c.location)) << shown;
        EXPECT_EQ(std::wstring(c.author), library->GetSkinAuthor(c.location)) << shown;
        EXPECT_EQ(c.shared, library->IsSkinShared(c.location)) << shown;
        EXPECT_EQ(std::wstring(c.referrer), library->GetSkinReferrer(c.location)) << shown;
        // Fresh variables for each turn, because GetSkinSummary leaves them alone when it finds
        // nothing; a name kept from the turn before would fail the check for an empty one.
        std::wstring name;
        std::wstring author;
        std::vector<unsigned char> thumbnail;
        EXPECT_EQ(c.id != -1, library->GetSkinSummary(c.location, name, author, thumbnail)) << shown;
        EXPECT_EQ(std::wstring(c.name), name) << shown;
        // Unknown locations are left out: a local one would go on to the package reader, and the
        // count below is about known ones.
        if (c.id != -1)
        {
            EXPECT_EQ(c.id, library->AddSkin(c.location, L"")) << shown;
        }
    }
    EXPECT_EQ(reads, packageReads) << "a known Echoverse is not read again";
    EXPECT_EQ(2, Int("SELECT COUNT(*) FROM REFERRER")) << "two pages whose paths differ in letter case";
    EXPECT_EQ(3, Int("SELECT COUNT(*) FROM SKIN"));
}

TEST_F(LibrarySkinsTest, TheSkinGetters)
{
    const int room = library->AddSkin(L"/skins/Room.sns", L"");
    EXPECT_FALSE(library->IsSkinShared(L"/skins/Room.sns"));
    library->SetSkinShared(room, 1);
    EXPECT_TRUE(library->IsSkinShared(L"/skins/Room.sns"));
    EXPECT_FALSE(library->IsSkinShared(L"/skins/none.sns"));
    EXPECT_EQ(std::wstring(L"Room"), library->GetSkinName(L"/skins/Room.sns"));
    EXPECT_EQ(std::wstring(L"ann"), library->GetSkinAuthor(L"/skins/Room.sns"));
    // The quote would end a string literal if the text were pasted into SQL; it has to reach the
    // column as plain text.
    library->SetSkinAuthor(room, L"bea'; --");
    EXPECT_EQ(std::wstring(L"bea'; --"), library->GetSkinAuthor(L"/skins/Room.sns"));
    EXPECT_EQ("Room|/skins/Room.sns|u-room|1|0||bea'; --|u-orig|(null)", Row(room)) << "only the author changed";
    EXPECT_EQ(std::wstring(L""), library->GetSkinName(L"/skins/none.sns"));
    EXPECT_EQ(-1, library->FindSkinId(L"/skins/none.sns"));

    // Values that no row holds show that a failed call leaves its output arguments untouched.
    std::wstring name = L"kept";
    std::wstring author = L"kept";
    std::vector<unsigned char> thumbnail{1};
    EXPECT_FALSE(library->GetSkinSummary(L"/skins/none.sns", name, author, thumbnail));
    EXPECT_EQ(std::wstring(L"kept"), name);
    EXPECT_EQ(1u, thumbnail.size());
    ASSERT_TRUE(library->GetSkinSummary(L"/skins/Room.sns", name, author, thumbnail));
    EXPECT_EQ(std::wstring(L"Room"), name);
    EXPECT_EQ(std::wstring(L"bea'; --"), author);
    EXPECT_EQ((std::vector<unsigned char>{0xff, 0xd8, 0x00, 0xff, 0xd9}), thumbnail);
    const int live = library->AddSkin(L"/skins/Live.sns", L"");
    // The variables still hold Room's author and thumbnail here, so the call has to clear them and
    // not just skip what the row lacks.
    ASSERT_TRUE(library->GetSkinSummary(L"/skins/Live.sns", name, author, thumbnail));
    EXPECT_EQ(std::wstring(L"Live"), name);
    EXPECT_EQ(std::wstring(L""), author) << "a NULL author reads empty";
    EXPECT_TRUE(thumbnail.empty()) << "a NULL thumbnail gives no bytes";
    library->DeleteSkin(live);

    CppSQLite3Query skins = library->QuerySkins();
    ASSERT_FALSE(skins.eof());
    EXPECT_STREQ("Room", skins.fieldValue("NAME"));
    CppSQLite3Table table = library->GetSkinTable();
    EXPECT_EQ(1, table.numRows());
    EXPECT_EQ(11, table.numFields());

    // The setters swallow what fails, including a missing session.
    session.reset();
    // With the only session closed, these three calls change nothing and report nothing: the row
    // is still there and SHARED keeps the 1 set above.
    EXPECT_NO_THROW(library->SetSkinShared(room, 0));
    EXPECT_NO_THROW(library->DeleteSkin(room));
    EXPECT_NO_THROW(library->ReplacePlaylistSkin(room, 2));
    EXPECT_EQ(1, Int("SELECT SHARED FROM SKIN"));
    // Lookups behave differently from the setters and let the exception through, so a caller
    // cannot mistake a closed session for an unknown location.
    EXPECT_THROW(library->FindSkinId(L"/skins/Room.sns"), CppSQLite3Exception);
}

} // namespace
