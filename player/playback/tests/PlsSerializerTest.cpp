/*
 * Checks how PLS text becomes playlist entries: bytes go through a fresh serializer, and each
 * resulting entry is flattened to one line of text for comparison. The tables cover pairing keys
 * by number, entry order, spacing, text encodings and lines that cannot be used, the last together
 * with the warning they cause. One test feeds the same bytes to the M3U reader to keep both
 * decoders in step, and the last pins down that this serializer writes nothing.
 */
#include "formats/PlsSerializer.h"

#include "formats/M3uSerializer.h"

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
    // Raw file content, not decoded text, so it may hold UTF-16 with its zero bytes; that is why
    // it is a std::string with a length and not a char pointer.
    std::string bytes;
    std::vector<std::wstring> expected;
};

// Returns the entries by value because the serializer owning them ends with this function. Making
// a new one per call also keeps cases from influencing each other.
std::vector<MetaMap> Read(const std::string& bytes)
{
    Sonvia::Services::PlsSerializer serializer;
    std::istringstream in(bytes);
    serializer.Deserialize(in);
    return serializer.GetEntries();
}

// Looks at three keys only; anything else an entry might carry goes unnoticed by the tests
// comparing this text.
std::wstring Describe(const MetaMap& entry)
{
    return ValueOf(entry, LOCATION) + L"|" + ValueOf(entry, NAME) + L"|" + ValueOf(entry, TIME);
}

}  // namespace

// The number behind File, Title or Length decides which entry a line belongs to and where that
// entry stands. Any of the keys can bring an entry into being: Title50 without a File50 yields one
// with a name and no location, whereas the unused numbers between 3, 50 and 100 yield nothing.
TEST(PlsSerializerTest, ReadsTheFixtures)
{
    // The longest numbers here exceed 18446744073709551615, the largest 64-bit value, yet must
    // still sort correctly: 7, 2000000000, then the one ending in 98, then the one ending in 99.
    // Ordering them through a built-in integer type would break this. File007 and Title7 meet in
    // one entry since leading zeros do not count.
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
        {"a list counting from 0 keeps its File0", "File=a\nTitle0=b\nLength-4=7\nFile0=c\n", {L"c|b|(absent)"}},
        {"CRLF lines lose the carriage return", "[playlist]\r\nFile1=/a.mp3\r\nTitle1=A\r\n", {L"/a.mp3|A|(absent)"}},
        {"keys in any letter case; other lines are ignored", "file2=a\nTITLE2=A\nlength2=3\nFILE1=b\n\n; c\n",
         {L"b|(absent)|(absent)", L"a|A|3"}},
        {"numbers of any size come in their order; leading zeros name the same entry",
         "File99999999999999999999=y\nFile2000000000=x\nFile99999999999999999998=w\nFile007=a\nTitle7=A\n",
         {L"a|A|(absent)", L"x|(absent)|(absent)", L"w|(absent)|(absent)", L"y|(absent)|(absent)"}},
        {"a number no line gives is no entry", "File100=x\nFile3=c\nTitle50=t\n",
         {L"c|(absent)|(absent)", L"(absent)|t|(absent)", L"x|(absent)|(absent)"}},
        {"UTF-16 with its byte-order mark",
         PlaybackTest::Utf16(L"[playlist]\r\nFile1=/m/Caf\u00E9.mp3\r\nTitle1=Caf\u00E9 \u266B\r\n", true),
         {L"/m/Caf\u00E9.mp3|Caf\u00E9 \u266B|(absent)"}},
        {"an empty file", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<MetaMap> entries = Read(c.bytes);
        // Guards the loop below, which indexes both lists by the same i.
        ASSERT_EQ(entries.size(), c.expected.size());
        for (size_t i = 0; i < entries.size(); ++i)
            EXPECT_EQ(Describe(entries[i]), c.expected[i]) << "entry " << i;
    }
}

