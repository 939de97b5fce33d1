/*
 * Table-driven checks of the helpers that classify, encode, split and compare song locations. Each
 * test walks a table of written forms and expected results, and the failing input is streamed into
 * the message so that a broken row can be found. The tests share no state and can run in any
 * order. Together they fix one set of rules: the scheme decides whether a location is a web one, a
 * web location's query and fragment are kept out of its file name, and letter case is folded for
 * ASCII only.
 */
#include "WebLocation.h"

#include <gtest/gtest.h>

namespace {

using sonvia::EncodedWebLocation;
using sonvia::IsWebLocation;

TEST(WebLocation, TheSchemeAloneDecidesInAnyLetterCase)
{
    const struct {
        const char* location;
        bool web;
    } cases[] = {
        {"http://host/a.mp3", true},
        {"HTTP://host/a.mp3", true},
        {"hTtPs://host/a.mp3", true},
        {"https://host/list.m3u?x=1", true},
        {"ftp://host/a.mp3", true},
        {"FTP://host/a.mp3", true},
        // A web scheme without an authority names nothing on this machine.
        {"http:/etc/passwd", true},
        {"https:a.mp3", true},
        {"http:", true},
        {"file:///music/a.mp3", false},
        {"sns://host/a.sns", false},
        {"httpx://host/a.mp3", false},
        {"xhttp://host/a.mp3", false},
        {"gopher://host/a.mp3", false},
        {"http//host/a.mp3", false},
        {" http://host/a.mp3", false},
        {"proxy?u=https://host/a.mp3", false},
        {"music/http://host/a.mp3", false},
        {"a.mp3", false},
        {"./http:/a.mp3", false},
        {"/music/http/a.mp3", false},
        {"C:\\Music\\a.mp3", false},
        {"C:/Music/a.mp3", false},
        {"Intro: Overture.mp3", false},
        {":http", false},
        {"", false},
    };
    for (const auto& c : cases) {
        const std::string narrow = c.location;
        // Widening byte by byte is enough here because the table holds ASCII only; it lets one row
        // exercise both overloads.
        const std::wstring wide(narrow.begin(), narrow.end());
        EXPECT_EQ(c.web, IsWebLocation(narrow)) << narrow;
        EXPECT_EQ(c.web, IsWebLocation(wide)) << narrow;
    }
    // A letter beyond ASCII that folds to one is no scheme letter.
    EXPECT_FALSE(IsWebLocation(std::wstring(L"\u0130ttp://host/a")));
    // U+0440 is the Cyrillic letter that looks like "p", so a comparison by appearance or by
    // truncated code would go wrong here.
    EXPECT_FALSE(IsWebLocation(std::wstring(L"htt\u0440://host/a")));
}

// Characters that may not stand raw become the percent escapes of their UTF-8 bytes, while
// delimiters and existing escapes stay. A percent sign is kept only before two hex digits: "%20"
// stays, but "%zz%4" becomes "%25zz%254".
TEST(WebLocation, WhatAUriMayNotHoldRawIsPercentEncodedAndTheRestKept)
{
    // Non-ASCII rows show the byte expansion: U+6B4C takes three UTF-8 bytes and gives %E6%AD%8C,
    // and U+1F3B5 takes four and gives %F0%9F%8E%B5. A lone surrogate such as D800 has no UTF-8
    // form and is written as U+FFFD, %EF%BF%BD.
    const struct {
        const wchar_t* written;
        const wchar_t* encoded;
    } cases[] = {
        {L"http://host/my song.mp3", L"http://host/my%20song.mp3"},
        {L"http://host/my%20song.mp3", L"http://host/my%20song.mp3"},
        {L"http://host/caf\u00e9/\u6b4c.mp3", L"http://host/caf%C3%A9/%E6%AD%8C.mp3"},
        {L"http://host/\U0001F3B5.mp3", L"http://host/%F0%9F%8E%B5.mp3"},
        {L"http://user:pw@host:8000/a b.mp3?q=a b&x=%41#part two",
         L"http://user:pw@host:8000/a%20b.mp3?q=a%20b&x=%41#part%20two"},
        {L"http://host/[a]/!$&'()*+,;=~-._:@/?/", L"http://host/[a]/!$&'()*+,;=~-._:@/?/"},
        {L"http://host/a\"<>\\^`{|}.mp3", L"http://host/a%22%3C%3E%5C%5E%60%7B%7C%7D.mp3"},
        {L"http://host/100%.mp3", L"http://host/100%25.mp3"},
        {L"http://host/%zz%4", L"http://host/%25zz%254"},
        {L"http://host/a\tb\x7F", L"http://host/a%09b%7F"},
        {L"http://host/\xD800", L"http://host/%EF%BF%BD"},
        {L"", L""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.encoded, EncodedWebLocation(std::wstring_view(c.written))) << c.written;
        // Encoding twice changes nothing.
        EXPECT_EQ(c.encoded, EncodedWebLocation(std::wstring_view(c.encoded))) << c.written;
    }
    // UTF-8 bytes are escaped as they are.
    EXPECT_EQ("http://host/caf%C3%A9%20x", EncodedWebLocation(std::string_view("http://host/caf\xC3\xA9 x")));
}

}  // namespace

