// Room presets, listener and source placement, rotation and tone. The room
// side is checked against the recording room, which hears every change.
#include "ApiEngine.h"

#include "KovaErrors.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace {

// The position ids are shared by item: item 0 holds the room's size, item 1 the listener's
// position, and the items after it the sources.
constexpr int kPosX = 201;
constexpr int kPosY = 202;
constexpr int kPosZ = 203;
constexpr int kSourceUpdate = 204;
constexpr int kReflecCoeff = 208;

// Turns the deliveries into plain tuples so that one comparison covers ids, items, values and
// order.
std::vector<std::tuple<int, int, float>> AsTuples(const std::vector<RecordedDelivery>& deliveries)
{
    std::vector<std::tuple<int, int, float>> tuples;
    for (const RecordedDelivery& d : deliveries)
        tuples.emplace_back(d.id, d.index, d.value);
    return tuples;
}

// A new engine for each test, with the deliveries of connecting already dropped, so the lists
// compared below start with the test's first call.
class RoomPlacement : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(0, api.connectResult);
        api.DrainRoomDeliveries();
    }
    ApiEngine api{WithRecordingRoom()};
};

TEST_F(RoomPlacement, PresetsSetSizeWallsAndReverbInTheirOrder)
{
    // The walls are listed from wall 1 up, although the parameter's items start at 1 and the array
    // at 0.
    struct Preset {
        int number;
        float size[3];
        float walls[6];
        float reverb[3];  // delay, gain, comb T60
    };
    // Preset 1 holds the graph's own defaults, so it goes last to change anything.
    const Preset presets[] = {
        {2, {13.64f, 13.84f, 4.0f}, {-3, -2, 0, 0, 1, 2}, {20.0f, -11.0f, 200.0f}},
        {3, {22.64f, 22.84f, 6.0f}, {-3, -1, 3, 3, 4, 5}, {40.0f, -8.0f, 300.0f}},
        {1, {5.64f, 8.84f, 4.0f}, {-15, -6, -5, -4, -9, -8}, {0.0f, -15.0f, 200.0f}},
    };
    for (const Preset& preset : presets) {
        SCOPED_TRACE(preset.number);
        // Unforced changes: an item that already holds its value hears nothing.
        std::vector<std::tuple<int, int, float>> expected;
        // Has to run before the preset is applied, because it compares with the values still held.
        // Going from preset 2 to 3, wall 1 stays at -3 and is left out of the expected list.
        const auto change = [&](int id, int item, float value) {
            if (api.Value(id, item) != value)
                expected.emplace_back(id, item, value);
        };
        change(kPosX, 0, preset.size[0]);
        change(kPosY, 0, preset.size[1]);
        change(kPosZ, 0, preset.size[2]);
        // The order in which the engine sends the walls, and part of what is checked. Wall 4 takes
        // walls[3], which is 0 in preset 2.
        for (int wall : {4, 3, 5, 6, 2, 1})
            change(kReflecCoeff, wall, preset.walls[wall - 1]);

        EXPECT_EQ(0, SNV_SetRoomEnvironment(preset.number));
        EXPECT_EQ(expected, AsTuples(api.DrainRoomDeliveries()));
        // The reverb values are not among the room's deliveries, so they are read from the graph.
        EXPECT_EQ(preset.reverb[0], api.Value(401));
        EXPECT_EQ(preset.reverb[1], api.Value(402));
        EXPECT_EQ(preset.reverb[2], api.Value(403));
    }
}

TEST_F(RoomPlacement, OtherEnvironmentsChangeNothing)
{
    // Starts from preset 2, not the defaults, so that a fallback to preset 1 would show: wall 5
    // would drop from 1 to -9.
    SNV_SetRoomEnvironment(2);
    api.DrainRoomDeliveries();
    for (int environment : {0, 4, -1, 100}) {
        EXPECT_EQ(0, SNV_SetRoomEnvironment(environment));
        EXPECT_TRUE(api.DrainRoomDeliveries().empty()) << environment;
    }
    EXPECT_EQ(1.0f, api.Value(kReflecCoeff, 5));
    EXPECT_EQ(200.0f, api.Value(403));
}

