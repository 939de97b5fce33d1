/*
 * Feeds M3U bytes to the serializer through string streams and checks the location, name and time
 * of the entries it reads. The cases pin down how lists with and without directives differ, how an
 * EXTINF line splits into duration and title, and how encodings and overlong lines are treated.
 * The Read helper uses a new default serializer per call, so its results never depend on an
 * earlier read; tests about the extension or about repeated reads build their own serializer.
 */
#include "formats/M3uSerializer.h"

#include "PlaybackTestSupport.h"

#include <array>
#include <sstream>

using Sonvia::API::LOCATION;
using Sonvia::API::MetaMap;
using Sonvia::API::NAME;
using Sonvia::API::TIME;
using PlaybackTest::ValueOf;

namespace {

struct Entry {
    std::wstring location, name, time;
};

// The input is a byte string, not wide text, so that a case can hold byte-order marks and bytes
// that are no valid UTF-8.
struct Case {
    const char* what;
    std::string bytes;
    std::vector<Entry> expected;
};

// The entries are returned by value because the serializer ends with the call.
std::vector<MetaMap> Read(const std::string& bytes)
{
    Sonvia::Services::M3uSerializer serializer;
    std::istringstream in(bytes);
    serializer.Deserialize(in);
    return serializer.GetEntries();
}

}  // namespace

