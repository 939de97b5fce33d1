/*
 * Exercises the playlist model from four sides: writing and reading its XML, its flags, its items
 * and name, and where each edit ends up. Most tests put songs and entries into a library first and
 * then get the playlist from a fake owner, so the entries have to be appended before the load.
 * Edits are judged by the calls the owner records, or by loading the playlist again and looking at
 * what the library holds. The XML reading and flag tests need neither and use a bare playlist.
 */
#include "model/Playlist.h"

#include "FakePlaylistOwner.h"
#include "IMediaObject.h"
#include "PlaybackTestSupport.h"
#include "model/PlaylistViewColumn.h"
#include "serialization/SerializationHelper.h"

#include <sstream>

using namespace Sonvia::API;
using Sonvia::Services::Playlist;
using Sonvia::Services::PlaylistItem;
namespace Column = Sonvia::Services::PlaylistViewColumn;

namespace {

// Adds to the library fixture an owner working on that same library, so a test can write rows
// through the fixture and have the owner build a playlist from them.
class PlaylistTest : public PlaybackTest::LibraryFixture {
protected:
    // The playlist as a whole document of playlist XML.
    static std::string Xml(Playlist& playlist)
    {
        std::ostringstream out;
        playlist.Serialize(out);
        return out.str();
    }

    // Takes the raw library pointer while the fixture is being constructed. Base classes are
    // constructed first, so the library has to exist once the base constructor is done; one
    // replaced later would leave the owner with the old pointer.
    PlaybackTest::FakePlaylistOwner owner{library.get()};
};

}  // namespace