// For a web location the query and fragment must be cut off before the last slash is looked for.
// In "good.SNA?sig=a/b.mp3&e=1" the other order would find the slash inside the query and report
// "b.mp3&e=1" as the name.
TEST(WebLocation, AWebLocationsKindIsReadFromItsPathAlone)
{
    const struct {
        const wchar_t* location;
        const wchar_t* name;
        const wchar_t* extension;
    } cases[] = {
        {L"http://host/v/good.sns", L"good.sns", L"sns"},
        // A signed download link: the query is no part of the name.
        {L"http://host/v/good.sns?token=abc", L"good.sns", L"sns"},
        {L"https://host/v/good.SNA?sig=a/b.mp3&e=1", L"good.SNA", L"SNA"},
        {L"http://host/v/good.sns#part.mp3", L"good.sns", L"sns"},
        {L"http://host/v/good.sns?a=b#c.d", L"good.sns", L"sns"},
        {L"http://host/list.xspf?x=1", L"list.xspf", L"xspf"},
        {L"ftp://host/a/mix.m3u#", L"mix.m3u", L"m3u"},
        {L"HTTP://host:8080/pic.PNG?w=200", L"pic.PNG", L"PNG"},
        // The host is no name, whatever it holds.
        {L"http://host.sns", L"", L""},
        {L"http://host.sns?x=a.sns", L"", L""},
        {L"http://user@host.sns#a.sns", L"", L""},
        {L"http://host/v/", L"", L""},
        {L"http://host/v/.sns", L".sns", L""},
        {L"http://host/v/a.b.sns?x", L"a.b.sns", L"sns"},
        {L"http:/etc/a.sns?x", L"a.sns", L"sns"},
        {L"http:a.pls?x", L"a.pls", L"pls"},
        // A file's name is all of it: "?" and "#" may be in it.
        {L"/music/a.sns?x", L"a.sns?x", L"sns?x"},
        {L"/music/mix#1.m3u", L"mix#1.m3u", L"m3u"},
        {L"a.mp3", L"a.mp3", L"mp3"},
        {L"/music.d/a", L"a", L""},
        {L"sns://host/a.sns", L"a.sns", L"sns"},
        {L"", L"", L""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.name, sonvia::LocationFileName(c.location)) << c.location;
        // The extension comes back without its dot and in its written case, "SNA" for "good.SNA";
        // lowering is left to LocationLowerExtension.
        EXPECT_EQ(c.extension, sonvia::LocationExtension(c.location)) << c.location;
    }
}

