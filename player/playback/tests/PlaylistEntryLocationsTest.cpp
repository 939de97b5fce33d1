#include "formats/PlaylistEntryLocations.h"
#include "helpers/UriReference.h"

#include "PlaybackTestSupport.h"

#include <map>
#include <unistd.h>

using namespace Sonvia::API;
using Sonvia::Services::PlaylistEntryLocations;
using Sonvia::Services::ResolveUriReference;
using PlaybackTest::ValueOf;
using PlaybackTest::W;
using Entry = PlaylistEntryLocations::Entry;

TEST(PlaylistEntryLocationsTest, EntriesPointFromWhereTheListIs)
{
    const struct {
        const char* what;
        std::wstring list;
        std::wstring extension;
        std::wstring written;
        std::wstring resolved;  // "" when it names nothing
    } cases[] = {
        {"a relative path joins the list's folder", L"/m/lists/mix.m3u", L"m3u", L"01.mp3", L"/m/lists/01.mp3"},
        {"dot segments and doubled slashes go", L"/m/lists/mix.m3u", L"m3u", L"./sub//../../b c.mp3", L"/m/b c.mp3"},
        {"no climbing above the root", L"/mix.m3u", L"m3u", L"../../a.mp3", L"/a.mp3"},
        {"backslashes of another system are folders", L"/m/mix.pls", L"pls", L"sub\\a.mp3", L"/m/sub/a.mp3"},
        {"an absolute path stays", L"/m/mix.m3u", L"M3U", L"/x/a.mp3", L"/x/a.mp3"},
        {"a path is not decoded", L"/m/mix.m3u", L"m3u", L"a%20b.mp3", L"/m/a%20b.mp3"},
        {"a word and a colon make no scheme", L"/m/mix.m3u", L"m3u", L"Intro: Overture.mp3",
         L"/m/Intro: Overture.mp3"},
        {"a drive path stays as written", L"/m/mix.m3u", L"m3u", L"C:\\Music\\a.mp3", L"C:\\Music\\a.mp3"},
        {"file:// becomes the local path, decoded", L"/m/mix.m3u", L"m3u", L"file:///n/b%20c.flac", L"/n/b c.flac"},
        {"file://localhost too", L"/m/mix.m3u", L"m3u", L"FILE://localhost/n/%C3%A9.mp3", L"/n/\u00E9.mp3"},
        {"a file on another host names nothing", L"/m/mix.m3u", L"m3u", L"file://server/n/a.mp3", L""},
        {"an escape that makes no UTF-8 names nothing", L"/m/mix.m3u", L"m3u", L"file:///n/%FF.mp3", L""},
        {"web addresses stay as written", L"/m/mix.m3u", L"m3u", L"http://h/a%20b.mp3", L"http://h/a%20b.mp3"},
        {"an XSPF location is decoded", L"/m/mix.xspf", L"xspf", L"sub/b%20c.flac", L"/m/sub/b c.flac"},
        {"an XSPF web address is not", L"/m/mix.xspf", L"xspf", L"https://h/b%20c.flac", L"https://h/b%20c.flac"},
        {"an XSPF reference to another host names nothing", L"/m/mix.xspf", L"xspf", L"//h/a.mp3", L""},
        {"a list from the web: relative entries are its addresses", L"http://h/l/mix.m3u?x=1", L"m3u",
         L"../a b.mp3", L"http://h/a b.mp3"},
        {"a list from the web: a local path stays as written", L"http://h/l/mix.pls", L"pls", L"/etc/passwd",
         L"/etc/passwd"},
        {"a list from the web: an XSPF reference keeps its escapes", L"http://h/l/mix.xspf", L"xspf",
         L"b%20c.flac", L"http://h/l/b%20c.flac"},
        {"a list given as a file URI", L"file:///m/l/mix.m3u", L"m3u", L"a.mp3", L"/m/l/a.mp3"},
        {"a raw line break in an XSPF location names nothing", L"http://h/l/mix.xspf", L"xspf",
         L"a\n(0:0:0) | ERROR | b.mp3", L""},
        {"nor in an address", L"/m/mix.m3u", L"m3u", L"http://h/a\rb.mp3", L""},
        {"a control character in a path is the file's", L"/m/mix.m3u", L"m3u", L"a\tb.mp3", L"/m/a\tb.mp3"},
        {"nothing written", L"/m/mix.m3u", L"m3u", L"", L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PlaylistEntryLocations(c.list, c.extension).Resolve(c.written), c.resolved);
    }

    // A list named relative to the working folder.
    char folder[4096];
    ASSERT_NE(getcwd(folder, sizeof folder), nullptr);
    EXPECT_EQ(PlaylistEntryLocations(L"lists/mix.m3u", L"m3u").Resolve(L"a.mp3"),
              W(folder) + (std::string(folder) == "/" ? L"" : L"/") + L"lists/a.mp3");
}

TEST(PlaylistEntryLocationsTest, XmlBasesAddUpAsUriReferences)
{
    EXPECT_EQ(ResolveUriReference("http://h/a/b", "../c"), "http://h/c");
    EXPECT_EQ(ResolveUriReference("http://h/a/b?q", "?r#f"), "http://h/a/b?r#f");
    EXPECT_EQ(ResolveUriReference("http://h/a/", "/x"), "http://h/x");
    EXPECT_EQ(ResolveUriReference("http://h", "x"), "http://h/x");
    EXPECT_EQ(ResolveUriReference("file:///m/", "sub/a%20b.mp3"), "file:///m/sub/a%20b.mp3");
    EXPECT_EQ(ResolveUriReference("lists/", "music/"), "lists/music/");
    EXPECT_EQ(ResolveUriReference("lists/", "../../a"), "../a");
    EXPECT_EQ(ResolveUriReference("", "a"), "a");
    EXPECT_EQ(ResolveUriReference("http://h/a", "ftp://g/b"), "ftp://g/b");
}