TEST(PlsSerializerTest, ReadsWhatOtherPlayersWrite)
{
    struct Told {
        const char* what;
        std::string bytes;
        std::vector<std::wstring> expected;
        // What the one line logged for the list says, in order; nothing logged when empty.
        std::vector<std::wstring> logged;
    };
    // In the case with six lines left out, File=x, Filex=y, File-1=z, File1.5=w, File+2=v and
    // "Title1 x=B" fail to give a number. "Length 1=3" does not belong to them: a space before the
    // number is allowed, so its 3 reaches entry 1. The warning quotes three lines and counts the
    // remainder, 6 - 3 = 3.
    const std::vector<Told> cases = {
        {"spaces around '=' go, each entry under its own number",
         "[playlist]\nNumberOfEntries = 3\nFile1 = a.mp3\nTitle1 = A\nLength1 = 10\nFile2 =b.mp3\nFile3= c.mp3 \n",
         {L"a.mp3|A|10", L"b.mp3|(absent)|(absent)", L"c.mp3|(absent)|(absent)"},
         {}},
        {"tabs and spaces around the key go, those inside the value stay",
         "  File1\t=\t/m/a  b.mp3\t\r\n\tTitle 1 =  A  B \n", {L"/m/a  b.mp3|A  B|(absent)"}, {}},
        {"a title of spaces reads as untitled", "File1=a\nTitle1 =   \n", {L"a|untitled|(absent)"}, {}},
        {"File0 is an entry of its own, before File1",
         "File1=one\nTitle1=One\nFile0=zero\nTitle0=Zero\nLength0=5\n",
         {L"zero|Zero|5", L"one|One|(absent)"},
         {}},
        {"titles and lengths pair with files by number, in any order",
         "Title2=B\nLength1=-1\nFile2=b\nLength2=7\nFile1=http://radio/\nTitle1=Radio\n",
         {L"http://radio/|Radio|-1", L"b|B|7"},
         {}},
        {"lines whose number cannot be read are left out and told in one line: how many, the first three",
         "File=x\nFilex=y\nFile-1=z\nFile1.5=w\nFile+2=v\nFile1=a\nTitle1 x=B\nLength 1=3\n",
         {L"a|(absent)|3"},
         {L"A PLS list: 6 lines were left out: ", L"\"File=x\"", L"; ", L"\"Filex=y\"", L"; ", L"\"File-1=z\"",
          L" and 3 more."}},
        {"a key line without '=' is told", "File1 a.mp3\nFile2=b\n", {L"b|(absent)|(absent)"},
         {L"1 line was left out: \"File1 a.mp3\" has no '='."}},
        {"a number given twice keeps the later line and is told", "File1=a\nFile1 = b\n",
         {L"b|(absent)|(absent)"}, {L"1 line was left out: an earlier \"File1\" line (the later one is kept)."}},
    };
    for (const Told& c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew for every case, since the check below allows one warning at most and a line
        // left from the previous case would spoil the count.
        PlaybackTest::LoggedErrors logged;
        const std::vector<MetaMap> entries = Read(c.bytes);
        ASSERT_EQ(entries.size(), c.expected.size());
        for (size_t i = 0; i < entries.size(); ++i)
            EXPECT_EQ(Describe(entries[i]), c.expected[i]) << "entry " << i;
        // Lines left out are reported as warnings; the separate list of errors has to stay empty
        // in every case.
        EXPECT_TRUE(PlaybackTest::LoggedErrors::Lines().empty());
        const std::vector<std::wstring>& lines = PlaybackTest::LoggedErrors::Warnings();
        // However many lines were dropped, there is a single warning per list, and none at all if
        // everything could be read.
        ASSERT_EQ(lines.size(), c.logged.empty() ? 0u : 1u);
        size_t at = 0;
        for (const std::wstring& part : c.logged) {
            // Searching from the end of the previous match forces the parts to appear in the given
            // order, while leaving room for other wording between them.
            at = lines[0].find(part, at);
            ASSERT_NE(at, std::wstring::npos) << Sonvia::Helpers::ToUtf8(part) << " in " << Sonvia::Helpers::ToUtf8(lines[0]);
            at += part.size();
        }
        if (!c.logged.empty()) {
            // After the last part the position must equal the length, so nothing may follow it.
            // Cases expecting no warning skip this, having no lines[0] to look at.
            EXPECT_EQ(at, lines[0].size()) << "the line ends there";
        }
    }
}