// Decisions by extension compare it in lower case: only ASCII letters change.
TEST(WebLocation, AnExtensionIsComparedInLowerCase)
{
    // The row with U+00C4 and U+00D6 expects both letters back unchanged, which a locale-aware
    // lowering could break.
    const struct {
        const wchar_t* location;
        const wchar_t* lowered;
    } cases[] = {
        {L"http://h/lists/WEB3.XSPF", L"xspf"},
        {L"http://h/WEB3.PLS?sig=x", L"pls"},
        {L"/music/STREAM.MP3", L"mp3"},
        {L"/music/Mix.M3u8", L"m3u8"},
        {L"/music/a.\u00C4\u00D6", L"\u00C4\u00D6"},
        {L"/music/a", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.lowered, sonvia::LocationLowerExtension(c.location)) << c.location;
}

// A location is a song's identity as written: only a web location's scheme
// and host are read in any letter case.
TEST(WebLocation, TwoLocationsAreTheSameOnlyAsWrittenButForAWebLocationsSchemeAndHost)
{
    // The host begins after the last "@" of the authority and ends at the first "/", "?" or "#".
    // So "a@b@Host" equals "a@b@HOST", but "a@B@host" differs from "a@b@host", because "a@B" is
    // user information and keeps its case.
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"/music/Case.mp3", "/music/Case.mp3", true},
        {"/music/Case.mp3", "/music/case.mp3", false},
        {"/Music/a.mp3", "/music/a.mp3", false},
        {"/music/A\xC3\x84.mp3", "/music/a\xC3\xA4.mp3", false},
        {"/music/a.mp3", "/music/a.mp3 ", false},
        {"C:/Music/a.mp3", "c:/music/a.mp3", false},
        {"sns://Host/a.sns", "sns://host/a.sns", false},
        {"file:///music/A.mp3", "FILE:///music/A.mp3", false},
        {"http://host/a.mp3", "HTTP://HOST/a.mp3", true},
        {"hTTps://Radio.Example:8000/live", "https://radio.example:8000/live", true},
        {"FTP://Host/a.mp3", "ftp://host/a.mp3", true},
        {"http://host/Case.mp3", "http://host/case.mp3", false},
        {"http://HOST/Case.mp3", "http://host/case.mp3", false},
        {"http://host/a.mp3?File=A", "http://host/a.mp3?file=a", false},
        {"http://host/a.mp3#Part", "http://host/a.mp3#part", false},
        {"http://host?Q", "HTTP://HOST?Q", true},
        {"http://host#F", "http://HOST#f", false},
        {"http://User:Pw@Host/a", "http://User:Pw@host/a", true},
        {"http://User:Pw@Host/a", "http://user:pw@Host/a", false},
        {"http://a@b@Host/a", "http://a@b@HOST/a", true},
        {"http://a@B@host/a", "http://a@b@host/a", false},
        // Without a host only the scheme folds.
        {"HTTP:/etc/a.mp3", "http:/etc/a.mp3", true},
        {"http:/Etc/a.mp3", "http:/etc/a.mp3", false},
        {"http:", "HTTP:", true},
        {"http:/", "HTTP:/", true},
        {"http://h\xC3\x84/a", "http://h\xC3\xA4/a", false},
        {"http://host/a", "/music/a", false},
        {"", "", true},
    };
    for (const auto& c : cases) {
        const std::string a = c.a;
        const std::string b = c.b;
        EXPECT_EQ(c.same, sonvia::SameLocation(a, b)) << a << " / " << b;
        // The swapped call checks that the comparison is symmetric, which an identity test must
        // be.
        EXPECT_EQ(c.same, sonvia::SameLocation(b, a)) << b << " / " << a;
        // Each byte becomes one wide character, so the bytes C3 84 stay two units here and are not
        // decoded to U+00C4. The real wide letter is therefore checked separately after the loop.
        const std::wstring wideA(a.begin(), a.end());
        const std::wstring wideB(b.begin(), b.end());
        EXPECT_EQ(c.same, sonvia::SameLocation(wideA, wideB)) << a << " / " << b;
    }
    // A letter beyond ASCII in a host is taken as written.
    EXPECT_FALSE(sonvia::SameLocation(std::wstring(L"http://\u00C4/a"), std::wstring(L"http://\u00E4/a")));
}
