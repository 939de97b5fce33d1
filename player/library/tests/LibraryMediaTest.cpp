/*
 * Exercises the library through the interfaces it offers for media objects, along with its table
 * of columns. Records and media objects are reference counted: the test releases what it was
 * handed, and the session count at the end shows that nothing is still held. What is set through
 * an object is checked in the database over the raw connection.
 */
#include "LibraryFixture.h"

namespace
{

using namespace Sonvia::Services;
using namespace Sonvia::API;

class LibraryMediaTest : public LibraryFixture
{
protected:
    void SetUp() override { library = Open(); }

    std::unique_ptr<Library> library;
};

TEST_F(LibraryMediaTest, TheColumnTable)
{
    const auto& columns = Library::GetColumnTable();
    // The ids run from -3 to 35, which makes 39 numbers; 18 is not used, so 38 remain.
    ASSERT_EQ(38u, columns.size());
    EXPECT_EQ(-3, columns.begin()->first);
    EXPECT_EQ(35, columns.rbegin()->first);
    EXPECT_TRUE(columns.find(18) == columns.end());
    const ColumnDescriptor& name = columns.at(19);
    EXPECT_EQ(std::wstring(L"Song Name"), name.name);
    EXPECT_EQ(19, name.id);
    EXPECT_EQ(200, name.width);
    EXPECT_EQ(50, name.minimumWidth);
    EXPECT_EQ(0, name.inColumnMenu);
    EXPECT_EQ(std::wstring(L"Echoverse Referrer"), columns.at(35).name);
    // A second library finds the table filled.
    Open();
    EXPECT_EQ(38u, Library::GetColumnTable().size());
}

TEST_F(LibraryMediaTest, MediaObjectsReachSongs)
{
    IMediaDatabase& database = *library;
    EXPECT_EQ(31, database.GetInterfaceId());
    // Library answers with a different id for each interface, so the cast picks which one is
    // asked.
    EXPECT_EQ(21, static_cast<ILibrary&>(*library).GetInterfaceId());

    IMetadata* record = database.CreateMetadata();
    record->SetValue(LOCATION, "C:\\a.mp3");
    record->SetValue(NAME, "a");
    IMediaObject* added = database.AddMediaObject(record);
    record->Release();
    ASSERT_NE(nullptr, added);
    // Backslashes are stored as slashes, and a search with either spelling finds the song.
    EXPECT_STREQ("C:/a.mp3", added->GetLocation());

    IMediaObject* found = database.FindMediaObject("C:\\a.mp3");
    ASSERT_NE(nullptr, found);
    EXPECT_EQ(added->GetId(), found->GetId());
    const char* first = found->GetLocation();
    // Copied so that the text of the first call can be compared with that of a second one.
    const std::string copy = first;
    EXPECT_EQ(copy, found->GetLocation());
    EXPECT_EQ(nullptr, database.FindMediaObject("/not/there.mp3"));

    IMetadata* metadata = found->GetMetadata();
    ASSERT_NE(nullptr, metadata);
    EXPECT_STREQ("a", metadata->GetValue(NAME));
    metadata->SetValue(NAME, "renamed");
    // Changing the record alone does not reach the song; SetMetadata writes it.
    found->SetMetadata(metadata);
    metadata->Release();
    EXPECT_EQ("renamed", Text("SELECT NAME FROM SONG"));

    // Adding an existing song gives that song and leaves it as it is.
    IMetadata* same = database.CreateMetadata();
    same->SetValue(LOCATION, "C:/a.mp3");
    same->SetValue(NAME, "other");
    IMediaObject* existing = database.AddMediaObject(same);
    same->Release();
    EXPECT_EQ(added->GetId(), existing->GetId());
    EXPECT_EQ("renamed", Text("SELECT NAME FROM SONG"));
    existing->Release();

    library->DeleteSong(found->GetId());
    // The object outlives its song but has no record to give any more.
    EXPECT_EQ(nullptr, found->GetMetadata());
    // An unknown id still yields an object, with an empty location, whereas an unknown location
    // above gives null.
    IMediaObject* unknown = database.GetMediaObject(found->GetId());
    EXPECT_STREQ("", unknown->GetLocation());
    unknown->Release();
    found->Release();
    added->Release();
    EXPECT_EQ(0, library->GetSessionCount());
}

} // namespace
