// Motion of every kind through a package: loaded by the Echoverse manager
// into the engine service, read back the moment the load returns, and saved.
#include "FileSystemPath.h"
#include "SkinManagerTestSupport.h"

#include "engine/Engine.h"

#include "core/CoreImp.h"
#include "helpers/Utf8Text.h"

#include "SonviaAPI.h"

#include <cstdint>
#include <cstring>

namespace fs = std::filesystem;

namespace Sonvia::Testing {
namespace {

// N, then the values (all x, then all y), little-endian as the entries are.
std::string MotionEntry(const std::vector<float>& values, int perSample)
{
    std::string bytes;
    bytes.reserve(4 + values.size() * 4);
    // Takes the lowest byte first by shifting, so the result does not depend on the machine's byte
    // order: 3 becomes 03 00 00 00.
    const auto put = [&bytes](std::uint32_t word) {
        for (int shift = 0; shift < 32; shift += 8)
            bytes += static_cast<char>((word >> shift) & 0xff);
    };
    // The leading number counts samples, not floats: 2000000 values at two per sample are written
    // as 1000000.
    put(static_cast<std::uint32_t>(values.size() / static_cast<std::size_t>(perSample)));
    for (const float value : values) {
        std::uint32_t bits;
        // Copies the float's bit pattern, so the value goes into the entry without any conversion
        // or rounding.
        std::memcpy(&bits, &value, sizeof bits);
        put(bits);
    }
    return bytes;
}

// Every sample its own value, so a sample lost, doubled or moved shows.
std::vector<float> Samples(int count, int perSample)
{
    std::vector<float> values(static_cast<std::size_t>(count) * static_cast<std::size_t>(perSample));
    // Steps of a half stay exact in a float over this range: the last of 2000000 values is
    // 998999.5. The y values carry on where the x values end, so swapped halves show as well.
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<float>(i) * 0.5f - 1000.0f;
    return values;
}

enum class Kind { Rotation, ListenerTranslation, SourceTranslation };

// The count is in samples; a translation sample is an x and a y, so it takes two floats.
struct Motion {
    Kind kind;
    int count;
};

// The name lacks its "motion/" folder, which the caller puts in front. The source entry is for
// file 0, channel 1, the same pair EngineHolds asks the engine for.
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
    // Starts at a value no size query should give, so a query that leaves it untouched is noticed
    // by the caller's comparison.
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
    // Missing data gives an empty vector, which SameBits then finds different from any samples
    // given.
    if (x == nullptr || y == nullptr)
        return {};
    std::vector<float> values(x, x + count);
    values.insert(values.end(), y, y + count);
    return values;
}

// Compares bits and not values, so 0 and -0 differ and a NaN equals itself. The sizes are compared
// first, which keeps memcmp within both vectors.
bool SameBits(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// The name must match in full, folder included. A missing entry gives "(none)" and not an empty
// string, so it cannot pass for an empty entry.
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

    // From 3 samples, an entry of 16 bytes, up to 1000000 pairs, an entry of 8000004 bytes, so
    // that both tiny and large entries go through the same steps.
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
        // Each case gets its own file, motion1 to motion5, so no package is written over an
        // earlier one.
        const std::string name = "motion" + std::to_string(++made);
        std::wstring path = MakePackage(name + ".sns", {{L"manifest.xml", ManifestText{L"Moving", L"u-moving"}.Xml()},
                                                        {entry, bytes}});
        ASSERT_TRUE(skins->LoadSkin(path, false, false));

        int size = -1;
        EXPECT_TRUE(SameBits(given, EngineHolds(engine, c.kind, size))) << "read the moment the load returned";
        EXPECT_EQ(c.count, size);
        // A second read finds the same: reading takes nothing away.
        EXPECT_TRUE(SameBits(given, EngineHolds(engine, c.kind, size)));

        // The path is a variable because SaveSkin may rewrite it. This one already lies in the
        // skins folder with its extension, so it has to come back unchanged.
        std::wstring saved = Skins(name + "-saved.sns");
        ASSERT_EQ(saved, skins->SaveSkin(saved, false));
        // Compared inside EXPECT_TRUE so that a failure does not print megabytes of motion.
        EXPECT_TRUE(EntryData(saved, entry) == bytes) << "the save writes the motion back unchanged";
        ASSERT_TRUE(skins->LoadSkin(saved, false, false));
        EXPECT_TRUE(SameBits(given, EngineHolds(engine, c.kind, size))) << "the saved package loads whole";
    }
    EXPECT_TRUE(status.Messages().empty());
    engine.LoadFile(L"");
}

TEST_F(SkinManagerTest, MotionBeyondWhatTheEngineHoldsIsRefusedWithAMessage)
{
    StatusLog status;
    // One more than the limit: 16777217 samples. The expected message below spells out both
    // numbers, so it has to change together with SNV_MAX_MOTION_SAMPLES.
    const int count = SNV_MAX_MOTION_SAMPLES + 1;
    std::wstring path = MakePackage(
        "long.sns", {{L"manifest.xml", ManifestText{L"Long", L"u-long"}.Xml()},
                     {L"motion/listrotate.htbin", MotionEntry(std::vector<float>(static_cast<std::size_t>(count)), 1)}});
    // "(none)" means that no exception got out of LoadSkin. The refusal shows in its false result
    // and in the message box that StatusLog keeps.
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
