#include "formats/PlsSerializer.h"

#include "PlaybackTestSupport.h"

#include <sstream>

using Sonvia::API::LOCATION;
using Sonvia::API::MetaMap;
using Sonvia::API::NAME;
using Sonvia::API::TIME;
using PlaybackTest::ValueOf;

namespace {

// Each entry as "LOCATION|NAME|TIME" with "(absent)" for a key not set.
struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::wstring> expected;
};

std::vector<MetaMap> Read(const std::string& bytes)
{
    Sonvia::Services::PlsSerializer serializer;
    std::istringstream in(bytes);
    serializer.Deserialize(in);
    return serializer.GetEntries();
}

std::wstring Describe(const MetaMap& entry)
{
    return ValueOf(entry, LOCATION) + L"|" + ValueOf(entry, NAME) + L"|" + ValueOf(entry, TIME);
}

}  // namespace

TEST(PlsSerializerTest, ReadsTheFixtures)
{
    const std::vector<Case> cases = {
        {"a whole file",
         "[playlist]\nNumberOfEntries=2\nFile1=http://radio/1\nTitle1=One\nLength1=-1\n"
         "File2=/music/b.mp3\nTitle2=Two\nLength2=215\nVersion=2\n",
         {L"http://radio/1|One|-1", L"/music/b.mp3|Two|215"}},
        {"entries keep the order of their numbers, not of the lines",
         "File2=second\nFile1=first\n", {L"first|(absent)|(absent)", L"second|(absent)|(absent)"}},
        {"an empty title reads as untitled", "File1=a\nTitle1=\n", {L"a|untitled|(absent)"}},
        {"a path holding Length is only a location", "File1=/x/Length.mp3\n", {L"/x/Length.mp3|(absent)|(absent)"}},
        {"the value is all after the first '='", "File1=http://h/a?b=c\n", {L"http://h/a?b=c|(absent)|(absent)"}},
        {"no number, zero or below name entry 0", "File=a\nTitle0=b\nLength-4=7\n", {L"a|b|7"}},
        {"CRLF lines lose the carriage return", "[playlist]\r\nFile1=/a.mp3\r\nTitle1=A\r\n", {L"/a.mp3|A|(absent)"}},
        {"keys in any letter case; other lines are ignored", "file2=a\nTITLE2=A\nlength2=3\nFILE1=b\n\n; c\n",
         {L"b|(absent)|(absent)", L"a|A|3"}},
        {"numbers above a million are ignored, a million is not", "File2000000000=x\nFile99999999999999999999=y\n",
         {}},
        {"an empty file", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<MetaMap> entries = Read(c.bytes);
        ASSERT_EQ(entries.size(), c.expected.size());
        for (size_t i = 0; i < entries.size(); ++i)
            EXPECT_EQ(Describe(entries[i]), c.expected[i]) << "entry " << i;
    }
}

TEST(PlsSerializerTest, ANumberLeavesTheEntriesBeforeItEmpty)
{
    const std::vector<MetaMap> entries = Read("File100=x\n");
    ASSERT_EQ(entries.size(), 100u);
    for (size_t i = 0; i < 99; ++i)
        EXPECT_TRUE(entries[i].empty()) << "entry " << i;
    EXPECT_EQ(ValueOf(entries[99], LOCATION), L"x");
}

TEST(PlsSerializerTest, TheLargestNumberReadIsAMillion)
{
    const std::vector<MetaMap> entries = Read("File1000000=last\nFile1000001=beyond\n");
    ASSERT_EQ(entries.size(), 1000000u);
    EXPECT_EQ(ValueOf(entries.back(), LOCATION), L"last");
}

TEST(PlsSerializerTest, NothingIsWritten)
{
    Sonvia::Services::PlsSerializer serializer;
    std::ostringstream out;
    serializer.Serialize(out);
    EXPECT_TRUE(out.str().empty());
    EXPECT_STREQ(serializer.GetExtension(), "pls");
}
