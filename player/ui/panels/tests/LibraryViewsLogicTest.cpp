// The library views' rules without a display: song cells, the playlist
// list's rows, sort keys, the import wildcard, what sharing takes, and the
// column sets.
#include "ColumnManager.h"
#include "logic/ImportFilter.h"
#include "logic/PlaylistRows.h"
#include "logic/ShareContents.h"
#include "logic/SongCellFormat.h"
#include "logic/SongSortKeys.h"

#include "Library.h"

#include <gtest/gtest.h>

#include <climits>
#include <sstream>

using namespace Sonvia::UI::Panels;

namespace {

// Making the descriptors once fills a table that belongs to the class, so the reference returned
// stays good after the local Library is gone. The static flag keeps later calls from filling it
// again.
const std::map<int, ColumnDescriptor>& Catalogue()
{
    static const bool filled = [] {
        Sonvia::Services::Library library(L"/nonexistent/SONVIA.db");
        library.GetColumnDescriptors();
        return true;
    }();
    (void)filled;
    return Sonvia::Services::Library::GetColumnTable();
}

std::vector<int> Ids(ColumnManager& columns)
{
    std::vector<int> ids;
    for (const ColumnDescriptor& column : columns.GetColumns())
        ids.push_back(column.id);
    return ids;
}

}  // namespace