// For a local song only the file name is written, while an address with a scheme is kept whole,
// whatever the case of its letters. The skin differs: its location is cut to the file name even
// when it is remote, as with Remote.sns.
TEST_F(PlaylistTest, WritesPlaylistXmlWithFileNamesForLocalFiles)
{
    const int skin = AddSkin(L"/home/u/skins/Club Mix.sns", L"Club", L"uuid-1", L"Dee");
    const int remoteSkin = AddSkin(L"http://h/skins/Remote.sns", L"Remote", L"uuid-2", L"Dee");
    // A skinId of 0 stands for no skin, and then no skin element is expected. The item text is
    // what lies between the mPlaylist tags, with XML escaping applied, so the & of the query
    // appears as &amp;. A name without extension keeps the joining dot: /music/noext gives
    // "noext.".
    const struct {
        const char* what;
        std::wstring location;
        int skinId;
        std::string item;
    } cases[] = {
        {"a local song with a package: names only", L"/music/Artist/Song One.mp3", skin,
         "<item><song><location>Song One.mp3</location></song><skin><location>Club Mix.sns</location></skin></item>"},
        {"a file without extension", L"/music/noext", 0, "<item><song><location>noext.</location></song></item>"},
        {"an http address with host and port stays whole", L"http://radio.example:8000/live?x=1&y=2", 0,
         "<item><song><location>http://radio.example:8000/live?x=1&amp;y=2</location></song></item>"},
        {"an ftp address in capitals stays whole", L"FTP://files/a/b.mp3", remoteSkin,
         "<item><song><location>FTP://files/a/b.mp3</location></song>"
         "<skin><location>Remote.sns</location></skin></item>"},
        {"a relative path", L"relative/dir/x.ogg", 0, "<item><song><location>x.ogg</location></song></item>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case gets its own playlist, so the document compared below holds exactly one item;
        // the name may repeat because the id tells them apart.
        const int id = library->CreatePlaylist(L"One");
        AppendEntry(id, AddSong(c.location), c.skinId);
        Playlist& playlist = owner.Load(id);
        EXPECT_EQ(Xml(playlist), "<mPlaylist>" + c.item + "</mPlaylist>");
    }

    Playlist& empty = owner.Load(library->CreatePlaylist(L"Empty"));
    // With no entries the root is one self-closing tag, with a space before the slash, not an
    // opening and a closing tag.
    EXPECT_EQ(Xml(empty), "<mPlaylist />");
}

// The round trip loses directories by design of the format: /music/a.mp3 is written as a.mp3 and
// can only come back as that. Addresses survive whole.
TEST_F(PlaylistTest, PlaylistXmlReadsBackItsEntries)
{
    const int skin = AddSkin(L"/skins/A.sns", L"A", L"u", L"x");
    const int id = library->CreatePlaylist(L"Trip");
    AppendEntry(id, AddSong(L"/music/a.mp3"), skin);
    AppendEntry(id, AddSong(L"http://h/b"));
    // The first song once more, this time without a skin. It has to come back as a third entry, so
    // equal locations are not merged.
    AppendEntry(id, AddSong(L"/music/a.mp3"));
    Playlist& written = owner.Load(id);

    std::wstring text;
    Sonvia::SerializationHelper().SaveToString(text, written);
    // Has neither owner nor library id, so whatever it holds afterwards came from the text alone.
    Playlist read;
    Sonvia::SerializationHelper().LoadFromString(text, read);
    // Stops the test here if the count is wrong, because the lines below index entries 0 to 2
    // unchecked.
    ASSERT_EQ(read.GetItemCount(), 3);
    EXPECT_EQ(read.GetEntries()[0].GetSongFile(), L"a.mp3");
    EXPECT_EQ(read.GetEntries()[0].GetSkinLocation(), L"A.sns");
    EXPECT_EQ(read.GetEntries()[1].GetSongFile(), L"http://h/b");
    EXPECT_EQ(read.GetEntries()[1].GetSkinLocation(), L"");
    EXPECT_EQ(read.GetEntries()[2].GetSongFile(), L"a.mp3");
    // A playlist read from XML has no rows behind its entries.
    EXPECT_EQ(read.GetEntries()[0].GetMeta(Column::SONG_LOCATION), L"");

    // Reading appends to the entries already there.
    Sonvia::SerializationHelper().LoadFromString(text, read);
    EXPECT_EQ(read.GetItemCount(), 6);
}

namespace {

// Builds items inside one another, not side by side: a depth of 2 gives two opening tags followed
// by two closing ones within the root. The text is well-formed at any depth, so a refusal can only
// be due to the nesting.
std::string NestedItems(int depth)
{
    std::string text = "<mPlaylist>";
    for (int i = 0; i < depth; ++i)
        text += "<item>";
    for (int i = 0; i < depth; ++i)
        text += "</item>";
    return text + "</mPlaylist>";
}

}  // namespace

// Shows how forgiving the reader is. Children of the root count as entries whatever their name,
// but a comment does not; within a song the first location wins, so a.mp3 beats b.mp3; and only
// text directly inside a location counts, so the x within a b element gives an empty string.
TEST(PlaylistXmlTest, ReadsItemsByElementName)
{
    const struct {
        const char* what;
        std::string xml;
        std::vector<std::pair<std::wstring, std::wstring>> expected;  // song file, Echoverse location
    } cases[] = {
        {"order and further elements do not matter",
         "<mPlaylist><item><extra/><skin><location>s.sns</location></skin><song><x/><location>a.mp3</location>"
         "<location>b.mp3</location></song></item></mPlaylist>",
         {{L"a.mp3", L"s.sns"}}},
        {"missing parts give empty texts",
         "<mPlaylist><item/><item><song/><skin><location/></skin></item><item><song><location><b>x</b></location>"
         "</song></item></mPlaylist>",
         {{L"", L""}, {L"", L""}, {L"", L""}}},
        {"every child element is an entry", "<mPlaylist><entry><song><location>c</location></song></entry>"
                                            "<!-- note --></mPlaylist>",
         {{L"c", L""}}},
        {"no element at all", "", {}},
        {"not well formed", "<mPlaylist><item></mPlaylist>", {}},
        {"nested too deeply", NestedItems(10000), {}},
    };
    // Lives through the whole loop, as some of the documents are broken on purpose. What it
    // collects is not checked here.
    PlaybackTest::LoggedErrors logged;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new playlist for each document, since reading adds to the entries present and the
        // sizes would otherwise pile up.
        Playlist playlist;
        std::istringstream in(c.xml);
        playlist.Deserialize(in);
        // For the last three cases this is the whole check: nothing is expected, so the loop below
        // does not run. The badly formed one opens an item before it breaks, and even that item
        // must not remain.
        ASSERT_EQ(playlist.GetEntries().size(), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(playlist.GetEntries()[i].GetSongFile(), c.expected[i].first) << "entry " << i;
            EXPECT_EQ(playlist.GetEntries()[i].GetSkinLocation(), c.expected[i].second) << "entry " << i;
        }
    }
}