// The last argument chooses between an absolute position and a step from the current one. The
// update request follows the coordinates, so the room has both before it is asked to act.
TEST_F(RoomPlacement, ListenerMovesOnItemOneAndAlwaysAsksForAnUpdate)
{
    using T = std::tuple<int, int, float>;
    EXPECT_EQ(0, SNV_TranslateListener(0.25f, 0.75f, true));
    EXPECT_EQ((std::vector<T>{{kPosX, 1, 0.25f}, {kPosY, 1, 0.75f}, {kSourceUpdate, 1, 1.0f}}),
              AsTuples(api.DrainRoomDeliveries()));

    EXPECT_EQ(0, SNV_TranslateListener(0.25f, 0.75f, true));
    EXPECT_EQ((std::vector<T>{{kSourceUpdate, 1, 1.0f}}), AsTuples(api.DrainRoomDeliveries()))
        << "the update is forced even when nothing moved";

    // A step: 0.25 + 0.125 = 0.375 and 0.75 - 0.25 = 0.5. These fractions are exact in binary, so
    // the floats can be compared for equality.
    EXPECT_EQ(0, SNV_TranslateListener(0.125f, -0.25f, false));
    EXPECT_EQ((std::vector<T>{{kPosX, 1, 0.375f}, {kPosY, 1, 0.5f}, {kSourceUpdate, 1, 1.0f}}),
              AsTuples(api.DrainRoomDeliveries()));
    float x = 0.0f;
    float y = 0.0f;
    ASSERT_EQ(0, SNV_GetListenerTranslation(&x, &y));
    EXPECT_EQ(0.375f, x);
    EXPECT_EQ(0.5f, y);
}

// The room item is the channel found at the given index of the record, plus one, since item 1 is
// the listener's: channel 4 at index 1 moves item 5.
TEST_F(RoomPlacement, SourcesMoveOnTheItemAfterTheirRoomChannel)
{
    using T = std::tuple<int, int, float>;
    SNV_AudioFileChannels secondary{};
    secondary.count = 1;
    secondary.channels[0] = 3;
    secondary.channels[1] = 4;
    EXPECT_EQ(0, SNV_TranslateSource(&secondary, 1, 0.125f, 0.875f, true));
    EXPECT_EQ((std::vector<T>{{kPosX, 5, 0.125f}, {kPosY, 5, 0.875f}, {kSourceUpdate, 5, 1.0f}}),
              AsTuples(api.DrainRoomDeliveries()));
    float x = 0.0f;
    float y = 0.0f;
    ASSERT_EQ(0, SNV_GetSourceTranslation(&secondary, 1, &x, &y));
    EXPECT_EQ(0.125f, x);
    EXPECT_EQ(0.875f, y);

    // Read before the move because the step is added to wherever the source stands by default.
    const float startX = api.Value(kPosX, 4);
    EXPECT_EQ(0, SNV_TranslateSource(&secondary, 0, 0.25f, 0.0f, false));
    EXPECT_EQ((std::vector<T>{{kPosX, 4, startX + 0.25f}, {kSourceUpdate, 4, 1.0f}}),
              AsTuples(api.DrainRoomDeliveries()))
        << "an unmoved coordinate is dropped, the update is not";

    // Channel 40 would be item 41. The call fails on the x coordinate, so the message names
    // parameter 201.
    secondary.channels[2] = 40;
    EXPECT_EQ(27, SNV_TranslateSource(&secondary, 2, 0.1f, 0.1f, true)) << "a channel the room does not hold";
    EXPECT_STREQ(L"An invalid parameter index was used, ID=201 index=41", SNV_GetLastError());
}

