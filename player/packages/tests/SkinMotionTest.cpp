// Motion of every kind through a package: loaded by the Echoverse manager
// into the engine service, read back the moment the load returns, and saved.
#include "FileSystemPath.h"
#include "SkinManagerTestSupport.h"

#include "engine/Engine.h"

#include "core/CoreImp.h"
#include "helpers/Utf8Text.h"

#include "SonviaAPI.h"

#if __has_include("EngineParameterQueue.h")
#include "EngineParameterQueue.h"
#define SONVIA_TEST_DRAINS_QUEUE 1
#endif

#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <thread>

namespace fs = std::filesystem;

namespace Sonvia::Testing {
namespace {

// N, then the values (all x, then all y), little-endian as the entries are.
std::string MotionEntry(const std::vector<float>& values, int perSample)
{
    std::string bytes;
    bytes.reserve(4 + values.size() * 4);
    const auto put = [&bytes](std::uint32_t word) {
        for (int shift = 0; shift < 32; shift += 8)
            bytes += static_cast<char>((word >> shift) & 0xff);
    };
    put(static_cast<std::uint32_t>(values.size() / static_cast<std::size_t>(perSample)));
    for (const float value : values) {
        std::uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        put(bits);
    }
    return bytes;
}

// Every sample its own value, so a sample lost, doubled or moved shows.
std::vector<float> Samples(int count, int perSample)
{
    std::vector<float> values(static_cast<std::size_t>(count) * static_cast<std::size_t>(perSample));
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<float>(i) * 0.5f - 1000.0f;
    return values;
}

enum class Kind { Rotation, ListenerTranslation, SourceTranslation };

struct Motion {
    Kind kind;
    int count;
};

const wchar_t* EntryOf(Kind kind)
{
    switch (kind) {
    case Kind::Rotation: return L"listrotate.htbin";
    case Kind::ListenerTranslation: return L"listtrans.xybin";
    case Kind::SourceTranslation: return L"file0chan1trans.xybin";
    }
    return L"";
}

// What the engine holds of that motion now, as the save reads it (all x,
// then all y), and what its size query tells.
std::vector<float> EngineHolds(Services::Engine& engine, Kind kind, int& size)
{
    const float* x = nullptr;
    const float* y = nullptr;
    int count = 0;
    size = -1;
    // The primary song's record: its channels are room channels 1 and 2.
    SNV_AudioFileChannels song{};
    song.count = 2;
    song.channels[0] = 1;
    song.channels[1] = 2;
    switch (kind) {
    case Kind::Rotation:
        engine.GetListenerRotationData(&x, &count);
        SNV_GetListenerRotationDataSize(&size);
        return x != nullptr ? std::vector<float>(x, x + count) : std::vector<float>();
    case Kind::ListenerTranslation:
        engine.GetListenerTranslationData(&x, &y, &count);
        SNV_GetListenerTranslationDataSize(&size);
        break;
    case Kind::SourceTranslation:
        engine.GetSourceTranslationData(0, 1, &x, &y, &count);
        SNV_GetSourceTranslationDataSize(&song, 1, &size);
        break;
    }
    if (x == nullptr || y == nullptr)
        return {};
    std::vector<float> values(x, x + count);
    values.insert(values.end(), y, y + count);
    return values;
}

bool SameBits(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

std::string EntryData(const std::wstring& package, const std::wstring& name)
{
    for (const PackageEntry& entry : ReadPackage(package)) {
        if (entry.name == name)
            return entry.data;
    }
    return "(none)";
}

TEST_F(SkinManagerTest, MotionOfEveryKindIsWholeTheMomentTheLoadReturnsAndSavesUnchanged)
{
    Services::Engine& engine = *CoreImp::Get().GetEngine();
    // A stereo song gives source 0 its two room channels.
    const fs::path song = home.Root() / "song.wav";
    WriteWav(song, 2, 0.5);
    engine.LoadFile(sonvia::FromPath(song));
    engine.Stop();

    const Motion cases[] = {
        {Kind::Rotation, 3},
        {Kind::Rotation, 262144},
        {Kind::Rotation, 1000000},
        {Kind::ListenerTranslation, 1000000},
        {Kind::SourceTranslation, 1000000},
    };
    StatusLog status;
    int made = 0;
    for (const Motion& c : cases) {
        const std::wstring entry = std::wstring(L"motion/") + EntryOf(c.kind);
        const int perSample = c.kind == Kind::Rotation ? 1 : 2;
        SCOPED_TRACE(Helpers::ToUtf8(entry) + " of " + std::to_string(c.count));
        const std::vector<float> given = Samples(c.count, perSample);
        const std::string bytes = MotionEntry(given, perSample);
        const std::string name = "motion" + std::to_string(++made);
        std::wstring path = MakePackage(name + ".sns", {{L"manifest.xml", ManifestText{L"Moving", L"u-moving"}.Xml()},
                                                        {entry, bytes}});
        ASSERT_TRUE(skins->LoadSkin(path, false, false));

        int size = -1;
        EXPECT_TRUE(SameBits(given, EngineHolds(engine, c.kind, size))) << "read the moment the load returned";
        EXPECT_EQ(c.count, size);
        // A second read finds the same: reading takes nothing away.
        EXPECT_TRUE(SameBits(given, EngineHolds(engine, c.kind, size)));

        std::wstring saved = Skins(name + "-saved.sns");
        ASSERT_EQ(saved, skins->SaveSkin(saved, false));
        EXPECT_TRUE(EntryData(saved, entry) == bytes) << "the save writes the motion back unchanged";
        ASSERT_TRUE(skins->LoadSkin(saved, false, false));
        EXPECT_TRUE(SameBits(given, EngineHolds(engine, c.kind, size))) << "the saved package loads whole";
    }
    EXPECT_TRUE(status.Messages().empty());
    engine.LoadFile(L"");
}

// Polls the engine's state until the condition holds; false if it never
// does.
bool WaitUntil(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

float ListenerRotation(Services::Engine& engine)
{
    float degrees = 0.0f;
    engine.GetListenerRotation(&degrees);
    return degrees;
}

// The recorders take the block size (a step of the options: 1 = 1024,
// 2 = 2048, 3 = 4096, 4 = 8192 frames) when rendering starts.
void RenderAtStep(Services::Engine& engine, const fs::path& song, int step)
{
    engine.SetOutputBufferSize(step);
    engine.LoadFile(sonvia::FromPath(song));
    ASSERT_TRUE(WaitUntil([&] { return engine.GetCurrentTime() > 0; }));
    engine.Stop();
}

// A package with motion of every kind, every sample its own value: the
// rotation in degrees, the walks inside the room; an odd count, so a block
// size that plays every second sample leaves one over.
struct BlocksPackage {
    static constexpr int kCount = 301;

    BlocksPackage() : rotation(kCount), walk(2 * kCount)
    {
        for (int i = 0; i < kCount; ++i) {
            rotation[static_cast<std::size_t>(i)] = static_cast<float>(i);
            walk[static_cast<std::size_t>(i)] = static_cast<float>(i) / 1024.0f;
            walk[static_cast<std::size_t>(kCount + i)] = 1.0f - static_cast<float>(i) / 1024.0f;
        }
    }

    static int PerSample(Kind kind) { return kind == Kind::Rotation ? 1 : 2; }
    static std::wstring Entry(Kind kind) { return std::wstring(L"motion/") + EntryOf(kind); }
    const std::vector<float>& Values(Kind kind) const { return kind == Kind::Rotation ? rotation : walk; }

    std::vector<PackageEntry> Entries() const
    {
        std::vector<PackageEntry> entries = {{L"manifest.xml", ManifestText{L"Blocks", L"u-blocks"}.Xml()}};
        for (const Kind kind : kKinds)
            entries.push_back({Entry(kind), MotionEntry(Values(kind), PerSample(kind))});
        return entries;
    }

    static constexpr Kind kKinds[] = {Kind::Rotation, Kind::ListenerTranslation, Kind::SourceTranslation};
    std::vector<float> rotation;
    std::vector<float> walk;
};

// Larger blocks, or a song of a lower rate, play every second or fourth
// sample; a load there, a play there, or both cost none of the others, and a
// save writes them all back.
TEST_F(SkinManagerTest, MotionLoadedOrPlayedAtLargerBlocksSavesBackUnchanged)
{
    Services::Engine& engine = *CoreImp::Get().GetEngine();
    const BlocksPackage motion;
    std::wstring package = MakePackage("blocks.sns", motion.Entries());

    // The rate the engine renders at is the song's.
    const auto songAt = [&](int rate) {
        const fs::path song = home.Root() / ("song" + std::to_string(rate) + ".wav");
        if (!fs::exists(song))
            WriteWav(song, 2, 30.0, rate);
        return song;
    };
    const struct {
        int loadStep;
        int loadRate;
        int playStep;
        int playRate;
    } cases[] = {
        {3, 44100, 3, 44100}, {2, 44100, 3, 44100}, {3, 44100, 2, 44100}, {4, 44100, 3, 44100},
        {1, 44100, 4, 44100}, {2, 22050, 2, 44100}, {3, 44100, 2, 11025}, {3, 48000, 3, 48000},
    };
    StatusLog status;
    int made = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE("loaded at step " + std::to_string(c.loadStep) + " and " + std::to_string(c.loadRate) +
                     " Hz, played at step " + std::to_string(c.playStep) + " and " + std::to_string(c.playRate) +
                     " Hz");
        const auto expectWhole = [&](const char* when) {
            for (const Kind kind : BlocksPackage::kKinds) {
                int size = -1;
                EXPECT_TRUE(SameBits(motion.Values(kind), EngineHolds(engine, kind, size)))
                    << Helpers::ToUtf8(EntryOf(kind)) << " " << when;
            }
        };

        RenderAtStep(engine, songAt(c.loadRate), c.loadStep);
        ASSERT_TRUE(skins->LoadSkin(package, false, false));
        expectWhole("once loaded");

        engine.SetOutputBufferSize(c.playStep);
        engine.LoadFile(sonvia::FromPath(songAt(c.playRate)));
        // The rotation plays on: several blocks have rendered.
        const float before = ListenerRotation(engine);
        ASSERT_TRUE(WaitUntil([&] { return ListenerRotation(engine) >= before + 8.0f; })) << before;
        engine.Stop();
        expectWhole("after a play");

        std::wstring saved = Skins("blocks-saved" + std::to_string(++made) + ".sns");
        ASSERT_EQ(saved, skins->SaveSkin(saved, false));
        for (const Kind kind : BlocksPackage::kKinds) {
            EXPECT_TRUE(EntryData(saved, BlocksPackage::Entry(kind)) ==
                        MotionEntry(motion.Values(kind), BlocksPackage::PerSample(kind)))
                << Helpers::ToUtf8(EntryOf(kind)) << " saved back unchanged";
        }
    }
    EXPECT_TRUE(status.Messages().empty());
    engine.SetOutputBufferSize(2);
    engine.LoadFile(L"");
}

// At 4096-sample blocks the first sample the engine holds stands for the
// first two of the package: the listener turned or moved there changes both,
// and the save writes that.
TEST_F(SkinManagerTest, AListenerEditAtLargerBlocksWinsInTheSave)
{
#ifndef SONVIA_TEST_DRAINS_QUEUE
    GTEST_SKIP() << "built without the engine service's test support";
#endif
    Services::Engine& engine = *CoreImp::Get().GetEngine();
    const fs::path song = home.Root() / "song.wav";
    WriteWav(song, 2, 30.0);
    const BlocksPackage motion;
    std::wstring package = MakePackage("edited.sns", motion.Entries());

    StatusLog status;
    RenderAtStep(engine, song, 3);
    ASSERT_TRUE(skins->LoadSkin(package, false, false));
    // The idle recorders write what the listener is given over the sample
    // under their cursor: the room's first after a load, the head tracker's
    // second (a stopped tracker steps to the sample it shows).
    engine.RotateListener(123.5f);
    engine.TranslateListener(0.75f, 0.25f);
#ifdef SONVIA_TEST_DRAINS_QUEUE
    // Both are queued changes: applied once the queue has come past them.
    ASSERT_TRUE(DrainEngineParameterQueue([](const std::function<bool()>& done) { return WaitUntil(done); }));
#endif

    std::vector<float> rotation = motion.rotation;
    std::vector<float> walk = motion.walk;
    const std::size_t count = BlocksPackage::kCount;
    for (std::size_t i : {2, 3})
        rotation[i] = 123.5f;
    for (std::size_t i : {0, 1}) {
        walk[i] = 0.75f;
        walk[count + i] = 0.25f;
    }
    int size = -1;
    EXPECT_TRUE(SameBits(rotation, EngineHolds(engine, Kind::Rotation, size)));
    EXPECT_TRUE(SameBits(walk, EngineHolds(engine, Kind::ListenerTranslation, size)));

    std::wstring saved = Skins("edited-saved.sns");
    ASSERT_EQ(saved, skins->SaveSkin(saved, false));
    EXPECT_TRUE(EntryData(saved, BlocksPackage::Entry(Kind::Rotation)) == MotionEntry(rotation, 1));
    EXPECT_TRUE(EntryData(saved, BlocksPackage::Entry(Kind::ListenerTranslation)) == MotionEntry(walk, 2));
    EXPECT_TRUE(EntryData(saved, BlocksPackage::Entry(Kind::SourceTranslation)) == MotionEntry(motion.walk, 2))
        << "what was not edited saves back unchanged";
    EXPECT_TRUE(status.Messages().empty());
    engine.SetOutputBufferSize(2);
    engine.LoadFile(L"");
}

TEST_F(SkinManagerTest, MotionBeyondWhatTheEngineHoldsIsRefusedWithAMessage)
{
    StatusLog status;
    const int count = SNV_MAX_MOTION_SAMPLES + 1;
    std::wstring path = MakePackage(
        "long.sns", {{L"manifest.xml", ManifestText{L"Long", L"u-long"}.Xml()},
                     {L"motion/listrotate.htbin", MotionEntry(std::vector<float>(static_cast<std::size_t>(count)), 1)}});
    EXPECT_EQ(L"(none)", SkinErrorText([&] { EXPECT_FALSE(skins->LoadSkin(path, false, false)); }));
    EXPECT_EQ(std::vector<std::wstring>{L"Error loading Echoverse: " + path +
                                        L" cannot be read (its entry \"motion/listrotate.htbin\" holds 16777217 "
                                        L"samples, more than the 16777216 the engine holds).\nThe file was kept as " +
                                        path + L".bad."},
              status.Messages());
    EXPECT_NE(L"Long", skins->GetCurrentName());
}

}  // namespace
}  // namespace Sonvia::Testing