// A mask passes only if all its bits are set. 0x279 is 0x200 + 0x40 + 0x20 + 0x10 + 0x08 + 0x01,
// so 0x48 (0x40 + 0x08) passes and 0x82 (0x80 + 0x02) does not. A mask of 0 asks for nothing and
// passes even when no flag is set.
TEST(PlaylistFlagsTest, HasFlagsWantsEveryBitGiven)
{
    Playlist playlist;
    // A new playlist starts with its ten lowest bits all set.
    EXPECT_EQ(playlist.GetFlags(), 0x3ffu);
    playlist.SetFlags(0x279);
    EXPECT_TRUE(playlist.HasFlags(0x48));
    EXPECT_FALSE(playlist.HasFlags(0x82));
    EXPECT_TRUE(playlist.HasFlags(0));
    playlist.SetFlags(0);
    EXPECT_TRUE(playlist.HasFlags(0));
    EXPECT_FALSE(playlist.HasFlags(Playlist::SongsRemovable));
}

TEST_F(PlaylistTest, KeepsItsStateAndGivesItsEntries)
{
    const int id = library->CreatePlaylist(L"State");
    AppendEntry(id, AddSong(L"/music/a.mp3"));
    AppendEntry(id, AddSong(L"/music/b.mp3"));
    Playlist& playlist = owner.Load(id);
    EXPECT_EQ(playlist.GetId(), id);
    EXPECT_FALSE(playlist.IsNew());
    EXPECT_EQ(playlist.GetRepeat(), 0);
    EXPECT_FALSE(playlist.IsShuffled());
    EXPECT_TRUE(playlist.IsAscending());
    EXPECT_EQ(playlist.GetSortColumns(), std::vector<int>{Column::PLAY_INDEX});

    ASSERT_EQ(playlist.GetItemCount(), 2);
    // GetItem hands back a more general interface, so the cast is needed to reach GetMeta. Indexes
    // count from 0, which makes 1 the second entry.
    auto* second = dynamic_cast<IPlaylistItemEx*>(playlist.GetItem(1));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetMeta(Column::SONG_LOCATION), L"/music/b.mp3");
    // With two items, 2 is the first index past the end. Indexes outside the range on either side
    // give null, so callers must test the result.
    EXPECT_EQ(playlist.GetItem(2), nullptr);
    EXPECT_EQ(playlist.GetItem(-1), nullptr);

    // Without an owner the playlist answers from its own entries.
    Playlist alone;
    EXPECT_EQ(alone.GetItem(0), nullptr);
    EXPECT_EQ(alone.GetItemCount(), 0);
}

TEST_F(PlaylistTest, NamesComeFromTheLibraryAndGoThroughTheOwner)
{
    const int id = library->CreatePlaylist(L"Before");
    Playlist& playlist = owner.Load(id);
    EXPECT_STREQ(playlist.GetName(), "Before");
    // Renames behind the playlist's back, with no reload. The new name must still show, which
    // means GetName asks the library instead of keeping a copy, and gives it as UTF-8: U+266B
    // becomes the bytes E2 99 AB.
    library->RenamePlaylist(id, L"Renamed \u266B");
    EXPECT_STREQ(playlist.GetName(), "Renamed \xE2\x99\xAB");

    playlist.SetName("After");
    // The list holds this one call only, so the rename made directly in the library did not pass
    // through the owner.
    EXPECT_EQ(owner.calls, std::vector<std::wstring>{L"RenamePlaylist " + std::to_wstring(id) + L" After"});
    EXPECT_STREQ(playlist.GetName(), "After");
}

