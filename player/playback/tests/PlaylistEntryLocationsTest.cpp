/*
 * Checks how an entry written in a playlist becomes a location to play, or is turned down with a
 * reason. A PlaylistEntryLocations is built from the list's own location and its extension, which
 * together decide how an entry is read. Resolve works on the written text alone, while Prepare
 * takes a whole song record, changes it in place and can ask a callback whether a local file
 * plays. Most tests are tables whose rows run through one loop, so a new case is usually a new
 * row.
 */
#include "formats/PlaylistEntryLocations.h"
#include "helpers/UriReference.h"

#include "PlaybackTestSupport.h"

#include <filesystem>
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
        // Given apart from the list's location, which may end in a query, and accepted in capitals
        // too. It decides the decoding: "%20" in a path stays in an m3u list but becomes a space
        // in an xspf one.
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
        {"an escape that makes no UTF-8 is a byte of the name", L"/m/mix.m3u", L"m3u", L"file:///n/%FF.mp3",
         L"/n/\U001000FF.mp3"},
        {"web addresses stay as written", L"/m/mix.m3u", L"m3u", L"http://h/a%20b.mp3", L"http://h/a%20b.mp3"},
        {"in any letter case", L"/m/mix.m3u", L"m3u", L"HTTPS://h/a b.mp3", L"HTTPS://h/a b.mp3"},
        {"a web scheme without a host is no file of the list's folder", L"/m/mix.m3u", L"m3u", L"http:/etc/passwd",
         L"http:/etc/passwd"},
        {"nor in an XSPF list", L"/m/mix.xspf", L"xspf", L"Ftp:a.mp3", L"Ftp:a.mp3"},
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
        // Names the row in a failure message; as EXPECT_EQ does not stop the test, the remaining
        // rows still run.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PlaylistEntryLocations(c.list, c.extension).Resolve(c.written), c.resolved);
    }

    // A list named relative to the working folder.
    char folder[4096];
    // An ASSERT, because the buffer holds nothing usable when getcwd fails and the next check
    // reads it.
    ASSERT_NE(getcwd(folder, sizeof folder), nullptr);
    // In the root folder the joining slash is left out, or the expected path would begin with two.
    EXPECT_EQ(PlaylistEntryLocations(L"lists/mix.m3u", L"m3u").Resolve(L"a.mp3"),
              W(folder) + (std::string(folder) == "/" ? L"" : L"/") + L"lists/a.mp3");
}

TEST(PlaylistEntryLocationsTest, XmlBasesAddUpAsUriReferences)
{
    // The base's last segment, "b", is dropped before "../" climbs out of "a", which leaves the
    // root.
    EXPECT_EQ(ResolveUriReference("http://h/a/b", "../c"), "http://h/c");
    // A reference that is only a query keeps the base's whole path, "b" included, and replaces
    // just the old query.
    EXPECT_EQ(ResolveUriReference("http://h/a/b?q", "?r#f"), "http://h/a/b?r#f");
    EXPECT_EQ(ResolveUriReference("http://h/a/", "/x"), "http://h/x");
    // A host with no path after it still needs a slash before the joined name.
    EXPECT_EQ(ResolveUriReference("http://h", "x"), "http://h/x");
    // Escapes stay as they are at this level, so a base can be joined several times without
    // decoding anything twice.
    EXPECT_EQ(ResolveUriReference("file:///m/", "sub/a%20b.mp3"), "file:///m/sub/a%20b.mp3");
    EXPECT_EQ(ResolveUriReference("lists/", "music/"), "lists/music/");
    // The first "../" cancels "lists/" and the second has nothing left to cancel. A relative base
    // has no root to stop at, so it is kept for a later join.
    EXPECT_EQ(ResolveUriReference("lists/", "../../a"), "../a");
    EXPECT_EQ(ResolveUriReference("", "a"), "a");
    // A reference with a scheme of its own ignores the base altogether.
    EXPECT_EQ(ResolveUriReference("http://h/a", "ftp://g/b"), "ftp://g/b");
}

