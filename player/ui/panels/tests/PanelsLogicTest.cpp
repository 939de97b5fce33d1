// The panels' rules without a window: the play bar's time text and enabling
// rules, the field menu's ids and hints, the search script and the search
// provider list's reader.
#include "logic/FieldMenuIds.h"
#include "logic/FormatTime.h"
#include "logic/PlayBarButtons.h"
#include "logic/SearchHint.h"
#include "logic/SearchProviderReader.h"
#include "logic/SearchScript.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

using namespace Sonvia::UI::Panels;

namespace {

// Whole seconds are cut, not rounded: 65432 ms is 65 s, so one minute and 05, and 999 ms still
// shows zero. There is no hour field, so 7500000 ms, 7500 s, reads as 125 minutes.
TEST(FormatTime, MinutesArePaddedWithABlankAndNeverCapped)
{
    const struct {
        int milliseconds;
        const wchar_t* text;
    } cases[] = {
        {65432, L" 1:05"}, {0, L" 0:00"}, {999, L" 0:00"}, {59999, L" 0:59"},
        {600000, L"10:00"}, {7500000, L"125:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text, FormatTime(c.milliseconds)) << c.milliseconds;
}

// n visible entries, current c, repeat r, engine (playing, paused), time t.
PlayBarButtons Buttons(int n, int c, int r, bool playing, bool paused, int t)
{
    PlayBarState state;
    state.visibleCount = n;
    state.current = c;
    state.repeat = r;
    state.playing = playing;
    state.paused = paused;
    state.time = t;
    return ComputePlayBarButtons(state);
}

TEST(PlayBarButtons, PreviousAtTheFirstEntryNeedsActivePlayRepeatOrThreeSeconds)
{
    // The threshold includes its end: 2999 ms refuses, 3000 ms allows. A paused engine has playing
    // and paused both set and counts as inactive, so it needs the three seconds like a stopped
    // one.
    const struct {
        bool playing, paused;
        int repeat, time;
        bool previous;
    } cases[] = {
        {false, false, 0, 0, false},    {false, false, 0, 2999, false}, {false, false, 0, 3000, true},
        {true, true, 0, 2999, false},   {true, true, 0, 3000, true},    {true, false, 0, 0, true},
        {false, false, 1, 0, true},     {false, false, 0, -1, true},  // negative compares as huge
    };
    for (const auto& c : cases) {
        // Entry 0 of 3 is the first but not the last, so next must stay enabled in each case and
        // only previous depends on the row.
        const PlayBarButtons b = Buttons(3, 0, c.repeat, c.playing, c.paused, c.time);
        EXPECT_EQ(c.previous, b.previous) << c.playing << c.paused << c.repeat << " " << c.time;
        EXPECT_TRUE(b.play);
        EXPECT_TRUE(b.next) << "not at the last entry";
        EXPECT_FALSE(b.disableTrack);
    }
    EXPECT_TRUE(Buttons(3, 1, 0, false, false, 0).previous) << "past the first entry";
}

TEST(PlayBarButtons, NextAtTheLastEntryNeedsActivePlayOrRepeat)
{
    // Index 2 is the last of three. The time is 0 throughout, since elapsed time has no part in
    // this rule; only unpaused play or repeat opens next.
    EXPECT_FALSE(Buttons(3, 2, 0, false, false, 0).next) << "stopped";
    EXPECT_FALSE(Buttons(3, 2, 0, true, true, 0).next) << "paused";
    EXPECT_TRUE(Buttons(3, 2, 0, true, false, 0).next) << "playing";
    EXPECT_TRUE(Buttons(3, 2, 1, false, false, 0).next) << "repeat";
    EXPECT_TRUE(Buttons(3, 1, 0, false, false, 0).next) << "not the last";
}

TEST(PlayBarButtons, AFilterThatHidesEverything)
{
    // The current entry still exists, at index 4, though the filter leaves nothing visible. That
    // alone keeps play and previous usable; next also needs the engine to be playing unpaused.
    PlayBarButtons b = Buttons(0, 4, 0, true, false, 0);
    EXPECT_TRUE(b.play && b.previous && b.next);
    EXPECT_FALSE(b.disableTrack);
    b = Buttons(0, 4, 0, true, true, 0);
    EXPECT_TRUE(b.play && b.previous);
    EXPECT_FALSE(b.next) << "paused";
    // Without a current entry or a visible one, nothing can be played. Repeat, active play and
    // five seconds elapsed, each enough in other cases, must not open a button here.
    b = Buttons(0, -1, 1, true, false, 5000);
    EXPECT_FALSE(b.play || b.previous || b.next);
    EXPECT_TRUE(b.disableTrack);
}

TEST(PlayBarButtons, NoCurrentEntryDisablesPreviousAndNext)
{
    // Visible entries are enough for play, but previous and next need a current entry to start
    // from, whatever repeat and the engine say.
    const PlayBarButtons b = Buttons(3, -1, 1, true, false, 5000);
    EXPECT_TRUE(b.play);
    EXPECT_FALSE(b.previous);
    EXPECT_FALSE(b.next);
}

TEST(FieldMenuIds, TheHighByteNamesTheTaskAndTheLowByteTheFieldPlusOne)
{
    FieldMenuIds ids;
    EXPECT_EQ((1 << 8) | 1, ids.Make(1, 0));
    EXPECT_EQ((0 << 8) | 3, ids.Make(0, 2));
    EXPECT_EQ((126 << 8) | 255, ids.Make(126, 254));
    // Both start at -1 so that the field 0 expected below can only have been written by Split.
    int task = -1;
    int field = -1;
    ASSERT_TRUE(ids.Split((1 << 8) | 1, task, field));
    EXPECT_EQ(1, task);
    EXPECT_EQ(0, field);
    // By arithmetic this id would be task 7, field 0. Split must go by the ids Make has given out,
    // not just by the bits.
    EXPECT_FALSE(ids.Split((7 << 8) | 1, task, field)) << "an id never made";
}

TEST(FieldMenuIds, OtherTasksAndFieldsGetIdsTheFormulaNeverGives)
{
    // Pairs that don't fit the two bytes draw on a reserve. Task 256 cut to a byte would collide
    // with task 0, and field 255 plus one is 256, too big for the low byte.
    FieldMenuIds ids;
    const int web = ids.Make(0, 0);
    const int plugin = ids.Make(256, 0);
    const int high = ids.Make(200, 0);
    const int many = ids.Make(3, 255);
    EXPECT_NE(web, plugin) << "task 256 is not task 0";
    for (int id : {plugin, high, many}) {
        // Formula ids have a low byte from 1 to 255, so a zero there marks the reserve and rules
        // out a clash. Id 0 itself is excluded by the next check.
        EXPECT_EQ(0, id & 0xFF) << id;
        EXPECT_GT(id, 0);
        EXPECT_LT(id, FieldMenuIds::IdLimit);
    }
    EXPECT_NE(plugin, many);
    EXPECT_EQ(plugin, ids.Make(256, 0)) << "the same pair keeps its id";
    // Seeded with the four ids above, so a clash with another task's id is caught as well as one
    // within task 9.
    std::set<int> seen{web, plugin, high, many};
    // Fields 0 to 254 take formula ids; the 45 from 255 to 299 use the reserve.
    for (int f = 0; f < 300; ++f) {
        const int id = ids.Make(9, f);
        if (id < 0)
            break;
        EXPECT_TRUE(seen.insert(id).second) << f;
        EXPECT_LT(id, FieldMenuIds::IdLimit);
    }
    int task = 0;
    int field = 0;
    ASSERT_TRUE(ids.Split(plugin, task, field));
    EXPECT_EQ(256, task);
    EXPECT_EQ(0, field);
    // Clear makes Split forget the pairs and gives the whole reserve back, which the loop below
    // relies on when it expects ids from 1 << 8 upward.
    ids.Clear();
    EXPECT_FALSE(ids.Split(plugin, task, field));
    // The reserve holds 127 ids, 256 to 32512 in steps of 256, handed out in order. The 128th
    // request gets -1.
    for (int n = 1; n <= 127; ++n)
        EXPECT_EQ(n << 8, ids.Make(1000 + n, 0));
    EXPECT_EQ(-1, ids.Make(5000, 0)) << "no id left: no item rather than a shared id";
}

TEST(SearchHint, DescriptionThenNameThenContext)
{
    EXPECT_EQ(L"Search the music", FieldText("Search the music", "Music", 0));
    EXPECT_EQ(L"Music", FieldText("", "Music", 0));
    EXPECT_EQ(L"Context 3", FieldText("", "", 3));
    // Null and empty texts fall through alike, down to the context number.
    EXPECT_EQ(L"Context 0", FieldText(nullptr, nullptr, 0));
    EXPECT_EQ(L"Search Web", TaskSearchHint("Web"));
    // The hex escape stops at the s, which is no hex digit, so the bytes are C3 BA, the UTF-8 form
    // of ú.
    EXPECT_EQ(L"Search Música", TaskSearchHint("M\xc3\xbasica"));
}

TEST(SearchScript, TheQueryIsEncodedByThePageAndTheRestStaysInALiteral)
{
    // Two layers: the quote gets a backslash for the script literal, and the page then
    // percent-encodes the plain query.
    EXPECT_EQ(L"location.href='http://A' + encodeURIComponent('it\\'s') + 'B'",
              BuildSearchScript(L"http://A{searchTerms}B", L"it's"));
    EXPECT_EQ(L"location.href='http://s/?q=' + encodeURIComponent('it\\'s') + '&x=1'",
              BuildSearchScript(L"http://s/?q={searchTerms}&x=1", L"it's"));
    EXPECT_EQ(L"location.href='http://s/' + encodeURIComponent('a') + ''",
              BuildSearchScript(L"http://s/{searchTerms}", L"a"))
        << "an empty rest ends in + ''";
    EXPECT_EQ(L"location.href='https://s/fixed'", BuildSearchScript(L"https://s/fixed", L"a"))
        << "no placeholder: the template unchanged";
    EXPECT_EQ(L"location.href='http://s/' + encodeURIComponent('a') + '-' + encodeURIComponent('a') + ''",
              BuildSearchScript(L"http://s/{searchTerms}-{searchTerms}", L"a"));
}

TEST(SearchScript, EveryCharacterThatCouldEndTheLiteralIsEscaped)
{
    // U+2028 and U+2029 end a line in older JavaScript, even inside a literal. The double quote
    // stays as it is because the literals use single quotes.
    EXPECT_EQ(L"\\\\ \\' \\r \\n \\u2028 \\u2029 \" ok", EscapeForScriptLiteral(L"\\ ' \r \n \u2028 \u2029 \" ok"));
    // Unescaped, the quote would close the literal and the alert would run as script.
    const std::wstring script = BuildSearchScript(L"http://s/?q={searchTerms}", L"x');alert(1);//\n");
    EXPECT_EQ(L"location.href='http://s/?q=' + encodeURIComponent('x\\');alert(1);//\\n') + ''", script);
    EXPECT_EQ(L"location.href='http://s/\\'' + encodeURIComponent('q') + ''",
              BuildSearchScript(L"http://s/'{searchTerms}", L"q"))
        << "the template is escaped too";
}

TEST(SearchScript, OnlyWebAddressesAreTemplates)
{
    // The scheme must stand at the very start: the last entry fails only for its leading blank.
    for (const wchar_t* refused : {L"javascript:alert(1)//{searchTerms}", L"JAVASCRIPT:x", L"file:///etc/passwd",
                                   L"data:text/html,x", L"", L"ftp://s/{searchTerms}", L" http://s/"}) {
        EXPECT_FALSE(IsSearchTemplateAllowed(refused)) << refused;
        // BuildSearchScript applies the check itself, so a caller that skipped it still gets an
        // empty script.
        EXPECT_EQ(L"", BuildSearchScript(refused, L"q")) << refused;
    }
    EXPECT_TRUE(IsSearchTemplateAllowed(L"HTTP://s/"));
    EXPECT_TRUE(IsSearchTemplateAllowed(L"https://s/"));
}

std::vector<SearchProviderText> Read(const std::string& text)
{
    std::istringstream in(text);
    return ReadSearchProviders(in);
}

TEST(SearchProviderReader, EveryChildOfTheRootIsAProviderInOrder)
{
    // Providers are recognised by position, not by element name: Anything and Third count too.
    // Unknown children such as Extra are skipped, and a provider without name or address is still
    // listed, so users of the list must expect empty fields.
    const auto providers = Read(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<OpenSearchDescriptions>"
        "<OpenSearchDescription><ShortName>Songs</ShortName><Description>Find songs</Description>"
        "<Url type=\"text/html\" template=\"http://songs.example/?q={searchTerms}\"/></OpenSearchDescription>"
        "<Anything><ShortName>B\xc3\xa4nds</ShortName>"
        "<Url template=\"https://bands.example/{searchTerms}\"/></Anything>"
        "<Third><Description>No name, no address</Description><Extra>ignored</Extra></Third>"
        "</OpenSearchDescriptions>");
    ASSERT_EQ(3u, providers.size());
    EXPECT_EQ(L"Songs", providers[0].shortName);
    EXPECT_EQ(L"Find songs", providers[0].description);
    EXPECT_EQ(L"http://songs.example/?q={searchTerms}", providers[0].urlTemplate);
    EXPECT_EQ(L"B\u00e4nds", providers[1].shortName);
    EXPECT_EQ(L"", providers[1].description) << "a missing element reads as empty";
    EXPECT_EQ(L"", providers[2].shortName);
    EXPECT_EQ(L"", providers[2].urlTemplate);
}

TEST(SearchProviderReader, BadDocumentsGiveNoProviders)
{
    // Besides malformed text, this covers a wrong root name, a second root and a UTF-16 mark
    // before single-byte text. The last document is well formed but its root has no child
    // elements.
    for (const char* text : {"", "not xml at all", "<OpenSearchDescriptions>", "<Other><A/></Other>",
                             "<OpenSearchDescriptions/><Second/>", "\xff\xfe<x/>",
                             "<OpenSearchDescriptions>text only</OpenSearchDescriptions>"}) {
        EXPECT_TRUE(Read(text).empty()) << text;
    }
    EXPECT_TRUE(ReadSearchProviderFile("/nonexistent/search.xml").empty());
}

}  // namespace