TEST(M3uSerializerTest, ReadsTheFixtures)
{
    // The two lengths sit on either side of the limit: 1000 bytes are dropped, 999 are kept. The
    // kept line ends in CRLF in its case, so the carriage return does not count towards the
    // length.
    const std::string longLine(1000, 'x');
    const std::string longestLine(999, 'y');
    // The expected values show two kinds of list. In a plain one the location doubles as the name
    // and the time is -1, so "../b.ogg" is named "../b.ogg". A header or any '#' line, even one
    // after the last location, makes the list extended, and an entry without EXTINF then has an
    // empty name and time. In the third case "#EXTINF:20" has no comma and leaves b.mp3 empty,
    // while "#EXTINF:30,Three" outlasts the comma-less line after it and describes c.mp3.
    const std::vector<Case> cases = {
        {"extended: an EXTINF line describes the next location only",
         "#EXTM3U\n#EXTINF:-1,Radio\nhttp://host/live\n/music/tagged.mp3\nIntro: Overture.mp3\n",
         {{L"http://host/live", L"Radio", L"-1"}, {L"/music/tagged.mp3", L"", L""},
          {L"Intro: Overture.mp3", L"", L""}}},
        {"extended: a location before any EXTINF has empty values; the title may hold commas",
         "#EXTM3U\na.mp3\n#EXTINF:-1,Radio, live\nhttp://radio/\n",
         {{L"a.mp3", L"", L""}, {L"http://radio/", L"Radio, live", L"-1"}}},
        {"extended: an EXTINF without a comma gives nothing; one before it still counts",
         "#EXTM3U\n#EXTINF:10,One\na.mp3\n#EXTINF:20\nb.mp3\n#EXTINF:30,Three\n#EXTINF:40\nc.mp3\n",
         {{L"a.mp3", L"One", L"10"}, {L"b.mp3", L"", L""}, {L"c.mp3", L"Three", L"30"}}},
        {"extended: EXTM3U may sit anywhere in the first line; no other line beginning with '#' is an entry",
         "\xEF\xBB\xBF  #EXTM3U x\n#PLAYLIST:Mix\n#EXTGRP:Rock\n#EXTALB:LP\n#extinf:7,Low\n#EXTVLCOPT:foo\n"
         "# a comment\n#\na.mp3\n",
         {{L"a.mp3", L"Low", L"7"}}},
        {"extended: EXTINF only where a line begins with it", "#EXTM3U\n/EXTINF/a.mp3\n",
         {{L"/EXTINF/a.mp3", L"", L""}}},
        {"a line that is no UTF-8 is Latin-1", "#EXTM3U\n#EXTINF:1,Caf\xE9\n/m/\xC9t\xE9.mp3\n/m/\xC3\xA9.mp3\n",
         {{L"/m/\u00C9t\u00E9.mp3", L"Caf\u00E9", L"1"}, {L"/m/\u00E9.mp3", L"", L""}}},
        {"without a header: '#' lines are comments; an EXTINF line describes the next location only",
         "# Playlist written by Other Player\n#EXTINF:3,Song A\na.wav\n#EXTINF:5,Song D\nd.wav\n"
         "Intro: Overture.wav\n#\n# note\n",
         {{L"a.wav", L"Song A", L"3"}, {L"d.wav", L"Song D", L"5"}, {L"Intro: Overture.wav", L"", L""}}},
        {"a comment after the locations counts too", "a.wav\nb.wav\n# written by hand\n",
         {{L"a.wav", L"", L""}, {L"b.wav", L"", L""}}},
        {"plain: relative paths stay relative, blanks are skipped, the last line needs no line end",
         "\n../b.ogg\n\n  c.wav",
         {{L"../b.ogg", L"../b.ogg", L"-1"}, {L"  c.wav", L"  c.wav", L"-1"}}},
        {"CRLF: locations come without the carriage return, blank CRLF lines are skipped",
         "#EXTM3U\r\n#EXTINF:5,T\r\n\r\n/a.mp3\r\n",
         {{L"/a.mp3", L"T", L"5"}}},
        {"only one carriage return goes", "a.mp3\r\r\n", {{L"a.mp3\r", L"a.mp3\r", L"-1"}}},
        {"a byte-order mark does not become part of the first path", "\xEF\xBB\xBF/a.mp3\n",
         {{L"/a.mp3", L"/a.mp3", L"-1"}}},
        {"UTF-8 becomes wide text", "/m\xC3\xBAsica/\xE2\x99\xAB.mp3\n",
         {{L"/m\u00FAsica/\u266B.mp3", L"/m\u00FAsica/\u266B.mp3", L"-1"}}},
        {"a line of 1000 bytes is skipped whole; 999 bytes are kept",
         longLine + "\n" + longestLine + "\r\nb.mp3\n",
         {{PlaybackTest::W(longestLine), PlaybackTest::W(longestLine), L"-1"}, {L"b.mp3", L"b.mp3", L"-1"}}},
        {"an overlong first line is no EXTM3U header", "#EXTM3U" + longLine + "\na.mp3\n",
         {{L"a.mp3", L"a.mp3", L"-1"}}},
        {"an indented directive is still one; a location keeps its spaces",
         "#EXTM3U\n  #EXTINF:3,Title\n  a.mp3\n\t#EXTVLCOPT:x\n \t#EXTINF:4 , Four\nb.mp3\n",
         {{L"  a.mp3", L"Title", L"3"}, {L"b.mp3", L"Four", L"4"}}},
        {"an indented comment makes a list without header extended", "  # by hand\na.mp3\n", {{L"a.mp3", L"", L""}}},
        {"a line of spaces and tabs is blank", "a.mp3\n \t \r\nb.mp3\n",
         {{L"a.mp3", L"a.mp3", L"-1"}, {L"b.mp3", L"b.mp3", L"-1"}}},
        {"an empty file", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<MetaMap> entries = Read(c.bytes);
        // The loop uses one index for both lists, so their sizes must agree first. A mismatch
        // leaves the whole test, and the cases after it do not run.
        ASSERT_EQ(entries.size(), c.expected.size());
        for (size_t i = 0; i < entries.size(); ++i) {
            EXPECT_EQ(ValueOf(entries[i], LOCATION), c.expected[i].location) << "entry " << i;
            EXPECT_EQ(ValueOf(entries[i], NAME), c.expected[i].name) << "entry " << i;
            EXPECT_EQ(ValueOf(entries[i], TIME), c.expected[i].time) << "entry " << i;
            // The count stays at three even where name and time are unknown: they are stored as
            // empty texts, not left out.
            EXPECT_EQ(entries[i].size(), 3u) << "entry " << i;
        }
    }
}

// A comma inside a quoted attribute does not start the title: after tvg-name="Rock, live"
// group-title="x" it is the comma behind "x" that does. A quote that is never closed does not hide
// the comma after it, so that line still gives "Title". The duration is the number before the
// attributes, and blanks around it and around the title go, so " 215 , Artist - Song " gives "215"
// and "Artist - Song".
TEST(M3uSerializerTest, AnExtinfTitleIsWhatFollowsTheFirstCommaOutsideQuotes)
{
    // Each case: the EXTINF line, then the duration and title the next location gets.
    const std::vector<std::array<std::string, 3>> cases = {
        {"#EXTINF:-1 tvg-name=\"Rock, live\" group-title=\"x\",Title", "-1", "Title"},
        {"#EXTINF:-1 tvg-id=\"a\" tvg-logo=\"http://h/l.png?a=1,2\",Radio, live", "-1", "Radio, live"},
        {"#EXTINF:0 group-title=\"\",He said \"hi, there\"", "0", "He said \"hi, there\""},
        {"#EXTINF: 215 , Artist - Song ", "215", "Artist - Song"},
        {"#EXTINF:215\ttvg-name=\"a\",T", "215", "T"},
        {"#EXTINF:5 tvg-name=\"never closed,Title", "5", "Title"},
        {"#EXTINF:-1 tvg-name=\"Caf\xE9, live\",Caf\xE9", "-1", "Caf\xC3\xA9"},
        {"#EXTINF:-1 tvg-name=\"only, attributes\"", "", ""},
    };
    for (const auto& [line, duration, title] : cases) {
        SCOPED_TRACE(line);
        // Where the only comma lies within quotes, name and time come out empty instead of as the
        // location and -1, because the list is an extended one.
        const std::vector<MetaMap> entries = Read("#EXTM3U\n" + line + "\nhttp://h/live\n");
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(ValueOf(entries[0], LOCATION), L"http://h/live");
        EXPECT_EQ(ValueOf(entries[0], TIME), PlaybackTest::W(duration));
        // The expected title is spelled in UTF-8 even where the line is Latin-1: byte E9 goes in,
        // C3 A9 is expected.
        EXPECT_EQ(ValueOf(entries[0], NAME), PlaybackTest::W(title));
    }
}

TEST(M3uSerializerTest, ReadsUtf16WithItsByteOrderMark)
{
    // The accented letter and the note take one UTF-16 unit each, while U+1F3B5 takes the pair
    // D83C DFB5, so both lengths of character are decoded.
    const std::wstring list = L"#EXTM3U\r\n#EXTINF:3,Caf\u00E9 \u266B\r\n/m/Caf\u00E9 \U0001F3B5.mp3\r\n";
    for (const bool bigEndian : {false, true}) {
        // The byte-order mark outranks the extension: an m3u8 list, otherwise read as UTF-8 only,
        // is read as UTF-16 too.
        for (const char* extension : {"m3u", "m3u8"}) {
            SCOPED_TRACE(std::string(extension) + (bigEndian ? " big-endian" : " little-endian"));
            Sonvia::Services::M3uSerializer serializer(extension);
            std::istringstream in(PlaybackTest::Utf16(list, bigEndian));
            serializer.Deserialize(in);
            ASSERT_EQ(serializer.GetEntries().size(), 1u);
            EXPECT_EQ(ValueOf(serializer.GetEntries()[0], LOCATION), L"/m/Caf\u00E9 \U0001F3B5.mp3");
            EXPECT_EQ(ValueOf(serializer.GetEntries()[0], NAME), L"Caf\u00E9 \u266B");
            EXPECT_EQ(ValueOf(serializer.GetEntries()[0], TIME), L"3");
        }
    }
    // A surrogate without its partner, and a last byte without its own, are each one U+FFFD.
    std::wstring broken = L"a";
    broken += static_cast<wchar_t>(0xD800);
    broken += L"b\n";
    broken += static_cast<wchar_t>(0xDC00);
    broken += L"c\n";
    // D800 stands before "b" without a low half, and DC00 before "c" without a high one. The added
    // "d" is a single byte where a unit needs two, so it makes a third entry of U+FFFD rather than
    // a letter.
    const std::vector<MetaMap> entries = Read(PlaybackTest::Utf16(broken, false) + "d");
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(ValueOf(entries[0], LOCATION), L"a\uFFFDb");
    EXPECT_EQ(ValueOf(entries[1], LOCATION), L"\uFFFDc");
    EXPECT_EQ(ValueOf(entries[2], LOCATION), L"\uFFFD");
}

TEST(M3uSerializerTest, AnM3u8ListIsUtf8Only)
{
    Sonvia::Services::M3uSerializer serializer("m3u8");
    // In a default list the bytes C9 and E9 would turn the line into Latin-1 text, as the fixtures
    // show; with the m3u8 extension there is no such fallback and each becomes U+FFFD.
    std::istringstream in("/m/\xC9t\xE9.mp3\n");
    serializer.Deserialize(in);
    ASSERT_EQ(serializer.GetEntries().size(), 1u);
    EXPECT_EQ(ValueOf(serializer.GetEntries()[0], LOCATION), L"/m/\uFFFDt\uFFFD.mp3");
    EXPECT_STREQ(serializer.GetExtension(), "m3u8");
}

TEST(M3uSerializerTest, AVeryLongLineIsSkippedWithoutHoldingIt)
{
    // 64 MB without a line end, two more long lines, then one entry: reading
    // ends, the entry is there, and the lines left out are told in one line.
    PlaybackTest::LoggedErrors logged;
    std::string bytes(64u << 20, 'z');
    bytes += "\n" + std::string(1000, 'x') + "\n" + std::string(5000, 'y') + "\nend.mp3\n";
    const std::vector<MetaMap> entries = Read(bytes);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(ValueOf(entries[0], LOCATION), L"end.mp3");
    EXPECT_TRUE(PlaybackTest::LoggedErrors::Lines().empty());
    // The three are the 64 MiB run of "z", the 1000 "x" and the 5000 "y". They share one warning
    // and raise no error, so the log does not grow with the number of long lines.
    EXPECT_EQ(PlaybackTest::LoggedErrors::Warnings(),
              std::vector<std::wstring>{L"An M3U list: 3 lines were left out, longer than 999 bytes."});
}

TEST(M3uSerializerTest, EachReadStartsAfreshAndNothingIsWritten)
{
    Sonvia::Services::M3uSerializer serializer;
    std::istringstream first("a.mp3\nb.mp3\n");
    serializer.Deserialize(first);
    std::istringstream second("c.mp3\n");
    serializer.Deserialize(second);
    // One entry, not three: the second read drops what the first one left.
    ASSERT_EQ(serializer.GetEntries().size(), 1u);
    EXPECT_EQ(ValueOf(serializer.GetEntries()[0], LOCATION), L"c.mp3");

    // The same filled object goes through both calls, so its empty title and creator afterwards
    // show that the serializer kept nothing of the header.
    Sonvia::Services::PlaylistHeader header{L"c", L"t", L"a", L"g"};
    serializer.SetHeader(header);
    serializer.GetHeader(header);
    EXPECT_TRUE(header.title.empty() && header.creator.empty());
    std::ostringstream out;
    serializer.Serialize(out);
    // The serializer still holds c.mp3 here, so the empty output comes from writing nothing at
    // all, not from an empty list.
    EXPECT_TRUE(out.str().empty());
    EXPECT_STREQ(serializer.GetExtension(), "m3u");
    EXPECT_EQ(serializer.GetInterfaceId(), Sonvia::API::IID_ISerializable);
}
