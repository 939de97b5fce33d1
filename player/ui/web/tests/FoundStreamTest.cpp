#include "FoundStream.h"

#include <gtest/gtest.h>

namespace Sonvia::Web {
namespace {

TEST(FoundStreamTest, TitleDecodesTheFileNameAndAlwaysHasItsDot)
{
    struct Case {
        const wchar_t* address;
        const wchar_t* title;
    } cases[] = {
        {L"http://h/a/My%20Song.mp3", L"My Song.mp3"},
        {L"http://h/music.mp3/stream", L"stream."},
        {L"http://h/a.mp3?x=1", L"a.mp3?x=1"},
        {L"noslash.ogg", L"noslash.ogg"},
        // "\xC3\x9C" one character per byte, as escapes and as characters.
        {L"http://h/%C3%9Cber.mp3", L"\u00DCber.mp3"},
        {L"http://h/\u00C3\u009Cber.mp3", L"\u00DCber.mp3"},
        // Bytes that are not UTF-8: the text undecoded.
        {L"http://h/%FF%FE.mp3", L"%FF%FE.mp3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.title, FoundStream::Title(c.address)) << c.address;
}

TEST(FoundStreamTest, LocationsAreRepairedFromBytesWithAFallback)
{
    EXPECT_EQ(L"http://h/\u00DCber%20x.mp3", FoundStream::RepairLocation(L"http://h/\u00C3\u009Cber%20x.mp3"));
    // Latin-1 text that is not UTF-8 in bytes, and a character above 255:
    // never an empty location.
    EXPECT_EQ(L"http://h/caf\u00E9.mp3", FoundStream::RepairLocation(L"http://h/caf\u00E9.mp3"));
    EXPECT_EQ(L"http://h/\u4E2D.mp3", FoundStream::RepairLocation(L"http://h/\u4E2D.mp3"));
}

TEST(FoundStreamTest, PathNameUsesThePathAlone)
{
    EXPECT_EQ(L"Other%20Song", FoundStream::PathName(L"http://h:80/x/Other%20Song.mp3?a=b.c#f.g"));
    EXPECT_EQ(L"stream", FoundStream::PathName(L"http://h/stream"));
    const FoundStream::FileName parts = FoundStream::Split(L"http://h/a.b.m3u?x=1");
    EXPECT_EQ(L"a.b", parts.name);
    EXPECT_EQ(L"m3u?x=1", parts.extension);
}

}  // namespace
}  // namespace Sonvia::Web