TEST_F(PlaylistTest, EditingGoesToTheOwner)
{
    const int id = library->CreatePlaylist(L"Edit");
    Playlist& playlist = owner.Load(id);
    const std::wstring n = std::to_wstring(id);
    MetaMap song;
    song[LOCATION] = L"/music/new.mp3";

    // A playlist this run made owns its songs: clearing it may delete them.
    playlist.SetNew(true);
    EXPECT_EQ(playlist.AddSong(&song), 7);
    // The same Clear leads to different owner calls depending on the new mark: RemoveAllEntries
    // while it is set, ClearPlaylistEntries once SetNew(false) has run. Swapping these lines
    // changes the expected list.
    playlist.Clear();
    playlist.SetNew(false);
    playlist.Clear();
    playlist.Reload();
    // Unlike Clear, this is recorded as DeletePlaylistAndSongs although the new mark is off by
    // now.
    playlist.Delete();
    // Compares the complete list, so a missing, extra or reordered call fails the test.
    EXPECT_EQ(owner.calls, (std::vector<std::wstring>{L"AppendSong " + n + L" /music/new.mp3",
                                                      L"RemoveAllEntries " + n, L"ClearPlaylistEntries " + n,
                                                      L"ReloadPlaylist " + n, L"DeletePlaylistAndSongs " + n}));
}

// The counterpart to adding while the new mark is set: here IsNew is false, so AddSong stores the
// song in the library and returns its id, tells the owner nothing, and creates no entry.
TEST_F(PlaylistTest, ASongAddedToAPlaylistItDidNotMakeOnlyJoinsTheLibrary)
{
    const int id = library->CreatePlaylist(L"Plug-in");
    Playlist& playlist = owner.Load(id);
    MetaMap song;
    song[LOCATION] = L"/music/plugged.mp3";
    song[NAME] = L"Plugged";
    const int songId = playlist.AddSong(&song);
    EXPECT_GT(songId, 0);
    EXPECT_TRUE(owner.calls.empty());
    // The lookup is enclosed in a library session, which has to be ended again afterwards.
    library->BeginSession();
    EXPECT_EQ(library->FindSongId(L"/music/plugged.mp3", true), songId);
    library->EndSession();
    // Loads the playlist afresh, so the count reflects the stored entries and not the state of the
    // object used above.
    EXPECT_EQ(owner.Load(id).GetItemCount(), 0);
}

// The result of AddTrack and AppendTrack is the id of the new entry, not of the song. Appending
// one song twice therefore gives two ids, the second being the larger.
TEST_F(PlaylistTest, AddTrackAppendsTheSongOfAMediaObject)
{
    const int songId = AddSong(L"/music/track.mp3");
    const int id = library->CreatePlaylist(L"Tracks");
    Playlist& playlist = owner.Load(id);
    IMediaObject* media = library->GetMediaObject(songId);
    const int entryId = playlist.AddTrack(media);
    const int again = playlist.AppendTrack(media);
    // The test holds a reference of its own and gives it up only after both calls have used the
    // object.
    media->Release();
    EXPECT_GT(entryId, 0);
    EXPECT_GT(again, entryId);
    // A real object of the wrong kind. It must be turned down with -1, just like a null pointer.
    MetaMap notMedia;
    EXPECT_EQ(playlist.AddTrack(&notMedia), -1);
    EXPECT_EQ(playlist.AddTrack(nullptr), -1);

    Playlist& reloaded = owner.Load(id);
    // Exactly two, so the calls that returned -1 left no entry behind.
    ASSERT_EQ(reloaded.GetItemCount(), 2);
    EXPECT_EQ(reloaded.GetEntries()[0].GetMeta(Column::ID), std::to_wstring(entryId));
    EXPECT_EQ(reloaded.GetEntries()[1].GetMeta(Column::SONG_LOCATION), L"/music/track.mp3");
}