// Parameter 4 is the seek and 6 the mute. The seek is sent even when its value is unchanged; the
// mute is sent only on a change.
TEST_F(RoomPlacement, EqualSeeksBothArriveAndAnUnchangedMuteDoesNot)
{
    using T = std::tuple<int, int, float>;
    EXPECT_EQ(0, SNV_Seek(1000));
    EXPECT_EQ(0, SNV_Seek(1000));
    EXPECT_EQ(0, SNV_Mute(true));
    EXPECT_EQ((std::vector<T>{{4, 0, 1000.0f}, {4, 0, 1000.0f}, {6, 0, 1.0f}}), AsTuples(api.DrainRoomDeliveries()))
        << "the seek offset is relative, so the second one must move again";
    EXPECT_EQ(0, SNV_Mute(true));
    EXPECT_TRUE(api.DrainRoomDeliveries().empty()) << "mute already holds 1.0";
}

// Degrees are kept as given: 90 + 300 reads back as 390, not 30, and -45 stays negative. Each step
// waits for its value because the next relative turn builds on it.
TEST(Placement, ListenerRotationIsNotWrapped)
{
    ApiEngine api;
    ASSERT_EQ(0, api.connectResult);
    float degrees = 0.0f;
    EXPECT_EQ(0, SNV_RotateListener(90.0f, true));
    ASSERT_TRUE(WaitFor([&] { return SNV_GetListenerRotation(&degrees) == 0 && degrees == 90.0f; }));
    EXPECT_EQ(0, SNV_RotateListener(300.0f, false));
    EXPECT_TRUE(WaitFor([&] { return SNV_GetListenerRotation(&degrees) == 0 && degrees == 390.0f; }));
    EXPECT_EQ(0, SNV_RotateListener(-45.0f, true));
    EXPECT_TRUE(WaitFor([&] { return SNV_GetListenerRotation(&degrees) == 0 && degrees == -45.0f; }));
}

TEST(Placement, ToneControlsSwitchTheToneModuleOn)
{
    ApiEngine api;
    ASSERT_EQ(0, api.connectResult);
    // Each setter is paired with the parameter it should write; the levels differ so that a mix-up
    // between them shows.
    struct Case {
        int (*setter)(float);
        int id;
        float level;
    };
    const Case cases[] = {{SNV_SetBass, 501, 6.0f}, {SNV_SetTreble, 502, -4.5f}, {SNV_SetLRBalance, 503, 0.25f}};
    for (const Case& c : cases) {
        // Switched off by hand, so each setter must switch it on again.
        api.Editor().SetParameterValueAndWait(500, 0.0f, 0, false);
        EXPECT_EQ(0, c.setter(c.level));
        EXPECT_TRUE(WaitFor([&] { return api.Value(c.id) == c.level; })) << c.id;
        // Read without waiting, so it relies on the switch being on by the time the level has
        // arrived.
        EXPECT_EQ(1.0f, api.Value(500)) << c.id;
    }
    api.Editor().SetParameterValueAndWait(500, 0.0f, 0, false);
    // Bass already holds 6.0, so the level itself brings no change; the tone module must be
    // switched on all the same.
    EXPECT_EQ(0, SNV_SetBass(6.0f)) << "the level is unchanged";
    EXPECT_TRUE(WaitFor([&] { return api.Value(500) == 1.0f; }));
}

TEST(Placement, RoomModelAndIntensityReadBack)
{
    ApiEngine api;
    ASSERT_EQ(0, api.connectResult);
    // Starts opposite to the first value awaited, so the wait can end only on a value that was
    // really read back. The second wait starts from false for the same reason.
    bool on = true;
    float intensity = 0.0f;
    EXPECT_EQ(0, SNV_SetRoomModel(false));
    EXPECT_TRUE(WaitFor([&] { return SNV_GetRoomModel(&on) == 0 && !on; }));
    EXPECT_EQ(0, SNV_SetRoomModel(true));
    EXPECT_TRUE(WaitFor([&] { return SNV_GetRoomModel(&on) == 0 && on; }));
    // Goes in as a whole number and comes back as a float, 7 as 7.0.
    EXPECT_EQ(0, SNV_SetRoomIntensity(7));
    EXPECT_TRUE(WaitFor([&] { return SNV_GetRoomIntensity(&intensity) == 0 && intensity == 7.0f; }));
}

}  // namespace
