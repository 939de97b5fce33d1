// Motion switches: which items of the room and the head tracker each call
// changes. The room side is checked against the recording room.
#include "ApiEngine.h"

#include "KovaErrors.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace {

using Heard = std::vector<std::tuple<int, int, float>>;

// Ids from 200 on belong to the room and show up in RoomHeard; those from 300 on belong to the
// head tracker and are read back with Value.
constexpr int kRoomRecord = 209;
constexpr int kRoomPlay = 210;
constexpr int kRoomClear = 211;
constexpr int kRoomLoop = 214;
constexpr int kMaxResample = 215;
constexpr int kTrackerPlay = 302;
constexpr int kTrackerRecord = 303;
constexpr int kTrackerLoop = 304;
constexpr int kAzimuth = 300;

// Every test gets its own engine with a room that records what is delivered to it, so the exact
// list of changes can be compared, order and repeats included.
class MotionSwitches : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(0, api.connectResult);
        // Drops what connecting delivered, so the first RoomHeard of a test holds only that test's
        // own calls.
        api.DrainRoomDeliveries();
    }

    // Draining empties the record, so each call returns just the deliveries since the one before.
    // A test that skips a check carries those deliveries into its next one.
    Heard RoomHeard() const
    {
        Heard heard;
        for (const RecordedDelivery& d : api.DrainRoomDeliveries())
            heard.emplace_back(d.id, d.index, d.value);
        return heard;
    }

    ApiEngine api{WithRecordingRoom()};
};

// Item -1 stands for the tracker together with room item 0, item 0 for the tracker alone, and a
// higher number for the room item of that number.
TEST_F(MotionSwitches, PlayAndRecordAreForcedAndNameRoomItems)
{
    EXPECT_EQ(0, SNV_SetPlayMotion(-1, true));
    EXPECT_EQ(0, SNV_SetPlayMotion(-1, true));
    EXPECT_EQ((Heard{{kRoomPlay, 0, 1.0f}, {kRoomPlay, 0, 1.0f}}), RoomHeard()) << "forced: both arrive";
    EXPECT_EQ(1.0f, api.Value(kTrackerPlay));

    EXPECT_EQ(0, SNV_SetPlayMotion(3, true));
    // This call reaches only the tracker, which is why the list below holds nothing but the change
    // to item 3.
    EXPECT_EQ(0, SNV_SetPlayMotion(0, false));
    EXPECT_EQ((Heard{{kRoomPlay, 3, 1.0f}}), RoomHeard());
    EXPECT_EQ(0.0f, api.Value(kTrackerPlay));

    EXPECT_EQ(0, SNV_SetRecordMotion(-1, true));
    EXPECT_EQ(0, SNV_SetRecordMotion(2, false));
    EXPECT_EQ((Heard{{kRoomRecord, 0, 1.0f}, {kRoomRecord, 2, 0.0f}}), RoomHeard());
    EXPECT_EQ(1.0f, api.Value(kTrackerRecord));

    bool on = false;
    // The getters can read only one place for -1, and it is room item 0. It is still on here
    // although the tracker was switched off, so the two answers tell the sources apart.
    ASSERT_EQ(0, SNV_GetPlayMotion(-1, &on));
    EXPECT_TRUE(on) << "item 0 of the room";
    ASSERT_EQ(0, SNV_GetPlayMotion(0, &on));
    EXPECT_FALSE(on) << "the tracker";
    ASSERT_EQ(0, SNV_GetPlayMotion(3, &on));
    EXPECT_TRUE(on);
    ASSERT_EQ(0, SNV_GetRecordMotion(2, &on));
    EXPECT_FALSE(on);
    ASSERT_EQ(0, SNV_GetRecordMotion(-1, &on));
    EXPECT_TRUE(on);

    // Stored past the flat API, which could only write 0 or 1. A value of 0.5 counts as off.
    api.Editor().SetParameterValueAndWait(kRoomPlay, 0.5f, 4, false);
    ASSERT_EQ(0, SNV_GetPlayMotion(4, &on));
    EXPECT_FALSE(on) << "read as a whole number";
}

