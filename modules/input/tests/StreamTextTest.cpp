// Texts about and from internet streams.
#include "StreamText.h"

#include <gtest/gtest.h>

namespace {

using namespace sonvia::input;

TEST(StreamText, UrlsLoseCredentialsQueryAndFragment)
{
    EXPECT_EQ(L"http://host:8000/live.mp3", RedactedUrl(L"http://user:secret@host:8000/live.mp3?token=1#x"));
    EXPECT_EQ(L"ftp://host/a@b.mp3", RedactedUrl(L"ftp://me@host/a@b.mp3"));
    EXPECT_EQ(L"https://host", RedactedUrl(L"https://u:p@host?q"));
    EXPECT_EQ(L"http://127.0.0.1:80/a.mp3", RedactedUrl(L"http://127.0.0.1:80/a.mp3"));
}

TEST(StreamText, StationTextsAreUtf8OrElseLatin1)
{
    EXPECT_EQ(L"Caf\u00e9 \u266b", StationText("Caf\xc3\xa9 \xe2\x99\xab"));
    EXPECT_EQ(L"Caf\u00e9 \u00ff", StationText("Caf\xe9 \xff"));
    EXPECT_EQ(L"\u00c3", StationText("\xc3"));  // a cut-off sequence is Latin-1
}

TEST(StreamText, TheTitleIsTakenWholeUpToItsEnd)
{
    EXPECT_EQ(L"Artist - Song", StreamTitle("StreamTitle='Artist - Song';StreamUrl='';"));
    EXPECT_EQ(L"It's 'quoted'", StreamTitle("StreamTitle='It's 'quoted'';"));
    EXPECT_EQ(L"Open end", StreamTitle("StreamTitle='Open end"));
    EXPECT_EQ(L"", StreamTitle("StreamTitle='';"));
    EXPECT_EQ(L"", StreamTitle("StreamUrl='x';"));
}

TEST(StreamText, TheLastIcyNameLineNamesTheStation)
{
    const char headers[] = "ICY 200 OK\0icy-name: First\0icy-genre: x\0icy-name: Radio \xc3\xa9\0";
    EXPECT_EQ(L"Radio \u00e9", StationName(headers));
    EXPECT_EQ(L"", StationName("content-type: audio/mpeg\0"));
    EXPECT_EQ(L"", StationName(nullptr));
}

TEST(StreamText, TheIcyBrLineGivesTheStationsBitRate)
{
    EXPECT_EQ(192u, StationBitRate("ICY 200 OK\0icy-br: 192\0"));
    EXPECT_EQ(128u, StationBitRate("icy-br: 128,128\0"));
    EXPECT_EQ(0u, StationBitRate("icy-br: lots\0"));
    EXPECT_EQ(0u, StationBitRate("icy-name: x\0"));
    EXPECT_EQ(0u, StationBitRate(nullptr));
}

}  // namespace
