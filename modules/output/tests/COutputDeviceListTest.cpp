/*
 * Checks which devices a list keeps, their order and names, and the PortAudio index behind each
 * position. Most cases use fixed descriptions; the last one reads the machine's own devices, so it
 * asserts only what holds whatever is installed.
 */
#include "COutputDeviceList.h"

#include "CPortAudioSession.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using Names = std::vector<std::wstring>;

// Index, name and channel count; the entries with 0 and 1 channels are the ones the expected lists
// leave out.
const std::vector<PortAudioDeviceDescription> kDevices{
    {0, "HDA Intel: ALC3246 Analog (hw:0,0)", 2},
    {1, "USB Microphone", 0},
    {2, "Mono speaker", 1},
    {3, "pulse", 32},
    {4, "default", 32},
};

TEST(OutputDeviceList, TheDefaultDeviceComesFirstAndNullLast)
{
    const COutputDeviceList list(kDevices, 4);
    EXPECT_EQ((Names{L"default", L"HDA Intel: ALC3246 Analog (hw:0,0)", L"pulse", L"Null"}), list.Names());
    EXPECT_EQ(4, list.PortAudioIndex(0));
    EXPECT_EQ(0, list.PortAudioIndex(1));
    // Position and index differ: devices 1 and 2 are left out and the default moved to the front,
    // so "pulse" is at position 2 with index 3.
    EXPECT_EQ(3, list.PortAudioIndex(2));
    EXPECT_EQ(-1, list.PortAudioIndex(3));
}

TEST(OutputDeviceList, WithoutADefaultDeviceNullIsTheDefault)
{
    EXPECT_EQ((Names{L"Null"}), COutputDeviceList({}, -1).Names());
    EXPECT_EQ((Names{L"Null", L"HDA Intel: ALC3246 Analog (hw:0,0)", L"pulse", L"default"}),
              COutputDeviceList(kDevices, -1).Names());
    // A default that cannot play stereo is no default here.
    EXPECT_EQ(L"Null", COutputDeviceList(kDevices, 2).Names().front());
}

TEST(OutputDeviceList, NamesSurviveTheFlatApiJoin)
{
    // The caret must become an underscore, the unnamed device takes its name from index 8, and the
    // two UTF-8 bytes become one character.
    const COutputDeviceList list({{7, "Left^Right", 2}, {8, "", 2}, {9, "Caf\xc3\xa9", 2}}, 7);
    EXPECT_EQ((Names{L"Left_Right", L"Device 8", L"Café", L"Null"}), list.Names());
}

TEST(OutputDeviceList, MakesTheDeviceBehindAnIndex)
{
    const COutputDeviceList list(kDevices, 4);
    EXPECT_NE(nullptr, list.MakeDevice(0));
    EXPECT_EQ(nullptr, list.MakeDevice(-1));
    EXPECT_EQ(nullptr, list.MakeDevice(list.Count()));
    // Null is last here because the list has a usable default.
    auto null = list.MakeDevice(list.Count() - 1);
    std::wstring error;
    ASSERT_TRUE(null->Open(44100, 64, error));
    // 64 stereo frames take 128 floats.
    const float block[128] = {};
    EXPECT_TRUE(null->Write(block, 64));
    null->Close();
}

TEST(OutputDeviceList, TheMachinesListAlwaysHoldsNullOnce)
{
    CPortAudioSession session;
    const COutputDeviceList list(session);
    const Names& names = list.Names();
    EXPECT_EQ(1, std::count(names.begin(), names.end(), L"Null"));
    EXPECT_TRUE(names.front() == L"Null" || names.back() == L"Null");
}

}  // namespace