// The same bytes as a PLS value and as an M3U line give the same text.
TEST(PlsSerializerTest, ReadsTextThatIsNotUtf8AsTheM3uReaderDoes)
{
    // The choice of encoding is made for a text as a whole. Valid UTF-8 is taken as such;
    // otherwise each byte is read as windows-1252, so 0x92 becomes U+2019 and 0x80 the euro sign,
    // while 0x81, which has no character there, stays U+0081. In the mixed case the lone E9 spoils
    // the UTF-8, so the valid pair C3 A9 also turns into two characters.
    const std::vector<std::pair<std::string, std::wstring>> cases = {
        {"/m/Caf\xE9.mp3", L"/m/Caf\u00E9.mp3"},
        {"/m/Caf\xC3\xA9.mp3", L"/m/Caf\u00E9.mp3"},
        {"/m/Don\x92t \x96 \x80\x81.mp3", L"/m/Don\u2019t \u2013 \u20AC\u0081.mp3"},
        {"/m/\xC3\xA9 and \xE9.mp3", L"/m/\u00C3\u00A9 and \u00E9.mp3"},
        {"/m/\xE2\x99\xAB.mp3", L"/m/\u266B.mp3"},
    };
    for (const auto& [bytes, text] : cases) {
        SCOPED_TRACE(bytes);
        // The bytes serve as both location and title, which puts both values through the decoder.
        const std::vector<MetaMap> pls = Read("[playlist]\nFile1=" + bytes + "\nTitle1=" + bytes + "\n");
        ASSERT_EQ(pls.size(), 1u);
        EXPECT_EQ(ValueOf(pls[0], LOCATION), text);
        EXPECT_EQ(ValueOf(pls[0], NAME), text);

        Sonvia::Services::M3uSerializer m3u;
        // The M3U counterpart: the text after the comma of the EXTINF line becomes the name, the
        // following line the location.
        std::istringstream in("#EXTM3U\n#EXTINF:1," + bytes + "\n" + bytes + "\n");
        m3u.Deserialize(in);
        ASSERT_EQ(m3u.GetEntries().size(), 1u);
        EXPECT_EQ(ValueOf(m3u.GetEntries()[0], LOCATION), text);
        EXPECT_EQ(ValueOf(m3u.GetEntries()[0], NAME), text);
    }
}

// A few bytes that claim a huge number make one entry and no log line.
TEST(PlsSerializerTest, AListCostsWhatItsLinesHold)
{
    PlaybackTest::LoggedErrors logged;
    // Neither the declared count of 1 nor the numbers 1000000 and 4000000000 determine how much is
    // built. Two File lines give two adjacent entries, with no filler for the numbers between
    // them.
    const std::vector<MetaMap> entries =
        Read("[playlist]\nNumberOfEntries=1\nFile1000000=http://radio.example/a\nFile4000000000=b\n");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(ValueOf(entries[0], LOCATION), L"http://radio.example/a");
    EXPECT_EQ(ValueOf(entries[1], LOCATION), L"b");
    EXPECT_TRUE(PlaybackTest::LoggedErrors::Lines().empty());
}

// Serialize has to leave the stream untouched, and the extension comes without a leading dot.
TEST(PlsSerializerTest, NothingIsWritten)
{
    Sonvia::Services::PlsSerializer serializer;
    std::ostringstream out;
    serializer.Serialize(out);
    EXPECT_TRUE(out.str().empty());
    EXPECT_STREQ(serializer.GetExtension(), "pls");
}
