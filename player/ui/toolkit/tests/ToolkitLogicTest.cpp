// The toolkit's arithmetic and rules without a display: where labels,
// buttons, toggles and sliders put things, the track line's zones, the
// list's drop position, action-menu ids and texts, and the dragged records.
#include "logic/ActionMenuEntries.h"
#include "logic/ActionMenuIds.h"
#include "logic/ActionText.h"
#include "logic/LabelGeometry.h"
#include "logic/ListInsertIndex.h"
#include "logic/PictureGeometry.h"
#include "logic/PlaylistEntryRecords.h"
#include "logic/SliderGeometry.h"
#include "logic/ToggleGeometry.h"
#include "logic/TrackGeometry.h"

#include "api/IActionGroup.h"
#include "helpers/Action.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace Sonvia::UI;
using namespace Sonvia::UI::Controls;

namespace {

// ---- label -------------------------------------------------------------------------------

TEST(LabelGeometry, AlignmentWordsAreMatchedExactly)
{
    // The vertical word comes first in this table and in the call, although the results are listed
    // x before y.
    struct Case {
        int vertical;
        int horizontal;
        int x;
        int y;
    };
    // A 100 x 20 label, a text of 40 x 10.
    const Case cases[] = {
        {0x900, 0x900, 30, 5},  // centred both ways
        {0x400, 0x200, 60, 10},  // bottom right
        {0x800, 0x100, 0, 0},   // the vertical or horizontal centre bit alone means top / left
        {0, 0, 0, 0},
        {0x200, 0x400, 0, 0},  // swapped words count as nothing
    };
    // Centring halves the spare room: (100 - 40) / 2 = 30 and (20 - 10) / 2 = 5. Right and bottom
    // take all of it, 60 and 10.
    for (const Case& c : cases) {
        const TextOrigin origin = LabelTextOrigin(100, 20, 40, 10, c.vertical, c.horizontal);
        EXPECT_EQ(c.x, origin.x) << std::hex << c.vertical << " " << c.horizontal;
        EXPECT_EQ(c.y, origin.y) << std::hex << c.vertical << " " << c.horizontal;
    }
}

// The spare room is negative here: 30 - 50 = -20 would put centred text at -10 and right-aligned
// text at -20. The origin stops at 0, so the beginning of the text is what remains visible.
TEST(LabelGeometry, TextLargerThanTheLabelStartsAtZero)
{
    for (int alignment : {0x900, 0x200}) {
        const TextOrigin origin = LabelTextOrigin(30, 8, 50, 12, 0x900, alignment);
        EXPECT_EQ(0, origin.x);
        EXPECT_EQ(0, origin.y);
    }
    // The same holds at the bottom, where 8 - 12 would give -4.
    EXPECT_EQ(0, LabelTextOrigin(30, 8, 50, 12, 0x400, 0).y);
    EXPECT_EQ(2, LabelTextOrigin(35, 10, 30, 8, 0x900, 0x900).x) << "halves truncate";
}

// ---- track line ----------------------------------------------------------------------------

TEST(TrackGeometry, LaysTheLineOutForTheBand)
{
    // Control 300 wide, texts 13 high, picture 40 wide.
    const TrackLayout layout = ComputeTrackLayout(300, 13, 40);
    EXPECT_EQ(10, layout.radius);
    // (47 - 13) / 2 = 17.
    EXPECT_EQ(17, layout.song.y) << "texts centred in the 47-pixel band";
    // The outline reaches 4 pixels past the text above and below: it starts at 17 - 4 = 13 and is
    // 13 + 8 = 21 high.
    EXPECT_EQ(13, layout.outline.y);
    EXPECT_EQ(300, layout.outline.width);
    EXPECT_EQ(21, layout.outline.height);
    EXPECT_EQ(10, layout.song.x);
    // Each side of the picture has (300 - 40) / 2 = 130 pixels, and the radius of 10 comes off at
    // both ends of the text, leaving 110.
    EXPECT_EQ(130 - 20, layout.song.width);
    // The picture begins one pixel before 130, overlapping the song's side.
    EXPECT_EQ(129, layout.pictureX);
    EXPECT_EQ(0, layout.pictureY);
    // The picture ends at 129 + 40 = 169, and a further radius of 10 puts the second text at 179.
    EXPECT_EQ(10 + 130 - 1 + 40, layout.echoverse.x);
    EXPECT_EQ(layout.song.width, layout.echoverse.width);
    EXPECT_EQ(layout.song.y, layout.echoverse.y);
}

TEST(TrackGeometry, ZonesOfTheLine)
{
    struct Case {
        int x;
        int y;
        TrackZone zone;
    };
    // 300 wide, picture 40: the picture spans 130 < x < 170.
    const Case cases[] = {
        {50, 0, TrackZone::Outside},    {50, 47, TrackZone::Outside},  {50, -3, TrackZone::Outside},
        {50, 46, TrackZone::Song},      {130, 1, TrackZone::Song},     {131, 20, TrackZone::Button},
        {169, 20, TrackZone::Button},   {170, 20, TrackZone::Echoverse}, {299, 20, TrackZone::Echoverse},
    };
    // The button's limits are exclusive: 130 still belongs to the song and 170 already to the
    // echoverse. In height both 0 and 47 lie outside, so y = 1 and y = 46 are hits.
    for (const Case& c : cases)
        EXPECT_EQ(c.zone, TrackZoneAt(c.x, c.y, 300, 40)) << c.x << "," << c.y;
}

// ---- picture buttons ------------------------------------------------------------------------

TEST(PictureGeometry, SelfSizingAndPositionsForEachTextPosition)
{
    struct Case {
        int position;
        int width, height;        // self-sized
        int bitmapX, bitmapY;     // in that size
        int labelX, labelY;
    };
    // Bitmap 16 x 16, text 40 x 12, margin 2.
    const Case cases[] = {
        {TextBelow, 44, 31, 14, 0, 2, 19},
        {TextRight, 63, 16, 2, 0, 21, 2},
        {TextLeft, 63, 16, 45, 0, 2, 2},
        {TextOver, 44, 16, 14, 0, 2, 2},
    };
    // Between bitmap and text lies a gap of 3. Below: the width is 40 + 2 x 2 = 44, the height 16
    // + 3 + 12 = 31, and the label starts at 16 + 3 = 19. Side by side: 2 + 16 + 3 + 40 + 2 = 63,
    // with the second part at 21 when the text is right and the bitmap at 45 when it is left.
    for (const Case& c : cases) {
        PictureContent content;
        content.position = c.position;
        content.bw = 16;
        content.bh = 16;
        content.tw = 40;
        content.th = 12;
        content.margin = 2;
        content.hasText = true;
        const PictureSize size = PictureFitSize(content);
        EXPECT_EQ(c.width, size.width) << c.position;
        EXPECT_EQ(c.height, size.height) << c.position;
        // The origins are worked out within w and h, so the fitted size has to be stored before
        // they are asked for.
        content.w = size.width;
        content.h = size.height;
        const PicturePoint bitmap = PictureBitmapOrigin(content);
        EXPECT_EQ(c.bitmapX, bitmap.x) << c.position;
        EXPECT_EQ(c.bitmapY, bitmap.y) << c.position;
        const PicturePoint label = PictureLabelOrigin(content);
        EXPECT_EQ(c.labelX, label.x) << c.position;
        EXPECT_EQ(c.labelY, label.y) << c.position;
    }
}

TEST(PictureGeometry, EmptyContent)
{
    // Nothing but the position is set, so whatever size comes out is not due to a picture or a
    // text.
    PictureContent content;
    content.position = TextBelow;
    EXPECT_EQ(0, PictureFitSize(content).width);
    EXPECT_EQ(3, PictureFitSize(content).height) << "the gap counts even without text";
    // Side by side, the same 3 pixels count towards the width instead of the height.
    content.position = TextRight;
    EXPECT_EQ(3, PictureFitSize(content).width);
    EXPECT_EQ(0, PictureFitSize(content).height);
    // Without text the bitmap below-layout drops the gap.
    content = PictureContent();
    content.position = TextBelow;
    content.w = 20;
    content.h = 20;
    content.bw = 16;
    content.bh = 16;
    // (20 - 16) / 2 = 2 in both directions. With the gap still counted, the height would have just
    // 20 - 19 = 1 pixel to spare and y would be 0.
    EXPECT_EQ(2, PictureBitmapOrigin(content).x);
    EXPECT_EQ(2, PictureBitmapOrigin(content).y);
}

// ---- toggle ----------------------------------------------------------------------------------

TEST(ToggleGeometry, StatesOfARangeOfThreeImages)
{
    // Three images divide the range 1 to 3 into two steps of 1, so 2.999 gives (2.999 - 1) / 1 =
    // 1.999, which is cut to index 1.
    EXPECT_EQ(1, ToggleIndexForValue(2.0, 1.0, 3.0, 3));
    EXPECT_EQ(1, ToggleIndexForValue(2.999, 1.0, 3.0, 3)) << "truncated, not rounded";
    EXPECT_EQ(2, ToggleIndexForValue(3.0, 1.0, 3.0, 3));
    EXPECT_DOUBLE_EQ(2.0, ToggleValueForIndex(1, 1.0, 3.0, 3));

    // Starting from the middle image, three clicks go to the last one, wrap round to the first and
    // return to where they began.
    int index = 1;
    const int images[] = {2, 0, 1};
    const double values[] = {3.0, 1.0, 2.0};
    for (int i = 0; i < 3; ++i) {
        index = ToggleNextIndex(index, 3);
        EXPECT_EQ(images[i], index);
        EXPECT_DOUBLE_EQ(values[i], ToggleValueForIndex(index, 1.0, 3.0, 3));
    }
}

// A single image leaves 1 - 1 = 0 steps, equal ends leave a step of size 0, and no images leave
// nothing to wrap round. These would be zero divisors, so the answer is index 0 and the lower end
// of the range.
TEST(ToggleGeometry, RangesThatCannotBeDividedGiveTheFirstState)
{
    EXPECT_EQ(0, ToggleNextIndex(0, 0)) << "a click with no images";
    EXPECT_EQ(0, ToggleNextIndex(0, 1));
    EXPECT_EQ(0, ToggleIndexForValue(2.0, 1.0, 3.0, 1));
    EXPECT_EQ(0, ToggleIndexForValue(2.0, 1.0, 1.0, 3)) << "equal range ends";
    EXPECT_DOUBLE_EQ(1.0, ToggleValueForIndex(0, 1.0, 3.0, 1));
    EXPECT_DOUBLE_EQ(1.0, ToggleValueForIndex(0, 1.0, 3.0, 0));
}

TEST(ToggleGeometry, CaptionAndLayout)
{
    EXPECT_EQ(L"Space  2", ToggleCaption(L"Space", 2.0));
    // The drawn caption puts the number first for 0 and last for 512. In the layouts below the
    // image is on the left for 0 and on the right for 512, so the number is next to the image
    // either way.
    EXPECT_EQ(L"2  Space", ToggleDrawnCaption(L"Space", 2.0, 0));
    EXPECT_EQ(L"Space  2", ToggleDrawnCaption(L"Space", 2.7, 512));

    // 100 x 30, image 20 x 20, caption 50 x 12: the block is 74 wide.
    const ToggleLayout left = ComputeToggleLayout(100, 30, 20, 20, 50, 12, 0);
    // The block is 20 + 4 + 50 = 74 wide and starts at (100 - 74) / 2 = 13, which puts the caption
    // at 13 + 20 + 4 = 37. Each part is centred in the height by itself: (30 - 20) / 2 = 5 and (30
    // - 12) / 2 = 9.
    EXPECT_EQ(13, left.imageX);
    EXPECT_EQ(5, left.imageY);
    EXPECT_EQ(37, left.captionX);
    EXPECT_EQ(9, left.captionY);
    const ToggleLayout right = ComputeToggleLayout(100, 30, 20, 20, 50, 12, 512);
    // With 512 the block stays where it was and its two parts change places.
    EXPECT_EQ(13 + 50 + 4, right.imageX);
    EXPECT_EQ(13, right.captionX);
    // No caption: the image stays centred with the gap still counted.
    EXPECT_EQ(38, ComputeToggleLayout(100, 30, 20, 20, 0, 0, 0).imageX);
}

// ---- slider ----------------------------------------------------------------------------------

TEST(SliderGeometry, ThumbAndIconFollowTheValue)
{
    const int travel = SliderTravel(80, 10);
    EXPECT_EQ(70, travel);
    // 0.75 x 70 = 52.5 is cut to 52. Four icons share the 80 pixels of the line, 20 each, and 52 /
    // 20 gives icon 2.
    EXPECT_EQ(52, SliderThumbOffset(0.75, 0.0, 1.0, travel));
    EXPECT_EQ(2, SliderImageIndex(52, 80, 4));
    EXPECT_EQ(0, SliderThumbOffset(0.0, 0.0, 1.0, travel));
    EXPECT_EQ(70, SliderThumbOffset(1.0, 0.0, 1.0, travel));
    // The value is taken relative to its range, so 25 out of 50 is half of the 70 pixels.
    EXPECT_EQ(35, SliderThumbOffset(25.0, 0.0, 50.0, travel));
    // The offset is not clamped: -0.1 x 70 = -7.
    EXPECT_EQ(-7, SliderThumbOffset(-0.1, 0.0, 1.0, travel)) << "a value outside the range goes past the end";
}

TEST(SliderGeometry, BrokenLimitsMoveNothing)
{
    EXPECT_EQ(0, SliderThumbOffset(0.5, 1.0, 1.0, 70)) << "equal range ends";
    EXPECT_EQ(0, SliderImageIndex(52, 80, 0)) << "no icons";
    // In whole numbers 80 / 81 is 0, so one icon's share of the line could not serve as a divisor.
    EXPECT_EQ(0, SliderImageIndex(52, 80, 81)) << "more icons than line pixels";
    // The value is an output that is written on success alone; a refused position must leave the
    // 0.25 in place.
    double value = 0.25;
    EXPECT_FALSE(SliderValueAt(40, 40, 0, 0.0, 1.0, value)) << "no travel";
    EXPECT_FALSE(SliderValueAt(40, 40, -5, 0.0, 1.0, value));
    EXPECT_DOUBLE_EQ(0.25, value);
}

TEST(SliderGeometry, MousePositionsOnTheLine)
{
    // A control 100 wide with a line of 80: the mouse sees it from 10.
    const int left = SliderHitLineLeft(100, 80, false, 0);
    // (100 - 80) / 2 = 10.
    EXPECT_EQ(10, left);
    EXPECT_EQ(12, SliderPaintLineX(100, 80, 0, false)) << "painted two pixels right of the hit-test line";
    // -1 lies outside both ranges used below, so a call that reported success without writing
    // would be noticed.
    double value = -1;
    EXPECT_TRUE(SliderValueAt(10, left, 70, 0.0, 1.0, value));
    EXPECT_DOUBLE_EQ(0.0, value);
    // Positions from left to left + travel count, here 10 to 80 with both ends included. At 45 the
    // mouse is 35 / 70 of the way, which is 25 on a range of 0 to 50.
    EXPECT_TRUE(SliderValueAt(80, left, 70, 0.0, 1.0, value));
    EXPECT_DOUBLE_EQ(1.0, value);
    EXPECT_TRUE(SliderValueAt(45, left, 70, 0.0, 50.0, value));
    EXPECT_DOUBLE_EQ(25.0, value);
    // Set again so that the refusals at 9 and 81, one pixel beyond either end, can be seen to
    // leave it alone.
    value = 0.5;
    EXPECT_FALSE(SliderValueAt(9, left, 70, 0.0, 1.0, value));
    EXPECT_FALSE(SliderValueAt(81, left, 70, 0.0, 1.0, value));
    EXPECT_DOUBLE_EQ(0.5, value);

    // An icon 12 wide at the left moves the line right; at the right, left.
    EXPECT_EQ(12 + (120 - 92 - 4) / 2 + 4, SliderHitLineLeft(120, 80, true, 12));
    // With an icon, hit test and painting agree: the 12 free pixels, the icon's 12 and the gap of
    // 4 put the line at 28. The last two arguments come in a different order in the two functions,
    // and swapping them would still compile, because bool and int convert to each other.
    EXPECT_EQ(SliderHitLineLeft(120, 80, true, 12), SliderPaintLineX(120, 80, 12, false));
    EXPECT_EQ((120 - 92 - 4) / 2, SliderPaintLineX(120, 80, 12, true));
    // The icon on the right is placed from the control's right edge, at 104, and not from the end
    // of the line, which is at 12 + 80 = 92.
    EXPECT_EQ(120 - 12 - 4, SliderIconX(120, 80, 12, true));
    EXPECT_EQ(12, SliderIconX(120, 80, 12, false));
}

// ---- list drop position ----------------------------------------------------------------------

TEST(ListInsertIndex, WhereADropInserts)
{
    // Rows of 20 pixels from y = 0.
    const auto on = [](int row) { return ListRowHit{row, row * 20, 20}; };
    // A default ListRowHit means that there is no row under the pointer.
    EXPECT_EQ(-1, ListInsertIndex(5, 0, ListRowHit(), 0)) << "empty list";
    // Row 3 covers 60 to 80 and its middle is 70: 64 and 70 insert before the row, 71 after it.
    EXPECT_EQ(3, ListInsertIndex(64, 5, on(3), 0)) << "upper half of row 3";
    EXPECT_EQ(3, ListInsertIndex(70, 5, on(3), 0)) << "the middle line belongs to the upper half";
    EXPECT_EQ(4, ListInsertIndex(71, 5, on(3), 0)) << "lower half of row 3";
    EXPECT_EQ(5, ListInsertIndex(95, 5, on(4), 0)) << "lower half of the last row: the row count";
    // With the same five rows, a drop on the last row's lower half gives 5 and one below the rows
    // gives 6, so both values can arrive for a drop at the end.
    EXPECT_EQ(6, ListInsertIndex(150, 5, ListRowHit(), 0)) << "below the rows: one past the end";
    // The pointer is exactly at the first row's top, and the comparison is strict, so this counts
    // as above the rows.
    EXPECT_EQ(0, ListInsertIndex(10, 5, ListRowHit(), 10)) << "not below the first row's top";
}

// ---- action menus ----------------------------------------------------------------------------

class FakeGroup : public Sonvia::API::IActionGroup {
public:
    explicit FakeGroup(std::vector<Sonvia::API::Action> actions) : mActions(std::move(actions)) {}

