#include "SourceName.h"

#include <gtest/gtest.h>

namespace {

using namespace sonvia::input;

TEST(SourceName, LoadExtensionIsTheLowerCasedExtensionOfWhatTheNameNames)
{
    EXPECT_EQ(L"mp3", LoadExtension(L"/music/Song.MP3"));
    EXPECT_EQ(L"", LoadExtension(L"/music/ReadMe"));
    EXPECT_EQ(L"", LoadExtension(L"/music.d/ReadMe"));
    EXPECT_EQ(L"m3u", LoadExtension(L"list.m3u"));
    EXPECT_EQ(L"", LoadExtension(L"trailing."));
    EXPECT_EQ(L"mp3", LoadExtension(L"ftp://host/a.MP3?sig=b.txt"));
}

TEST(SourceName, StreamsAreNamedByTheirWebSchemeInAnyLetterCase)
{
    for (const wchar_t* name : {L"http://host/a.mp3", L"https://host/a.mp3", L"ftp://host/a", L"HTTP://host/a.mp3",
                                L"Https://host/a.mp3", L"http:/x.mp3"})
        EXPECT_TRUE(IsStreamName(name)) << name;
    for (const wchar_t* name : {L"xhttp://host/a.mp3", L"proxy?u=https://host/a.mp3", L"/music/http/a.mp3",
                                L"/music/http://a.mp3", L"file:///a.mp3", L"a.mp3"})
        EXPECT_FALSE(IsStreamName(name)) << name;
}

TEST(SourceName, DisplayNameIsTheLastPartWithoutItsExtension)
{
    EXPECT_EQ(L"Song", DisplayName(L"/music/album/Song.mp3"));
    EXPECT_EQ(L"Song", DisplayName(L"Song.flac"));
    EXPECT_EQ(L"Song.live", DisplayName(L"/a/Song.live.aiff"));
    EXPECT_EQ(L"readme", DisplayName(L"/a.b/readme"));
    EXPECT_EQ(L"stream", DisplayName(L"http://host/stream.mp3"));
}

TEST(SourceName, TypeExtensionComesFromTheLastPartOnly)
{
    EXPECT_EQ(L"xyz", TypeExtension(L"/music/track.xyz"));
    EXPECT_EQ(L"", TypeExtension(L"/music.d/track"));
    EXPECT_EQ(L"", TypeExtension(L"track"));
    EXPECT_EQ(L"OGG", TypeExtension(L"http://host/a.OGG?sig=b.mp3"));
    EXPECT_EQ(L"", TypeExtension(L"http://host.ogg"));
}

}  // namespace
