/*
 * Checks how listener and source motion travels between the engine and the "motion" folder of a
 * package. Writing takes samples from whichever fake engine is installed, and reading loads them
 * into the one installed then, so the order in which engines live and die decides what is tested.
 * The tests compare the stored bytes as hexadecimal text, cover defaults for tracks without
 * samples, and make sure a refused entry leaves the engine as it was.
 */
#include "FakeEngine.h"
#include "HandlerHarness.h"
#include "HexBytes.h"
#include "MotionStreamHandler.h"
#include "TempFolder.h"
#include "errors/Exception.h"

#include <gtest/gtest.h>

#include <cwchar>

using Sonvia::IO::MotionStreamHandler;

namespace {

// Package data is kept in strings of char, while ToHex takes unsigned bytes, hence the cast.
std::string Hex(const std::string& bytes)
{
    return ToHex(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

// Spaces may set the count and the samples apart, as FromHex skips them.
std::string Bin(const std::string& hex)
{
    const Bytes bytes = FromHex(hex);
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace

TEST(MotionStreamHandlerTest, WithoutMotionFourEntriesHoldTheDefaults)
{
    TempFolder folder;
    // This engine has no sources at all, yet two channels of a source 0 are still written.
    FakeEngine engine;
    MotionStreamHandler handler;
    WriteWithHandler(handler, folder.WideFile("p.sns"));
    const std::vector<PackageEntry> entries = ReadPackage(folder.WideFile("p.sns"));
    ASSERT_EQ(entries.size(), 4u);
    // Each entry is a little-endian count and then 32-bit floats. "01000000" is one sample and
    // "0000003f" is 0.5, so the listener rests at (0.5, 0.5); the two channels lie at (0.3, 0.25)
    // and (0.7, 0.25).
    const struct {
        const wchar_t* name;
        const char* hex;
    } expected[] = {
        {L"motion/listrotate.htbin", "01000000" "00000000"},
        {L"motion/listtrans.xybin", "01000000" "0000003f" "0000003f"},
        {L"motion/file0chan0trans.xybin", "01000000" "9a99993e" "0000803e"},
        {L"motion/file0chan1trans.xybin", "01000000" "3333333f" "0000803e"},
    };
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(entries[i].name, expected[i].name);
        EXPECT_EQ(Hex(entries[i].data), expected[i].hex) << i;
    }
}

TEST(MotionStreamHandlerTest, RecordedMotionRoundTrips)
{
    TempFolder folder;
    {
        // The block ends this engine before the loading one is made; its destructor would
        // otherwise uninstall the newer one.
        FakeEngine recorded;
        // Two and four channels give six source entries, which with the two for the listener make
        // eight.
        recorded.channels = {2, 4};
        recorded.rotation = {0.0f, 10.5f, -20.25f};
        recorded.listener = {{0.1f, 0.2f}, {0.9f, 0.8f}};
        recorded.sources[{0, 0}] = {{0.3f, 0.31f, 0.32f}, {0.25f, 0.26f, 0.27f}};
        recorded.sources[{1, 2}] = {{0.6f}, {0.4f}};
        MotionStreamHandler handler;
        WriteWithHandler(handler, folder.WideFile("p.sns"));
    }
    const std::vector<PackageEntry> entries = ReadPackage(folder.WideFile("p.sns"));
    std::vector<std::wstring> names;
    for (const PackageEntry& entry : entries)
        names.push_back(entry.name);
    EXPECT_EQ(names, (std::vector<std::wstring>{L"motion/listrotate.htbin", L"motion/listtrans.xybin",
                                                L"motion/file0chan0trans.xybin", L"motion/file0chan1trans.xybin",
                                                L"motion/file1chan0trans.xybin", L"motion/file1chan1trans.xybin",
                                                L"motion/file1chan2trans.xybin", L"motion/file1chan3trans.xybin"}));
    // Without samples: source 1's channel 0 takes its channel's default, channel 3 that of further channels.
    EXPECT_EQ(Hex(entries[4].data), "01000000" "9a99993e" "0000803e");
    // This channel was recorded, so its own sample (0.6, 0.4) is stored and no default.
    EXPECT_EQ(Hex(entries[6].data), "01000000" "9a99193f" "cdcccc3e");
    // The default for further channels is (0.5, 0.25).
    EXPECT_EQ(Hex(entries[7].data), "01000000" "0000003f" "0000803e");

    FakeEngine loaded;
    loaded.channels = {2, 4};
    MotionStreamHandler handler;
    const std::vector<void*> results = ReadWithHandler(handler, folder.WideFile("p.sns"));
    // Read gives null for each of the eight entries, because the samples go into the engine and
    // not into a result.
    EXPECT_EQ(results, std::vector<void*>(8, nullptr));
    EXPECT_EQ(loaded.rotation, (std::vector<float>{0.0f, 10.5f, -20.25f}));
    EXPECT_EQ(loaded.listener.x, (std::vector<float>{0.1f, 0.2f}));
    EXPECT_EQ(loaded.listener.y, (std::vector<float>{0.9f, 0.8f}));
    EXPECT_EQ(loaded.sources[std::make_pair(0, 0)].y, (std::vector<float>{0.25f, 0.26f, 0.27f}));
    EXPECT_EQ(loaded.sources[std::make_pair(1, 2)].x, std::vector<float>{0.6f});
    // Nothing was recorded for this channel, but its stored default comes back as one real sample.
    EXPECT_EQ(loaded.sources[std::make_pair(0, 1)].x, std::vector<float>{0.7f});
}

// A name the handler does not know would be lost unseen: it is refused like
// an entry that is not whole.
TEST(MotionStreamHandlerTest, OddNamesAndEntriesNotWholeAreRefusedOneSampleLoads)
{
    TempFolder folder;
    // The two kinds of refusal have different messages, so they are told apart here.
    enum Outcome { Whole, NotWhole, Unknown };
    // A rotation entry must be exactly 4 + 4 * N bytes long and a translation entry 4 + 8 * N.
    // With N = 5 the listener's entry would need 44 bytes, but it has 12.
    const struct {
        const wchar_t* name;
        std::string bytes;
        Outcome outcome;
        std::vector<float> rotation;
    } cases[] = {
        {L"listrotate.htbin", Bin("01000000 0000c842"), Whole, {100.0f}},              // N = 1: loads one sample
        {L"file1chan1trans.xybin", Bin("00000000"), Whole, {}},                        // N = 0: nothing
        {L"fileXchanYtrans.xybin", Bin("01000000 0000803f 0000803f"), Unknown, {}},    // no digits
        {L"file1", Bin("01000000 0000803f 0000803f"), Unknown, {}},                    // too short a name
        {L"file1chan1", Bin("01000000 0000803f 0000803f"), Unknown, {}},
        {L"file1chan1trans.xybin.old", Bin("01000000 0000803f 0000803f"), Unknown, {}},
        {L"file1chan1trans.htbin", Bin("01000000 0000803f 0000803f"), Unknown, {}},
        {L"file1234chan1trans.xybin", Bin("01000000 0000803f 0000803f"), Unknown, {}},  // beyond any source
        {L"other.bin", Bin("01000000 0000803f"), Unknown, {}},
        {L"listtrans.xybin", Bin("05000000 0000803f 0000803f"), NotWhole, {}},          // N larger than the entry
        {L"file0chan0trans.xybin", Bin("ffffffff 0000803f"), NotWhole, {}},             // N far larger
        {L"file2chan0trans.xybin", Bin("0100"), NotWhole, {}},                          // shorter than N
        {L"listrotate.htbin", Bin("01000000 0000c842 00"), NotWhole, {}},               // a byte to spare
        {L"listrotate.htbin", Bin(""), NotWhole, {}},                                   // empty
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name, c.name + wcslen(c.name)));
        WritePackage(folder.WideFile("p.sns"), {{std::wstring(L"motion/") + c.name, c.bytes}});
        // A new engine for each case keeps motion loaded by one from showing up in the next.
        FakeEngine engine;
        // With three sources of two channels, file1chan1 and file2chan0 name channels that exist,
        // so their outcome rests on the bytes alone.
        engine.channels = {2, 2, 2};
        MotionStreamHandler handler;
        std::wstring thrown;
        try {
            ReadWithHandler(handler, folder.WideFile("p.sns"));
        } catch (const Sonvia::Exception& error) {
            thrown = error.GetMessage();
        }
        const std::wstring quoted = L"\"motion/" + std::wstring(c.name) + L"\"";
        // The whole message is compared, and a whole entry must give none.
        EXPECT_EQ(c.outcome == Whole      ? std::wstring()
                  : c.outcome == NotWhole ? L"its entry " + quoted + L" holds no whole motion (damaged or cut)"
                                          : L"it holds " + quoted + L", which is no part of an Echoverse",
                  thrown);
        // A refusal must come before loading: the entry with a byte to spare starts with a
        // complete 100.0, yet no rotation arrives.
        EXPECT_EQ(engine.rotation, c.rotation);
        EXPECT_TRUE(engine.listener.x.empty());
        // The entry with N = 0 is accepted but must not even create an empty track.
        EXPECT_TRUE(engine.sources.empty());
    }
}