    void GetName(char* buffer) override { std::strcpy(buffer, mName.c_str()); }
    int GetCount() override { return static_cast<int>(mActions.size()); }
    // at() throws on a bad index, so a builder that ran past the count would fail the test instead
    // of reading stray memory.
    Sonvia::API::IAction* GetAction(int index) override { return &mActions.at(index); }
    void Execute(int) override {}
    bool IsEnabled(int) override { return true; }
    // Action 7 reports 2 and not 1, so a test for exactly 1 would miss it.
    int GetCheckState(int action) override { return action == 7 ? 2 : 0; }
    int FindAction(int) override { return -1; }
    SONVIA_RESERVED_SLOTS

    std::string mName = "File";

private:
    std::vector<Sonvia::API::Action> mActions;
};

TEST(ActionMenuEntries, IdsComeFromOneCounterAndSeparatorsTakeNone)
{
    using Kind = ActionMenuEntry::Kind;
    // A table of its own and not the shared one from Get(), so the ids start at 201 whatever other
    // tests have done.
    ActionMenuIds ids;
    FakeGroup first({{"Open", 1}, {"**sep**", -2}, {"Save", 2}, {"Close", 3}});
    const auto a = BuildActionMenuEntries(first, 1, ids);
    ASSERT_EQ(4u, a.size());
    EXPECT_EQ(Kind::Plain, a[0].kind);
    EXPECT_EQ(201, a[0].menuId);
    EXPECT_EQ("Open", a[0].text);
    EXPECT_EQ(Kind::Separator, a[1].kind);
    EXPECT_EQ(202, a[2].menuId);
    EXPECT_EQ(203, a[3].menuId);

    FakeGroup second({{"Visual", 7}, {"About SONVIA", 5013}, {"Options", 5019}, {"Motion", 8}});
    const auto b = BuildActionMenuEntries(second, 250, ids);
    EXPECT_EQ(Kind::Check, b[0].kind) << "a check state that is not 0 makes a check item";
    EXPECT_EQ(204, b[0].menuId);
    EXPECT_EQ(Kind::Standard, b[1].kind);
    // A standard entry carries the action id itself as its menu id and is not put into the table,
    // which is why Find fails for 5013 further down.
    EXPECT_EQ(5013, b[1].menuId);
    EXPECT_EQ(5019, b[2].menuId);
    EXPECT_EQ(Kind::Plain, b[3].kind);
    EXPECT_EQ(205, b[3].menuId) << "the standard items take no counter id";

    std::uint32_t word = 0;
    // The word has a meaning only if the id was found, so the test stops here otherwise.
    ASSERT_TRUE(ids.Find(204, word));
    EXPECT_EQ(7, ActionMenuIds::ActionOf(word));
    EXPECT_EQ(250, ActionMenuIds::OwnerOf(word));
    EXPECT_FALSE(ids.Find(5013, word));
    // 206 is the id to be handed out next, so it has no entry yet.
    EXPECT_FALSE(ids.Find(206, word));
    EXPECT_EQ(206, ids.GetNextId());
}

// Action and owner share one 32-bit word with 16 bits each, the owner in the lower half.
TEST(ActionMenuIds, TheWordSplitsIntoActionAndOwner)
{
    // 40000 is above 32767, so the action half has to be read back as unsigned; as a signed 16-bit
    // number it would be -25536.
    const std::uint32_t word = ActionMenuIds::MakeWord(40000, 5009);
    EXPECT_EQ(40000, ActionMenuIds::ActionOf(word));
    EXPECT_EQ(5009, ActionMenuIds::OwnerOf(word));
    // The owner is cut to 0x2345, and its extra bit must not spill into the action half.
    EXPECT_EQ(0x12345u & 0xFFFFu, ActionMenuIds::MakeWord(0, 0x12345));
}

class LongNameAction : public Sonvia::API::IAction {
public:
    explicit LongNameAction(std::string text) : mText(std::move(text)) {}
    // Writes everything it has, as a careless plug-in would (within the
    // buffer the caller really gave).
    char* GetText(char* buffer) override
    {
        // The 1 added to the size takes the closing NUL along.
        std::memcpy(buffer, mText.c_str(), mText.size() + 1);
        return buffer;
    }
    void SetText(const char*) override {}
    int GetId() override { return 1; }
    SONVIA_RESERVED_SLOTS

private:
    std::string mText;
};

TEST(ActionText, APluginTextCountsForAtMost255Bytes)
{
    // The action writes 301 bytes, so the reader has to offer a buffer well beyond the 255 bytes
    // it keeps.
    LongNameAction longText(std::string(300, 'x'));
    EXPECT_EQ(std::string(255, 'x'), ReadActionText(longText));

    // A two-byte character cut in half at byte 255 is dropped whole.
    LongNameAction cut(std::string(254, 'y') + "\xC3\xA9" + "zz");
    // The character's first byte is the 255th and its second the 256th. Cutting at 255 would leave
    // half a character, so the text ends after 254.
    EXPECT_EQ(std::string(254, 'y'), ReadActionText(cut));
    // Here 253 + 2 bytes are exactly 255, so the character fits and stays.
    LongNameAction whole(std::string(253, 'y') + "\xC3\xA9");
    EXPECT_EQ(std::string(253, 'y') + "\xC3\xA9", ReadActionText(whole));

    FakeGroup group({});
    // Group names fall under the same limit: of 260 bytes, 255 are kept.
    group.mName = std::string(260, 'n');
    EXPECT_EQ(255u, ReadGroupName(group).size());
}

// ---- dragged records -------------------------------------------------------------------------

TEST(PlaylistEntryRecords, WholeRecordsInTheirOrder)
{
    // The -2 checks that a negative id survives the way into bytes and back.
    const std::vector<PlaylistEntryRecord> records = {{5, 1}, {9, 0}, {-2, 77}};
    const std::vector<unsigned char> bytes = WritePlaylistEntryRecords(records);
    ASSERT_EQ(24u, bytes.size());
    std::int32_t first = 0;
    // Copied out with memcpy because a byte buffer should not be read through an int pointer.
    std::memcpy(&first, bytes.data(), 4);
    EXPECT_EQ(5, first) << "machine byte order";
    EXPECT_EQ(records, ReadPlaylistEntryRecords(bytes.data(), bytes.size()));

    // 20 bytes hold two records of 8 and half of a third, and 7 bytes do not hold even one.
    const auto partial = ReadPlaylistEntryRecords(bytes.data(), 20);
    ASSERT_EQ(2u, partial.size()) << "a trailing partial record is not read";
    EXPECT_EQ(9, partial[1].songId);
    EXPECT_TRUE(ReadPlaylistEntryRecords(bytes.data(), 7).empty());
    // A length of 24 would promise three records, so the pointer has to be checked as well as the
    // size.
    EXPECT_TRUE(ReadPlaylistEntryRecords(nullptr, 24).empty());
}

}  // namespace
