/*
 * Runs CId3TagReader over files whose tags are made byte by byte, by id3lib or by an encoder, and
 * compares the complete list it returns. That list is flat, each key followed by its value, with
 * the keys in alphabetical order, so a surplus, missing or misplaced entry fails a test as well as
 * a wrong text. Where a case depends on which tag is read, an ID3v1 tag with another title is
 * written at the end first and the ID3v2 tag is then put in front.
 */
#include "CId3TagReader.h"
#include "TestMedia.h"

#include <id3/globals.h>

#include <gtest/gtest.h>

namespace {

using namespace sonvia::input::test;
using List = std::vector<std::wstring>;

class Id3TagReaderTest : public ::testing::Test {
protected:
    // Something that is not a tag, for the tags to go around.
    std::string Untagged(const std::string& name)
    {
        // The loops below ask for the same name again and again and count on a file without the
        // tags of the case before.
        const std::string path = scratch.Path(name);
        WriteText(path, std::string(3000, '\x55'));
        return path;
    }
    // Uses a new reader and an empty list for each call, so nothing carries over from one file to
    // the next. The path is widened character by character, which suits plain ASCII paths.
    List Tags(const std::string& path)
    {
        List list;
        CId3TagReader().GetTags(std::wstring(path.begin(), path.end()), list);
        return list;
    }
    ScratchFolder scratch;
};

TEST_F(Id3TagReaderTest, GivesTheSevenFramesInTheOrderOfTheirKeys)
{
    const std::string path = Untagged("tagged.mp3");
    // The writer returns its error as text, so comparing with "" prints the reason when the file
    // could not be made. The year is given first and expected last, which shows that the order of
    // writing does not matter.
    ASSERT_EQ("", WriteId3WithId3lib(path,
                                     {{ID3FID_YEAR, "2006"},
                                      {ID3FID_TITLE, "Title"},
                                      {ID3FID_TRACKNUM, "3/12"},
                                      {ID3FID_COMMENT, "A comment"},
                                      {ID3FID_LEADARTIST, "Artist"},
                                      {ID3FID_COMPOSER, "Composer"},
                                      {ID3FID_ALBUM, "Album"}},
                                     Id3Kind::kV2));
    EXPECT_EQ((List{L"ALBUM", L"Album", L"ARTIST", L"Artist", L"COMMENT", L"A comment", L"COMPOSER", L"Composer",
                    L"NAME", L"Title", L"TRACK_NUMBER", L"3/12", L"YEAR", L"2006"}),
              Tags(path));
}

TEST_F(Id3TagReaderTest, AnEmptyTitleGivesNoNameAndAnEmptyCommentAnEmptyValue)
{
    const std::string path = Untagged("empty.mp3");
    // The two empty frames are treated differently: NAME is left out together with its value,
    // while COMMENT stays with an empty value, so the list still consists of pairs.
    Prepend(path, RawId3Tag({{"TIT2", 0, ""}, {"TPE1", 0, "Artist"}, {"COMM", 0, ""}}));
    EXPECT_EQ((List{L"ARTIST", L"Artist", L"COMMENT", L""}), Tags(path));
}

TEST_F(Id3TagReaderTest, ReadsAnId3v1TagWhenThereIsNoId3v2Tag)
{
    const std::string path = Untagged("v1.mp3");
    ASSERT_EQ("", WriteId3WithId3lib(path,
                                     {{ID3FID_TITLE, "Old Title"},
                                      {ID3FID_LEADARTIST, "Old Artist"},
                                      {ID3FID_ALBUM, "Old Album"},
                                      {ID3FID_YEAR, "1999"}},
                                     Id3Kind::kV1));
    EXPECT_EQ((List{L"ALBUM", L"Old Album", L"ARTIST", L"Old Artist", L"NAME", L"Old Title", L"YEAR", L"1999"}),
              Tags(path));
}

TEST_F(Id3TagReaderTest, WithBothKindsReadsOnlyTheId3v2Tag)
{
    const std::string path = Untagged("both.mp3");
    ASSERT_EQ("", WriteId3WithId3lib(path, {{ID3FID_TITLE, "V1 Title"}, {ID3FID_LEADARTIST, "V1 Artist"}},
                                     Id3Kind::kV1));
    // The new tag has no artist although the ID3v1 tag has one. The expected list holds the title
    // alone, so gaps are not filled from the other tag.
    Prepend(path, RawId3Tag({{"TIT2", 0, "V2 Title"}}));
    EXPECT_EQ((List{L"NAME", L"V2 Title"}), Tags(path));
}

// id3lib would misread or crash on these; the ID3v1 tag is read instead.
TEST_F(Id3TagReaderTest, ADamagedId3v2TagIsPassedOverForTheId3v1Tag)
{
    std::string compressed = RawId3Tag({{"TIT2", 0, std::string("\x7f\xff\xff\xff" "junk", 8)}});
    // Byte 19 is the second flag byte of the first frame, and 0x80 there means compressed in
    // version 2.3. Such a frame starts with its decompressed size, for which the content supplies
    // a very large number.
    compressed[19] = static_cast<char>(0x80);
    std::string beyondItsTag = RawId3Tag({{"TIT2", 0, "Title"}});
    // Byte 9 is the lowest byte of the tag's size, so the tag now claims 100 bytes more than were
    // built.
    beyondItsTag[9] = static_cast<char>(beyondItsTag[9] + 100);
    std::string garbageInPadding = RawId3Tag({{"TIT2", 0, "Title"}});
    // The tag ends in padding, which has to be all zeros.
    garbageInPadding[garbageInPadding.size() - 3] = 'X';
    std::string lengthNotSynchsafe = RawId3Tag({{"TIT2", 0, "Title", 0x01}}, 4);
    // Flag 0x01 puts a four-byte data length at the start of the content, bytes 20 to 23. A
    // synchsafe byte has its top bit clear, so 0x80 is not allowed there.
    lengthNotSynchsafe[20] = static_cast<char>(0x80);
    std::string lengthDoesNotFit = RawId3Tag({{"TIT2", 0, "ab"}}, 4);
    // Turns on the data length flag after the frame is built. The content is only an encoding byte
    // and "ab", three bytes, which cannot hold a four-byte length.
    lengthDoesNotFit[19] = 0x01;
    const std::pair<const char*, std::string> cases[] = {
        {"compressed frame", compressed},
        {"size beyond the file", beyondItsTag},
        {"garbage in the padding", garbageInPadding},
        {"two tags", RawId3Tag({{"TIT2", 0, "One"}}) + RawId3Tag({{"TIT2", 0, "Two"}})},
        {"version 2.4 with a frame flag it does not define", RawId3Tag({{"TIT2", 3, "Title", 0x80}}, 4)},
        {"version 2.4 data length not synchsafe", lengthNotSynchsafe},
        {"version 2.4 data length that does not fit", lengthDoesNotFit},
    };
    for (const auto& [what, tag] : cases) {
        const std::string path = Untagged("damaged.mp3");
        ASSERT_EQ("", WriteId3WithId3lib(path, {{ID3FID_TITLE, "V1 Title"}}, Id3Kind::kV1));
        Prepend(path, tag);
        // Getting exactly the ID3v1 title shows both that the damaged tag gave nothing and that
        // the reader went on to the end of the file.
        EXPECT_EQ((List{L"NAME", L"V1 Title"}), Tags(path)) << what;
    }
}

TEST_F(Id3TagReaderTest, WithoutATagOrAFileAppendsNothing)
{
    EXPECT_TRUE(Tags(Untagged("plain.mp3")).empty());
    EXPECT_TRUE(Tags(scratch.Path("missing.mp3")).empty());
    // The list already holds a pair, to show that an empty path leaves the caller's entries as
    // they are.
    List list = {L"NAME", L"Song"};
    CId3TagReader().GetTags(L"", list);
    EXPECT_EQ((List{L"NAME", L"Song"}), list);
}

TEST_F(Id3TagReaderTest, DecodesTextByItsEncodingByte)
{
    const std::string path = Untagged("encodings.mp3");
    // The number in each frame is its encoding byte: 0 is Latin-1, 1 UTF-16 with a byte order
    // mark, 2 big-endian UTF-16 without one, 3 UTF-8. The title's mark FF FE makes it
    // little-endian, so AC 20 is U+20AC; the track's mark FE FF makes it big-endian. Lengths are
    // given for the texts that contain zeros.
    Prepend(path, RawId3Tag({{"TIT2", 1, std::string("\xff\xfe" "C\0a\0f\0\xe9\0 \0\xac\x20", 14)},
                             {"TPE1", 0, "M\xfcller"},
                             {"TALB", 3, "\xc3\x9cnic\xc3\xb6" "de \xe2\x9c\x93"},
                             {"TCOM", 2, std::string("\0B\0\xe4\0r", 6)},
                             {"COMM", 3, "Caf\xc3\xa9"},
                             {"TRCK", 1, std::string("\xfe\xff\0" "3\0/\0" "9", 8)}}));
    EXPECT_EQ((List{L"ALBUM", L"\u00dcnic\u00f6de \u2713", L"ARTIST", L"M\u00fcller", L"COMMENT", L"Caf\u00e9",
                    L"COMPOSER", L"B\u00e4r", L"NAME", L"Caf\u00e9 \u20ac", L"TRACK_NUMBER", L"3/9"}),
              Tags(path));
}

TEST_F(Id3TagReaderTest, ReadsUtf8FromAnId3v22Tag)
{
    const std::string path = Untagged("v22.mp3");
    // Version 2.2 has three-letter frame names and defines only the encodings 0 and 1, but the
    // reader is expected to take 3 as UTF-8 here too.
    Prepend(path, RawId3Tag({{"TT2", 3, "Caf\xc3\xa9"}, {"TP1", 0, "Artist"}}, 2));
    EXPECT_EQ((List{L"ARTIST", L"Artist", L"NAME", L"Caf\u00e9"}), Tags(path));
}

TEST_F(Id3TagReaderTest, ReadsBackWhatId3libWrites)
{
    const std::string latin = Untagged("latin.mp3");
    ASSERT_EQ("", WriteId3WithId3lib(latin, {{ID3FID_TITLE, "Caf\xe9"}}, Id3Kind::kV2));
    EXPECT_EQ((List{L"NAME", L"Caf\u00e9"}), Tags(latin));

    const std::string unicode = Untagged("unicode.mp3");
    // The euro sign does not exist in Latin-1, so this title needs a Unicode frame, unlike the one
    // above.
    ASSERT_EQ("", WriteUnicodeTitleWithId3lib(unicode, u"Caf\u00e9 \u20ac"));
    EXPECT_EQ((List{L"NAME", L"Caf\u00e9 \u20ac"}), Tags(unicode));
}

// What FFmpeg's muxer writes by default: ID3v2.4, UTF-8, a recording time,
// and no ID3v1 tag.
TEST_F(Id3TagReaderTest, ReadsTheId3v24TagOfAnEncoder)
{
    const std::string path = scratch.Path("encoded.mp3");
    ASSERT_EQ("", WriteMp3(path, MakeSignal(4410, 2), 2, 44100,
                           {{"title", "Caf\xc3\xa9"},
                            {"artist", "Zo\xc3\xab"},
                            {"album", "\xe6\x97\xa5\xe6\x9c\xac"},
                            {"track", "3/12"},
                            {"date", "2006-05-01"},
                            {"composer", "Composer"}},
                           4));
    const std::vector<unsigned char> bytes = ReadBytes(path);
    // Makes sure that the encoder really wrote version 2.4; otherwise the test could pass on a tag
    // of another version.
    ASSERT_EQ("ID3\x04", std::string(bytes.begin(), bytes.begin() + 4));
    EXPECT_EQ((List{L"ALBUM", L"\u65e5\u672c", L"ARTIST", L"Zo\u00eb", L"COMPOSER", L"Composer", L"NAME", L"Caf\u00e9",
                    L"TRACK_NUMBER", L"3/12", L"YEAR", L"2006"}),
              Tags(path));
}

TEST_F(Id3TagReaderTest, ReadsId3v24FramesByTheirFlags)
{
    // FF E9 begins with the eleven set bits of an MPEG frame sync, so unsynchronisation stores it
    // as FF 00 E9. A reader that does not take the zero out again gets a different title.
    const std::string latinFF = "\xff\xe9t\xe9\xff";  // bytes that unsynchronisation changes
    // The byte order mark FF FE is such a pair too, so an unsynchronised UTF-16 text is changed at
    // its very start.
    const std::string utf16 = std::string("\xff\xfe" "C\0a\0f\0\xe9\0", 10);
    // With its encoding byte the frame has 301 bytes: 01 2D as a plain size, 02 2D as a synchsafe
    // one. Taking the plain bytes for synchsafe gives 128 + 45 = 173, which ends in the middle of
    // the title, so the reader has to tell the two apart to find the artist.
    const std::string longTitle(300, 't');  // a size beyond 127: synchsafe bytes differ from plain ones
    struct Case {
        const char* what;
        std::string tag;
        List expected;
    };
    // The last number of a frame is its flags: 0x01 for a data length, 0x02 for unsynchronisation,
    // 0x08 for compression, 0x40 for a group. 0x43 therefore combines group, unsynchronisation and
    // length, and 0x09 is compressed with a length. The number after the version belongs to the
    // tag header, where 0x80 is unsynchronisation and 0x40 an extended header.
    const Case cases[] = {
        {"the four encodings",
         RawId3Tag({{"TIT2", 0, "Caf\xe9"}, {"TPE1", 1, utf16}, {"TALB", 2, std::string("\0B\0\xe4\0r", 6)},
                    {"TCOM", 3, "Zo\xc3\xab"}, {"COMM", 3, "Caf\xc3\xa9"}},
                   4),
         {L"ALBUM", L"B\u00e4r", L"ARTIST", L"Caf\u00e9", L"COMMENT", L"Caf\u00e9", L"COMPOSER", L"Zo\u00eb", L"NAME",
          L"Caf\u00e9"}},
        {"a frame unsynchronised", RawId3Tag({{"TIT2", 0, latinFF, 0x02}, {"TPE1", 1, utf16, 0x02}}, 4),
         {L"ARTIST", L"Caf\u00e9", L"NAME", L"\u00ff\u00e9t\u00e9\u00ff"}},
        {"the whole tag unsynchronised", RawId3Tag({{"TIT2", 0, latinFF}, {"TPE1", 1, utf16}}, 4, 0x80),
         {L"ARTIST", L"Caf\u00e9", L"NAME", L"\u00ff\u00e9t\u00e9\u00ff"}},
        {"data length and group in front", RawId3Tag({{"TIT2", 3, "Title", 0x01}, {"TALB", 0, latinFF, 0x43}}, 4),
         {L"ALBUM", L"\u00ff\u00e9t\u00e9\u00ff", L"NAME", L"Title"}},
        {"an extended header", RawId3Tag({{"TIT2", 3, "Title"}}, 4, 0x40), {L"NAME", L"Title"}},
        {"long frames, synchsafe sizes", RawId3Tag({{"TIT2", 0, longTitle}, {"TPE1", 0, "Artist"}}, 4),
         {L"ARTIST", L"Artist", L"NAME", std::wstring(300, L't')}},
        {"long frames, plain sizes as some writers have them",
         RawId3Tag({{"TIT2", 0, longTitle}, {"TPE1", 0, "Artist"}}, 4, 0, true),
         {L"ARTIST", L"Artist", L"NAME", std::wstring(300, L't')}},
        {"a recording time is its year", RawId3Tag({{"TDRC", 0, "1987-11-02T20:15"}}, 4), {L"YEAR", L"1987"}},
        {"a year frame of version 2.3", RawId3Tag({{"TYER", 0, "1999"}}, 4), {L"YEAR", L"1999"}},
        {"a recording time before a year frame", RawId3Tag({{"TYER", 0, "1999"}, {"TDRC", 3, "2001"}}, 4),
         {L"YEAR", L"2001"}},
        {"a compressed frame is left out, the others read",
         RawId3Tag({{"TIT2", 0, std::string("\0\0\0\x05x\x9c", 6), 0x09}, {"TPE1", 0, "Artist"}}, 4),
         {L"ARTIST", L"Artist"}},
        {"an empty title and comment", RawId3Tag({{"TIT2", 3, std::string(1, '\0')}, {"COMM", 1, "\xff\xfe"}}, 4),
         {L"COMMENT", L""}},
    };
    for (const Case& c : cases) {
        const std::string path = Untagged("v24.mp3");
        // This title appears in none of the expected lists. It would show up if the reader
        // rejected the 2.4 tag, or if it filled in a title that the tag lacks or that was left
        // out.
        ASSERT_EQ("", WriteId3WithId3lib(path, {{ID3FID_TITLE, "V1 Title"}}, Id3Kind::kV1));
        Prepend(path, c.tag);
        EXPECT_EQ(c.expected, Tags(path)) << c.what;
    }
}

// Some writers put UTF-8 into the tag that names no encoding.
TEST_F(Id3TagReaderTest, AnId3v1TagInUtf8IsReadAsUtf8)
{
    // The third title starts with a valid UTF-8 pair, C3 A9, but ends with a lone E9, which is not
    // valid. The whole text is then read as Latin-1, so the pair comes out as two characters
    // instead of one.
    const std::pair<std::string, std::wstring> cases[] = {
        {"Caf\xc3\xa9 \xe2\x82\xac", L"Caf\u00e9 \u20ac"},
        {"Caf\xe9", L"Caf\u00e9"},
        {"\xc3\xa9t\xe9", L"\u00c3\u00a9t\u00e9"},
    };
    for (const auto& [title, expected] : cases) {
        const std::string path = Untagged("v1.mp3");
        ASSERT_EQ("", WriteId3WithId3lib(path, {{ID3FID_TITLE, title}}, Id3Kind::kV1));
        EXPECT_EQ((List{L"NAME", expected}), Tags(path)) << title;
    }
}

TEST_F(Id3TagReaderTest, LongTextIsCut)
{
    const std::string path = Untagged("long.mp3");
    // One text is Latin-1 and the other UTF-8, so the limit of 1024 characters is checked for both
    // ways of decoding.
    Prepend(path, RawId3Tag({{"TIT2", 0, std::string(5000, 'a')}, {"TALB", 3, std::string(5000, 'b')}}));
    EXPECT_EQ((List{L"ALBUM", std::wstring(1024, L'b'), L"NAME", std::wstring(1024, L'a')}), Tags(path));
}

TEST(Id3Genre, NamesOnlyTheId3v1Genres)
{
    CId3TagReader reader;
    // The known numbers run from 0 to 147, and 148 is the first to come back unchanged. The same
    // goes for text that is not just a number in brackets, for a negative number and for one that
    // does not fit into 32 bits.
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"(0)", L"Blues"},    {L"(17)", L"Rock"},  {L"(147)", L"Synthpop"}, {L"(148)", L"(148)"},
        {L"(-1)", L"(-1)"},    {L"(1x)", L"(1x)"},  {L"()", L"()"},          {L"(99999999999)", L"(99999999999)"},
        {L"Rock", L"Rock"},    {L"", L""},          {L")17(", L")17("},
    };
    for (const auto& [text, genre] : cases)
        EXPECT_EQ(genre, reader.GetGenre(text)) << text;
}

}  // namespace