TEST(PlaylistEntryLocationsTest, AnEntryBecomesASongRecordOrIsToldWhyNot)
{
    PlaybackTest::TempFolder folder;
    PlaybackTest::WriteFile(folder.File("here.mp3"), "x");
    // A folder named like a web scheme holds a file the entry "http:/here.mp3" would name as a path.
    std::filesystem::create_directory(folder.File("http:"));
    PlaybackTest::WriteFile(folder.File("http:/here.mp3"), "x");
    // The first two lists lie in the same folder and differ in their unit of time: 215 in the m3u
    // list and 215000 in the xspf one both give 215000 milliseconds.
    const PlaylistEntryLocations seconds(folder.WideFile("mix.m3u"), L"m3u");
    const PlaylistEntryLocations milliseconds(folder.WideFile("mix.xspf"), L"xspf");
    const PlaylistEntryLocations web(L"http://h/l/mix.m3u", L"m3u");
    const std::wstring here = folder.WideFile("here.mp3");
    // No audio check is passed in these rows, so a local file only has to exist: "here.mp3" holds
    // a single "x" and is still Ready. A missing name, or one that repeats the location, comes
    // from the last part of the address without its extension, decoded for the web:
    // "My%20Song.mp3" gives "My Song". For a list from the web, a path of this machine gets the
    // same NotWeb whether the file exists or not.
    const struct {
        const char* what;
        // A reference, so the lists above must outlive the table.
        const PlaylistEntryLocations& list;
        std::map<Metadata_Type, std::wstring> record;
        Entry expected;
        // On Ready the location is the resolved one; on any other result it stays as the list
        // wrote it, such as "gone.mp3" without its folder.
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
        {"a web scheme without a host is a stream, not a file beside the list", seconds,
         {{LOCATION, L"http:/here.mp3"}}, Entry::Ready, L"http:/here.mp3", L"here", L"(absent)"},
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
        // Prepare changes the record it is given, so each row starts with a new one.
        MetaMap record;
        record.insert(c.record.begin(), c.record.end());
        std::wstring why;
        EXPECT_EQ(c.list.Prepare(record, why), c.expected);
        // The reason is filled in exactly when the entry is turned down, so a caller may log it
        // without looking at the result.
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
    // The line break and the text after it imitate a log line of their own.
    record[LOCATION] = L"/tmp/a\n    (0:0:0) | ERROR | forged";
    std::wstring why;
    EXPECT_EQ(web.Prepare(record, why), Entry::NotWeb);
    // The break comes out as a backslash and an "n", two characters, so the whole entry stays on
    // one line of the log.
    EXPECT_EQ(why, L"\"/tmp/a\\n    (0:0:0) | ERROR | forged\" is not a web location");
}

TEST(PlaylistEntryLocationsTest, AnEntryTakesItsFirstLocationThatPlaysWithWhatItsFileTells)
{
    PlaybackTest::TempFolder folder;
    PlaybackTest::WriteFile(folder.File("song.mp3"), "audio");
    PlaybackTest::WriteFile(folder.File("text.mp3"), "text");
    PlaybackTest::WriteFile(folder.File("closed.mp3"), "audio");
    PlaybackTest::WriteFile(folder.File("mix.m3u"), "mix.m3u\n");
    // Takes away all permissions, for the unreadable file checked after the table.
    chmod(folder.File("closed.mp3").c_str(), 0);
    mkdir(folder.File("sub").c_str(), 0755);
    const PlaylistEntryLocations list(folder.WideFile("mix.m3u"), L"m3u");
    const PlaylistEntryLocations xspf(folder.WideFile("mix.xspf"), L"xspf");
    const PlaylistEntryLocations web(L"http://h/l/mix.xspf", L"xspf");
    // The engine stands in: only song.mp3 is audio, with these tags.
    std::vector<std::wstring> opened;
    // Notes each path before judging it, so refused files are in `opened` too. It decides by path
    // alone; what the files contain plays no part.
    const PlaylistEntryLocations::AudioCheck playable = [&](const std::wstring& path, MetaMap& tags) {
        opened.push_back(path);
        if (path != folder.WideFile("song.mp3"))
            return false;
        // These go into a map that Prepare hands over, and the rows show which of them reach the
        // record: only values the list left out or did not know.
        tags[NAME] = L"Tagged";
        tags[ARTIST] = L"Band";
        tags[TIME] = L"3000";
        tags[CHANNELS] = L"2";
        return true;
    };
    const bool root = geteuid() == 0;
    const struct {
        const char* what;
        const PlaylistEntryLocations& list;
        std::map<Metadata_Type, std::wstring> record;
        // Tried in this order after the record's own LOCATION, until one can be had.
        std::vector<std::wstring> others;
        Entry expected;
        std::wstring location, name, artist, time;  // "(absent)" for a key not set
        // The exact paths handed to the audio check, in order. An empty list proves that a folder,
        // a device or a web address was settled without opening anything.
        std::vector<std::wstring> opened;
    } cases[] = {
        {"a file the engine plays: its tags fill what the list leaves out", list,
         {{LOCATION, L"song.mp3"}}, {}, Entry::Ready, folder.WideFile("song.mp3"), L"Tagged", L"Band", L"3000",
         {folder.WideFile("song.mp3")}},
        {"what the list says stays", list, {{LOCATION, L"song.mp3"}, {NAME, L"Mine"}, {TIME, L"2"}}, {}, Entry::Ready,
         folder.WideFile("song.mp3"), L"Mine", L"Band", L"2000", {folder.WideFile("song.mp3")}},
        {"a length the list does not know is the file's", list,
         {{LOCATION, L"song.mp3"}, {NAME, L"song.mp3"}, {TIME, L"-1"}}, {}, Entry::Ready, folder.WideFile("song.mp3"),
         L"Tagged", L"Band", L"3000", {folder.WideFile("song.mp3")}},
        {"a file it cannot play", list, {{LOCATION, L"text.mp3"}}, {}, Entry::NotAudio, L"text.mp3", L"(absent)",
         L"(absent)", L"(absent)", {folder.WideFile("text.mp3")}},
        {"the list itself", list, {{LOCATION, L"mix.m3u"}}, {}, Entry::NotAudio, L"mix.m3u", L"(absent)", L"(absent)",
         L"(absent)", {folder.WideFile("mix.m3u")}},
        {"a folder is never opened", list, {{LOCATION, L"sub"}}, {}, Entry::Folder, L"sub", L"(absent)", L"(absent)",
         L"(absent)", {}},
        {"a device is never opened", list, {{LOCATION, L"/dev/null"}}, {}, Entry::NotAudio, L"/dev/null",
         L"(absent)", L"(absent)", L"(absent)", {}},
        {"an XSPF track's first location is gone, its second plays", xspf,
         {{LOCATION, L"gone.mp3"}, {NAME, L"gone.mp3"}}, {L"text.mp3", L"song.mp3", L"http://h/x.mp3"}, Entry::Ready,
         folder.WideFile("song.mp3"), L"Tagged", L"Band", L"3000",
         {folder.WideFile("text.mp3"), folder.WideFile("song.mp3")}},
        {"a web location can be had as it is", xspf, {{LOCATION, L"gone.mp3"}}, {L"http://h/x.mp3"}, Entry::Ready,
         L"http://h/x.mp3", L"x", L"(absent)", L"(absent)", {}},
        {"none can be had: the first location's answer", xspf, {{LOCATION, L"gone.mp3"}}, {L"sub", L"text.mp3"},
         Entry::Missing, L"gone.mp3", L"(absent)", L"(absent)", L"(absent)", {folder.WideFile("text.mp3")}},
        {"a list from the web: no path of this machine is looked at", web,
         {{LOCATION, L"file:///etc/passwd"}}, {L"file://" + folder.WideFile("song.mp3"), L"b.mp3"}, Entry::Ready,
         L"http://h/l/b.mp3",
         L"b", L"(absent)", L"(absent)", {}},
    };
    // With a check given, a length of -1 is replaced by the file's 3000, whereas a known length of
    // 2 seconds stays as 2000. In the xspf row, "gone.mp3" does not exist, "text.mp3" is opened
    // and refused, "song.mp3" plays, and the web address after it is not needed. When all fail,
    // the first location's result is returned, so a missing file stays Missing even though a later
    // one was NotAudio.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MetaMap record;
        record.insert(c.record.begin(), c.record.end());
        // The callback appends to this one vector, so paths left from the row before would make
        // the comparison fail.
        opened.clear();
        std::wstring why;
        EXPECT_EQ(c.list.Prepare(record, why, playable, c.others), c.expected);
        EXPECT_EQ(why.empty(), c.expected == Entry::Ready) << Sonvia::Helpers::ToUtf8(why);
        EXPECT_EQ(ValueOf(record, LOCATION), c.location);
        EXPECT_EQ(ValueOf(record, NAME), c.name);
        EXPECT_EQ(ValueOf(record, ARTIST), c.artist);
        EXPECT_EQ(ValueOf(record, TIME), c.time);
        EXPECT_EQ(opened, c.opened);
    }

    // A file that cannot be read is not opened either (root reads every file).
    MetaMap closed;
    closed[LOCATION] = L"closed.mp3";
    std::wstring why;
    opened.clear();
    // The result is the same for every user: without root rights the file is turned down before
    // the check, and as root the check is called and refuses it, as the path is not that of
    // song.mp3.
    EXPECT_EQ(list.Prepare(closed, why, playable), Entry::NotAudio);
    EXPECT_EQ(opened.empty(), !root);

    // How a left-out entry is named: from the list's folder when it is in it.
    EXPECT_EQ(list.Shown(folder.WideFile("sub/a.mp3")), L"sub/a.mp3");
    EXPECT_EQ(list.Shown(L"/elsewhere/a.mp3"), L"/elsewhere/a.mp3");
    // An address is shown whole even when it lies beside the list; only paths in a local list's
    // folder are shortened.
    EXPECT_EQ(web.Shown(L"http://h/l/a.mp3"), L"http://h/l/a.mp3");
}