TEST_F(MotionSwitches, LoopSetsTheTrackerAndTheFirstRoomItems)
{
    // For loops, -1 covers the tracker and room items 0, 1 and 2, wider than the same number does
    // for play and record.
    EXPECT_EQ(0, SNV_SetMotionLoop(-1, 1));
    EXPECT_EQ((Heard{{kRoomLoop, 0, 1.0f}, {kRoomLoop, 1, 1.0f}, {kRoomLoop, 2, 1.0f}}), RoomHeard());
    EXPECT_EQ(1.0f, api.Value(kTrackerLoop));

    // Item 0 changes the tracker and room item 0 as well, while for play it leaves the room alone.
    EXPECT_EQ(0, SNV_SetMotionLoop(0, 0));
    EXPECT_EQ((Heard{{kRoomLoop, 0, 0.0f}}), RoomHeard());
    EXPECT_EQ(0.0f, api.Value(kTrackerLoop));

    EXPECT_EQ(0, SNV_SetMotionLoop(5, 1));
    EXPECT_EQ((Heard{{kRoomLoop, 5, 1.0f}}), RoomHeard()) << "loop items are motion channels themselves";

    bool loop = false;
    ASSERT_EQ(0, SNV_GetMotionLoop(5, &loop));
    EXPECT_TRUE(loop);
    ASSERT_EQ(0, SNV_GetMotionLoop(0, &loop));
    EXPECT_FALSE(loop);
    // The getter hands -1 straight on as a room index instead of treating it as a group like the
    // setter, so it fails with 27 and names parameter 214.
    EXPECT_EQ(27, SNV_GetMotionLoop(-1, &loop));
    EXPECT_STREQ(L"An invalid parameter index was used, ID=214 index=-1", SNV_GetLastError());
}

TEST_F(MotionSwitches, ClearingARoomChannelIsAppliedAtOnce)
{
    // The second argument becomes the item of the clear parameter and the channel, less one, its
    // value: channel 3 with item 1 arrives as 2.0 on item 1.
    EXPECT_EQ(0, SNV_ResetMotionData(3, 1));
    EXPECT_EQ(2.0f, api.Value(kRoomClear, 1)) << "stored before the call returns";
    EXPECT_EQ((Heard{{kRoomClear, 1, 2.0f}}), RoomHeard());
    EXPECT_EQ(0, SNV_ResetMotionData(3, 1));
    EXPECT_EQ((Heard{{kRoomClear, 1, 2.0f}}), RoomHeard()) << "forced";
    // Channel -1 means everything and 0 the listener's rotation, so -2 is the first number below
    // the valid range.
    EXPECT_EQ(1, SNV_ResetMotionData(-2, 0)) << "no such channel";
    EXPECT_TRUE(RoomHeard().empty());
}

TEST_F(MotionSwitches, ClearingEverythingTellsTheTrackerAndTheRoom)
{
    REQUIRE_MODULES("libTrundel.so");
    // A restoring clear (item 1) of the stopped tracker puts the head back at 0.
    SNV_RotateListener(30.0f, true);
    // A rotation takes effect some time after the call returns, so the test waits for it. The
    // clear that follows is read back without waiting.
    ASSERT_TRUE(WaitFor([&] { return api.Value(kAzimuth) == 30.0f; }));
    EXPECT_EQ(0, SNV_ResetMotionData(-1, 1));
    EXPECT_EQ(0.0f, api.Value(kAzimuth));
    // Clearing everything keeps -1 as the value, where a single channel would be sent less one.
    EXPECT_EQ((Heard{{kRoomClear, 1, -1.0f}}), RoomHeard());

    SNV_RotateListener(30.0f, true);
    ASSERT_TRUE(WaitFor([&] { return api.Value(kAzimuth) == 30.0f; }));
    EXPECT_EQ(0, SNV_ResetMotionData(0, 0));
    EXPECT_EQ(30.0f, api.Value(kAzimuth)) << "item 0 clears without restoring";
    EXPECT_TRUE(RoomHeard().empty()) << "the listener's rotation lives in the tracker only";
}

TEST_F(MotionSwitches, FixedSwitchesAndWarp)
{
    // The calls without arguments act like item -1: tracker and room item 0 together.
    EXPECT_EQ(0, SNV_EnableRecordMotion());
    EXPECT_EQ(0, SNV_EnablePlayMotion());
    EXPECT_EQ((Heard{{kRoomRecord, 0, 1.0f}, {kRoomPlay, 0, 1.0f}}), RoomHeard());
    EXPECT_EQ(1.0f, api.Value(kTrackerRecord));
    EXPECT_EQ(1.0f, api.Value(kTrackerPlay));
    EXPECT_EQ(0, SNV_DisableRecordMotion());
    EXPECT_EQ(0, SNV_DisablePlayMotion());
    EXPECT_EQ((Heard{{kRoomRecord, 0, 0.0f}, {kRoomPlay, 0, 0.0f}}), RoomHeard());

    bool warp = false;
    // The stored parameter is the reverse of the switch: warp on writes 0.0 to kMaxResample, warp
    // off writes 1.0. The getter turns it back.
    EXPECT_EQ(0, SNV_SetMotionWarp(true));
    EXPECT_EQ((Heard{{kMaxResample, 0, 0.0f}}), RoomHeard());
    ASSERT_EQ(0, SNV_GetMotionWarp(&warp));
    EXPECT_TRUE(warp);
    EXPECT_EQ(0, SNV_SetMotionWarp(false));
    EXPECT_EQ((Heard{{kMaxResample, 0, 1.0f}}), RoomHeard());
    ASSERT_EQ(0, SNV_GetMotionWarp(&warp));
    EXPECT_FALSE(warp);
}

}  // namespace
