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
        const std::string path = scratch.Path(name);
        WriteText(path, std::string(3000, '\x55'));
        return path;
    }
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
    Prepend(path, RawId3Tag({{"TIT2", 0, "V2 Title"}}));
    EXPECT_EQ((List{L"NAME", L"V2 Title"}), Tags(path));
}

// id3lib would misread or crash on these; the ID3v1 tag is read instead.
TEST_F(Id3TagReaderTest, ADamagedId3v2TagIsPassedOverForTheId3v1Tag)
{
    std::string compressed = RawId3Tag({{"TIT2", 0, std::string("\x7f\xff\xff\xff" "junk", 8)}});
    compressed[19] = static_cast<char>(0x80);
    std::string beyondItsTag = RawId3Tag({{"TIT2", 0, "Title"}});
    beyondItsTag[9] = static_cast<char>(beyondItsTag[9] + 100);
    std::string garbageInPadding = RawId3Tag({{"TIT2", 0, "Title"}});
    garbageInPadding[garbageInPadding.size() - 3] = 'X';
    const std::pair<const char*, std::string> cases[] = {
        {"compressed frame", compressed},
        {"size beyond the file", beyondItsTag},
        {"garbage in the padding", garbageInPadding},
        {"two tags", RawId3Tag({{"TIT2", 0, "One"}}) + RawId3Tag({{"TIT2", 0, "Two"}})},
        {"version 2.4", RawId3Tag({{"TIT2", 3, "Title"}}, 4)},
    };
    for (const auto& [what, tag] : cases) {
        const std::string path = Untagged("damaged.mp3");
        ASSERT_EQ("", WriteId3WithId3lib(path, {{ID3FID_TITLE, "V1 Title"}}, Id3Kind::kV1));
        Prepend(path, tag);
        EXPECT_EQ((List{L"NAME", L"V1 Title"}), Tags(path)) << what;
    }
}

TEST_F(Id3TagReaderTest, WithoutATagOrAFileAppendsNothing)
{
    EXPECT_TRUE(Tags(Untagged("plain.mp3")).empty());
    EXPECT_TRUE(Tags(scratch.Path("missing.mp3")).empty());
    List list = {L"NAME", L"Song"};
    CId3TagReader().GetTags(L"", list);
    EXPECT_EQ((List{L"NAME", L"Song"}), list);
}

TEST_F(Id3TagReaderTest, DecodesTextByItsEncodingByte)
{
    const std::string path = Untagged("encodings.mp3");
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
    Prepend(path, RawId3Tag({{"TT2", 3, "Caf\xc3\xa9"}, {"TP1", 0, "Artist"}}, 2));
    EXPECT_EQ((List{L"ARTIST", L"Artist", L"NAME", L"Caf\u00e9"}), Tags(path));
}

TEST_F(Id3TagReaderTest, ReadsBackWhatId3libWrites)
{
    const std::string latin = Untagged("latin.mp3");
    ASSERT_EQ("", WriteId3WithId3lib(latin, {{ID3FID_TITLE, "Caf\xe9"}}, Id3Kind::kV2));
    EXPECT_EQ((List{L"NAME", L"Caf\u00e9"}), Tags(latin));

    const std::string unicode = Untagged("unicode.mp3");
    ASSERT_EQ("", WriteUnicodeTitleWithId3lib(unicode, u"Caf\u00e9 \u20ac"));
    EXPECT_EQ((List{L"NAME", L"Caf\u00e9 \u20ac"}), Tags(unicode));
}

TEST_F(Id3TagReaderTest, LongTextIsCut)
{
    const std::string path = Untagged("long.mp3");
    Prepend(path, RawId3Tag({{"TIT2", 0, std::string(5000, 'a')}, {"TALB", 3, std::string(5000, 'b')}}));
    EXPECT_EQ((List{L"ALBUM", std::wstring(1024, L'b'), L"NAME", std::wstring(1024, L'a')}), Tags(path));
}

TEST(Id3Genre, NamesOnlyTheId3v1Genres)
{
    CId3TagReader reader;
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"(0)", L"Blues"},    {L"(17)", L"Rock"},  {L"(147)", L"Synthpop"}, {L"(148)", L"(148)"},
        {L"(-1)", L"(-1)"},    {L"(1x)", L"(1x)"},  {L"()", L"()"},          {L"(99999999999)", L"(99999999999)"},
        {L"Rock", L"Rock"},    {L"", L""},          {L")17(", L")17("},
    };
    for (const auto& [text, genre] : cases)
        EXPECT_EQ(genre, reader.GetGenre(text)) << text;
}

}  // namespace