TEST(SongCells, StoredValuesAreWrittenAsTheListShowsThem)
{
    struct Case {
        int column;
        const wchar_t* stored;
        const wchar_t* shown;
    };
    // Times are in milliseconds and cut to whole seconds, not rounded: 215999 gives 215 seconds,
    // so 3:35. Minutes are padded to two places and never become hours, as 60:00 shows. -1000 is
    // the mark of a stream, while -500 is cut to zero seconds. Sizes divide by 1048576, so 5242880
    // is 5.0 MB. A sample rate that is empty, zero or negative is unknown, but an empty bit rate
    // is 0. Columns without a format of their own pass through with their spaces.
    const Case cases[] = {
        {22, L"44100", L"44.100 kHz"},
        {22, L"0", L"unknown"},
        {22, L"", L"unknown"},
        {22, L"-8000", L"unknown"},
        {7, L"192", L"192 kbps"},
        {7, L"", L"0 kbps"},
        {7, L"128abc", L"128 kbps"},
        {23, L"5242880", L"5.0 MB"},
        {23, L"", L"0.0 MB"},
        {24, L"215000", L" 3:35"},
        {24, L"215999", L" 3:35"},
        {24, L"3600000", L"60:00"},
        {24, L"-1000", L"stream"},
        {24, L"-500", L" 0:00"},
        {24, L"", L" 0:00"},
        {19, L"Intro", L"Intro"},
        {4, L"  spaced ", L"  spaced "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::wstring(c.shown), FormatCell(c.column, c.stored)) << c.column << " " << c.stored;
}

TEST(SongCells, LeadingNumbersReadLikeTheCLibraryButNeverOverflow)
{
    // Reading skips leading blanks, takes a sign and stops at the first other character; with no
    // digits the result is 0. Values too large for a long stop at its limits.
    EXPECT_EQ(42, ReadLeadingNumber(L"42"));
    EXPECT_EQ(-7, ReadLeadingNumber(L"-7x"));
    EXPECT_EQ(0, ReadLeadingNumber(L"x7"));
    EXPECT_EQ(12, ReadLeadingNumber(L"  +12"));
    EXPECT_EQ(LONG_MAX, ReadLeadingNumber(L"99999999999999999999999"));
    EXPECT_EQ(LONG_MIN, ReadLeadingNumber(L"-99999999999999999999999"));
}

TEST(PlaylistRows, KeyedPlaylistsStandIndentedUnderOneBoldHeaderEach)
{
    // P2 and P4 share the key K with P3 between them, which shows that rows keep the order of the
    // playlists and aren't gathered under their header.
    const std::vector<PlaylistListing> playlists = {
        {-2, L"Library", L"", true},  {-3, L"Web Playlist", L"", false}, {-4, L"Streaming Echoverses", L"", false},
        {1, L"P1", L"", true},        {2, L"P2", L"K", true},            {3, L"P3", L"", true},
        {4, L"P4", L"K", false},
    };
    const std::vector<PlaylistRow> rows = BuildPlaylistRows(playlists, false);
    // A header row carries 0 as its data, which no playlist here uses as an id. K appears once,
    // ahead of P2; P4 is indented but gets no second header.
    const std::vector<std::pair<int, std::wstring>> expected = {
        {-2, L"Library"}, {-3, L"Web Playlist"}, {-4, L"Streaming Echoverses"}, {1, L"P1"}, {0, L"K"},
        {2, L"    P2"}, {3, L"P3"},  {4, L"    P4"}};
    ASSERT_EQ(expected.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(expected[i].first, rows[i].data) << i;
        EXPECT_EQ(expected[i].second, rows[i].text) << i;
        EXPECT_EQ(expected[i].first == 0, rows[i].header) << i;
    }

    // The chooser lists what may be chosen; a key's header comes with the
    // first listed playlist of the key.
    const std::vector<PlaylistRow> chosen = BuildPlaylistRows(playlists, true);
    // With true, the entries whose flag is false drop out: -3, -4 and 4. K keeps its header
    // because P2 is still listed.
    std::vector<int> data;
    for (const PlaylistRow& row : chosen)
        data.push_back(row.data);
    EXPECT_EQ((std::vector<int>{-2, 1, 0, 2, 3}), data);
}

TEST(SongSortKeys, TheClickedColumnIsPrimaryWithAlbumOrArtistThenTrackBreakingTies)
{
    // The keys run from the weakest to the strongest, so the clicked column stands last. For
    // column 4 ties are broken by 5 and then by 28; for column 5 the first two trade places.
    EXPECT_EQ((std::vector<int>{28, 5, 4}), SongSortKeys(4));
    EXPECT_EQ((std::vector<int>{28, 4, 5}), SongSortKeys(5));
    EXPECT_EQ((std::vector<int>{28, 5, 19}), SongSortKeys(19));
}

TEST(ImportWildcard, GtkSeesEveryTypeAsAPatternOfItsOwn)
{
    // Each type is given in lower and upper case because GTK matches patterns by case; the label
    // names only the lower one.
    EXPECT_EQ(L"All Supported Files (*.mp3;*.wav)|*.mp3;*.MP3;*.wav;*.WAV", BuildImportWildcard({L"mp3", L"wav"}));
    // A leading "*." or "." is taken off and an empty type is skipped, so the pattern isn't
    // doubled.
    EXPECT_EQ(L"All Supported Files (*.flac;*.ogg)|*.flac;*.FLAC;*.ogg;*.OGG",
              BuildImportWildcard({L"*.flac", L".ogg", L""}));
    // Nothing that would end a pattern or the wildcard survives.
    EXPECT_EQ(L"All Supported Files (*.mp3x)|*.mp3x;*.MP3X", BuildImportWildcard({L"mp3|x"}));
    // With no types the wildcard falls back to every file instead of an empty pattern.
    EXPECT_EQ(L"All Files (*)|*", BuildImportWildcard({}));
}

TEST(ShareContents, StreamsAreSharedLocalFilesAndProtectedStreamsAreNot)
{
    // The second value marks protection, but it counts only for streams: b.mp3 has "1" and is
    // still simply local.
    const ShareContents local = CountShareContents({{L"/music/a.mp3", L"0"}, {L"/music/b.mp3", L"1"}});
    EXPECT_FALSE(local.HasStreams());
    EXPECT_EQ(2, local.local);

    // One of each kind. The scheme is recognised in any case, and the protected stream is counted
    // apart, not among the streams as well.
    const ShareContents mixed = CountShareContents(
        {{L"http://127.0.0.1/live", L""}, {L"/music/a.mp3", L""}, {L"FTP://host/x.mp3", L"1"}});
    EXPECT_TRUE(mixed.HasStreams());
    EXPECT_TRUE(mixed.HasUnshared());
    EXPECT_EQ(1, mixed.streams);
    EXPECT_EQ(1, mixed.local);
    EXPECT_EQ(1, mixed.protectedStreams);

    // https is a stream as http is; a scheme without a host too, and no file.
    const ShareContents secure = CountShareContents({{L"https://host/x.mp3", L""}, {L"HTTP:/x.mp3", L""}});
    EXPECT_EQ(2, secure.streams);
    EXPECT_EQ(0, secure.local);
}

TEST(ColumnManager, DefaultSetsTakeTheCataloguesDescriptors)
{
    ColumnManager library(-2, Catalogue());
    EXPECT_EQ((std::vector<int>{-2, -3, 19, 4, 5, -1, 33}), Ids(library));
    // Every other id tried, negative or not, gets the library's set with column 2 added in second
    // place.
    for (int id : {-3, -4, 7}) {
        ColumnManager other(id, Catalogue());
        EXPECT_EQ((std::vector<int>{-2, 2, -3, 19, 4, 5, -1, 33}), Ids(other)) << id;
    }
    // Index 2 is column 19 in the library's set.
    const ColumnDescriptor& name = library.GetColumns()[2];
    EXPECT_EQ(L"Song Name", name.name);
    EXPECT_EQ(200, name.width);
    EXPECT_EQ(50, name.minimumWidth);
}

TEST(ColumnManager, RemovingAndInsertingChangeOnlyWhatTheyName)
{
    ColumnManager columns(-2, Catalogue());
    const std::vector<int> before = Ids(columns);
    columns.RemoveColumn(26);
    EXPECT_EQ(before, Ids(columns)) << "an id not in the set";

    // A dragged width is not kept for a column that is removed.
    columns.GetColumns()[3].width = 333;
    columns.RemoveColumn(4);
    EXPECT_EQ((std::vector<int>{-2, -3, 19, 5, -1, 33}), Ids(columns));
    // The column comes back at its old position, but from the catalogue, hence width 100 and not
    // 333.
    columns.InsertColumn(3, 4);
    EXPECT_EQ(before, Ids(columns));
    EXPECT_EQ(100, columns.GetColumns()[3].width);

    columns.InsertColumn(static_cast<int>(columns.GetColumns().size()), 26);
    EXPECT_EQ(26, columns.GetColumns().back().id) << "the count appends";
    const std::vector<int> now = Ids(columns);
    columns.InsertColumn(99, 7);
    columns.InsertColumn(0, 18);
    EXPECT_EQ(now, Ids(columns)) << "a position outside the set or an id outside the catalogue";
}

TEST(ColumnManager, SerializationWritesAndReadsNothing)
{
    ColumnManager columns(3, Catalogue());
    // Removing a column first makes the set differ from the default, so a Deserialize that merely
    // restored the default would be noticed.
    columns.RemoveColumn(5);
    const std::vector<int> before = Ids(columns);
    std::ostringstream out;
    columns.Serialize(out);
    EXPECT_EQ("", out.str());
    // Column 26 isn't in the set, so reading this text would change the ids.
    std::istringstream in("<columns><column id=\"26\"/></columns>");
    columns.Deserialize(in);
    EXPECT_EQ(before, Ids(columns));
}