TEST(PlaylistEntryLocationsTest, AnEntryBecomesASongRecordOrIsToldWhyNot)
{
    PlaybackTest::TempFolder folder;
    PlaybackTest::WriteFile(folder.File("here.mp3"), "x");
    const PlaylistEntryLocations seconds(folder.WideFile("mix.m3u"), L"m3u");
    const PlaylistEntryLocations milliseconds(folder.WideFile("mix.xspf"), L"xspf");
    const PlaylistEntryLocations web(L"http://h/l/mix.m3u", L"m3u");
    const std::wstring here = folder.WideFile("here.mp3");
    const struct {
        const char* what;
        const PlaylistEntryLocations& list;
        std::map<Metadata_Type, std::wstring> record;
        Entry expected;
        std::wstring location, name, time;  // "(absent)" for a key not set
    } cases[] = {
        {"a title stays, seconds become milliseconds", seconds,
         {{LOCATION, L"here.mp3"}, {NAME, L"Intro: Overture"}, {TIME, L"215"}}, Entry::Ready,
         folder.WideFile("here.mp3"), L"Intro: Overture", L"215000"},
        {"-1 is unknown or a stream", seconds, {{LOCATION, L"http://radio/live"}, {NAME, L""}, {TIME, L"-1"}},
         Entry::Ready, L"http://radio/live", L"live", L"-1000"},
        {"fractions of seconds; a name that repeats the location is the file's", seconds,
         {{LOCATION, L"here.mp3"}, {NAME, L"here.mp3"}, {TIME, L"2.5"}}, Entry::Ready, folder.WideFile("here.mp3"),
         L"here", L"2500"},
        {"a time that is no number goes", seconds, {{LOCATION, L"here.mp3"}, {TIME, L"soon"}}, Entry::Ready,
         folder.WideFile("here.mp3"), L"here", L"(absent)"},
        {"XSPF times are milliseconds already; web names are decoded", milliseconds,
         {{LOCATION, L"http://h/My%20Song.mp3"}, {NAME, L"http://h/My%20Song.mp3"}, {TIME, L"215000"}},
         Entry::Ready, L"http://h/My%20Song.mp3", L"My Song", L"215000"},
        {"a local file that does not exist", seconds, {{LOCATION, L"gone.mp3"}, {NAME, L"Gone"}}, Entry::Missing,
         L"gone.mp3", L"Gone", L"(absent)"},
        {"a numbered gap of a PLS list", seconds, {}, Entry::NoLocation, L"(absent)", L"(absent)", L"(absent)"},
        {"a file on another host", seconds, {{LOCATION, L"file://server/a.mp3"}}, Entry::NoLocation,
         L"file://server/a.mp3", L"(absent)", L"(absent)"},
        {"a NUL would cut the path short", seconds, {{LOCATION, here + std::wstring(1, L'\0') + L"x"}},
         Entry::NoLocation, here + std::wstring(1, L'\0') + L"x", L"(absent)", L"(absent)"},
        {"a list from the web: a file of this machine that exists", web, {{LOCATION, here}}, Entry::NotWeb, here,
         L"(absent)", L"(absent)"},
        {"a list from the web: one that does not", web, {{LOCATION, L"/no/such.mp3"}}, Entry::NotWeb,
         L"/no/such.mp3", L"(absent)", L"(absent)"},
        {"a list from the web: a file URI", web, {{LOCATION, L"file://" + here}}, Entry::NotWeb, L"file://" + here,
         L"(absent)", L"(absent)"},
        {"a list from the web: another scheme", web, {{LOCATION, L"rtsp://h/live"}}, Entry::NotWeb,
         L"rtsp://h/live", L"(absent)", L"(absent)"},
        {"a list from the web: https and ftp are web locations", web, {{LOCATION, L"HTTPS://h/a.mp3"}},
         Entry::Ready, L"HTTPS://h/a.mp3", L"a", L"(absent)"},
        {"a list from the web: a relative entry is beside it", web, {{LOCATION, L"a.mp3"}, {TIME, L"3"}},
         Entry::Ready, L"http://h/l/a.mp3", L"a", L"3000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MetaMap record;
        record.insert(c.record.begin(), c.record.end());
        std::wstring why;
        EXPECT_EQ(c.list.Prepare(record, why), c.expected);
        EXPECT_EQ(why.empty(), c.expected == Entry::Ready) << Sonvia::Helpers::ToUtf8(why);
        EXPECT_EQ(ValueOf(record, LOCATION), c.location);
        EXPECT_EQ(ValueOf(record, NAME), c.name);
        EXPECT_EQ(ValueOf(record, TIME), c.time);
    }
}

TEST(PlaylistEntryLocationsTest, WhatIsWrongWithAnEntryIsQuotedForTheLog)
{
    const PlaylistEntryLocations web(L"ftp://h/l/mix.m3u", L"m3u");
    MetaMap record;
    record[LOCATION] = L"/tmp/a\n    (0:0:0) | ERROR | forged";
    std::wstring why;
    EXPECT_EQ(web.Prepare(record, why), Entry::NotWeb);
    EXPECT_EQ(why, L"\"/tmp/a\\n    (0:0:0) | ERROR | forged\" is not a web location");
}
