/*
 * Checks a metadata record that maps Metadata_Type keys to wide strings and hands values out as
 * UTF-8, along with the static tables that translate keys to names and back. The tables belong to
 * the class and not to a record, so the fixture fills them before each test and clears them
 * afterwards. The record tests go through three stages: storing and removing entries, converting
 * text, and the lifetime of the pointers GetValue returns, on which copies of a record have a
 * bearing.
 */
#include "metadata/MetaMap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace Sonvia::API {
namespace {

class MetaMapTest : public ::testing::Test {
protected:
    void SetUp() override { MetaMap::InitTables(); }
    void TearDown() override { MetaMap::ClearTables(); }
};

TEST_F(MetaMapTest, NamesAndTypesFollowTheTable)
{
    const wchar_t* const names[METADATA_TYPE_COUNT] = {
        L"LOCATION",      L"NAME",        L"BIT_RATE",     L"ARTIST",        L"ARTIST_ID",   L"ALBUM",
        L"ALBUM_ID",      L"GENRE",       L"CHANNELS",     L"RATING",        L"GENRE_ID",    L"ITUNES_TRACK_ID",
        L"SKIN_LOCATION", L"SKIN_ID",     L"BPM",          L"COMMENT",       L"COMPOSER",    L"DATE_ADDED",
        L"DATE_MODIFIED", L"DESCRIPTION", L"DISC_NUMBER",  L"LAST_PLAYED",   L"PLAY_COUNT",  L"SAMPLE_RATE",
        L"SIZE",          L"TIME",        L"TYPE",         L"YEAR",          L"SKIN_AUTHOR", L"SKIN_DESCRIPTION",
        L"SKIN_NAME",     L"SKIN_UUID",   L"REFERRER",     L"REFERRER_ID",   L"TRACK_NUMBER"};
    // The enum value doubles as the index into names, so inserting or moving a key shifts each one
    // after it and fails here.
    for (int key = 0; key < METADATA_TYPE_COUNT; ++key) {
        EXPECT_EQ(MetaMap::GetNameFromType(static_cast<Metadata_Type>(key)), names[key]);
        EXPECT_EQ(MetaMap::GetTypeFromName(names[key]), key);
    }
    EXPECT_EQ(GENRE_ID, 10);
    EXPECT_EQ(TRACK_NUMBER, 34);
    // Lookup is exact: lower case, a trailing blank or a bare "ID" gives METADATA_NONE, not a near
    // match.
    for (const wchar_t* name : {L"location", L"", L"ID", L"PROTECTED", L"LOCATION "})
        EXPECT_EQ(MetaMap::GetTypeFromName(name), METADATA_NONE);
    // The table ends at index 34, so 35 is the first key past it and must give an empty name.
    EXPECT_EQ(MetaMap::GetNameFromType(static_cast<Metadata_Type>(35)), L"");
    EXPECT_EQ(MetaMap::GetNameFromType(METADATA_NONE), L"");

    MetaMap record;
    EXPECT_STREQ(record.GetTypeName(SKIN_UUID), "SKIN_UUID");
    EXPECT_STREQ(record.GetTypeName(static_cast<Metadata_Type>(99)), "");
}

TEST_F(MetaMapTest, TablesAreEmptyOutsideInitAndClear)
{
    MetaMap::ClearTables();
    EXPECT_EQ(MetaMap::GetTypeFromName(L"LOCATION"), METADATA_NONE);
    EXPECT_EQ(MetaMap::GetNameFromType(NAME), L"");
    MetaMap::InitTables();
    // A second fill without a clear between must leave the lookups working.
    MetaMap::InitTables();
    EXPECT_EQ(MetaMap::GetTypeFromName(L"LOCATION"), LOCATION);
}

TEST_F(MetaMapTest, GetValueStoresAnEmptyValueForAnAbsentKey)
{
    MetaMap record;
    EXPECT_TRUE(record.IsEmpty());
    // Reading is not free of effects: GetValue on an absent key inserts an empty entry, so
    // HasValue has to be asked first if absence matters.
    EXPECT_STREQ(record.GetValue(ARTIST), "");
    EXPECT_FALSE(record.IsEmpty());
    EXPECT_TRUE(record.HasValue(ARTIST));
    EXPECT_EQ(record[ARTIST], L"");

    // The result is 1 even though ALBUM was never stored; it does not tell whether something was
    // removed.
    EXPECT_EQ(record.RemoveValue(ALBUM), 1);
    EXPECT_EQ(record.size(), 1u);
    EXPECT_EQ(record.RemoveValue(ARTIST), 1);
    EXPECT_FALSE(record.HasValue(ARTIST));
    record[NAME] = L"x";
    record.Clear();
    EXPECT_TRUE(record.IsEmpty());
}

TEST_F(MetaMapTest, NonAsciiTextRoundTripsThroughUtf8)
{
    MetaMap record;
    // Holds UTF-8 sequences of two, three and four bytes.
    const char* const text = "Bj\xc3\xb6rk \xe2\x80\x93 J\xc3\xb3ga \xf0\x9f\x8e\xb5";
    EXPECT_EQ(record.SetValue(NAME, text), 1);
    EXPECT_EQ(record[NAME], L"Bj\u00f6rk \u2013 J\u00f3ga \U0001F3B5");
    EXPECT_STREQ(record.GetValue(NAME), text);

    // A null text is stored as an empty value, and the key then counts as present.
    EXPECT_EQ(record.SetValue(COMMENT, nullptr), 1);
    EXPECT_TRUE(record.HasValue(COMMENT));
    EXPECT_STREQ(record.GetValue(COMMENT), "");

    // A value with no UTF-8 form (a lone surrogate) answers null.
    record[GENRE] = std::wstring(1, static_cast<wchar_t>(0xD800));
    EXPECT_EQ(record.GetValue(GENRE), nullptr);
}

TEST_F(MetaMapTest, TextsStayValidUntilTheNextCallOnTheSameRecord)
{
    MetaMap record;
    record[LOCATION] = L"/music/a.mp3";
    record[NAME] = L"A";
    const char* location = record.GetValue(LOCATION);
    // Own bytes to compare with, so a change in the text behind location shows up.
    const std::string kept = location;

    // Copies copy: the source's text and entries stay as they were.
    MetaMap copy(record);
    MetaMap assigned;
    assigned[YEAR] = L"1999";
    // Assignment replaces the whole record instead of merging, so YEAR must vanish.
    assigned = record;
    EXPECT_EQ(std::string(location), kept);
    EXPECT_EQ(record.size(), 2u);
    EXPECT_EQ(copy.size(), 2u);
    EXPECT_EQ(assigned.size(), 2u);
    EXPECT_FALSE(assigned.HasValue(YEAR));
    EXPECT_STREQ(copy.GetValue(NAME), "A");
    EXPECT_EQ(std::string(location), kept);

    // The next call on the source replaces its text.
    EXPECT_STREQ(record.GetValue(NAME), "A");
    EXPECT_STREQ(copy.GetValue(LOCATION), "/music/a.mp3");
}

TEST_F(MetaMapTest, ACopyMadeAfterGetValueKeepsThatTextAndTheSourceMakesANewOne)
{
    MetaMap record;
    record[LOCATION] = L"/music/a.mp3";
    record[NAME] = L"A";
    const char* location = record.GetValue(LOCATION);
    std::vector<MetaMap> list;
    // The copy is made while location is still current, and from then on it keeps that text alive.
    list.push_back(record);

    const char* name = record.GetValue(NAME);
    EXPECT_STREQ(name, "A");
    EXPECT_STREQ(location, "/music/a.mp3") << "the copy keeps the text handed out before it was made";
    // This call may replace the copy's text, so location is not read after it; name belongs to
    // record and stays.
    EXPECT_STREQ(list[0].GetValue(NAME), "A");
    EXPECT_STREQ(name, "A") << "each record's calls replace only its own text";
}

TEST_F(MetaMapTest, ReleaseFreesARecordHandedOutThroughIMetadata)
{
    class CountedRecord : public MetaMap {
    public:
        explicit CountedRecord(int& destroyed) : mDestroyed(destroyed) {}
        ~CountedRecord() override { ++mDestroyed; }

    private:
        int& mDestroyed;
    };
    int destroyed = 0;
    // Held through the interface, so the count rises only if Release reaches the derived
    // destructor; the pointer is dead afterwards.
    IMetadata* handedOut = new CountedRecord(destroyed);
    handedOut->SetValue(NAME, "x");
    EXPECT_EQ(handedOut->Release(), 0);
    EXPECT_EQ(destroyed, 1);
}

TEST_F(MetaMapTest, EntriesAreWalkedInKeyOrder)
{
    MetaMap record;
    // Stored as keys 34, 0 and 10; walking by key gives 0, 10, 34 and so "l", "7", "3".
    record[TRACK_NUMBER] = L"3";
    record[LOCATION] = L"l";
    record[GENRE_ID] = L"7";
    std::wstring order;
    for (const auto& [key, value] : record)
        order += value;
    EXPECT_EQ(order, L"l73");
}

}  // namespace
}  // namespace Sonvia::API
