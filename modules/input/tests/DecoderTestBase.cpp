/*
 * Connects an audio engine and starts BASS around each test, so that a CAudioSource can be opened
 * and pulled block by block by the test itself. Blocks come from the source channel by channel,
 * while the values to compare them with are cut from the interleaved signal the file was made
 * from. The engine's last error doubles as a probe: a test leaves a mark there and later looks
 * whether it is still in place.
 */
#include "DecoderTestBase.h"

#include "EngineEntryPoints.h"
#include "ITransportControls.h"
#include "KdxApi.h"
#include "bass.h"

namespace {

constexpr const wchar_t* kMark = L"-- nothing reported since --";

}  // namespace

void DecoderTestBase::SetUp()
{
    const EnginePaths paths = folders.Paths();
    ASSERT_EQ(0, ConnectToAudioEngine(&engine, &paths));
    ASSERT_NE(nullptr, engine);
    // Device 0 is the "no sound" device of BASS, so no audio hardware is needed.
    ASSERT_TRUE(BASS_Init(0, 0, 0, nullptr, nullptr));
    ASSERT_NE(0u, BASS_PluginLoad((EngineFolders::ExecutableFolder() + "/libbassflac.so").c_str(), 0));
    // Lead-in tests move the play clock; the stream holds it within the total.
    Stream().SetTotalPlayTime(-1);
}

void DecoderTestBase::TearDown()
{
    // Handle 0 unloads all plugins at once, so the handle from SetUp need not be kept.
    BASS_PluginFree(0);
    BASS_Free();
    DisconnectFromAudioEngine();
}

std::unique_ptr<CAudioSource> DecoderTestBase::Open(const std::string& path, int blockSize)
{
    auto source = std::make_unique<CAudioSource>(kModuleId, Wide(path));
    EXPECT_TRUE(source->Create()) << path << ": " << Narrow(LastError());
    EXPECT_TRUE(source->Initialize(blockSize));
    return source;
}

std::vector<std::vector<float>> DecoderTestBase::NextBlock(CAudioSource& source, int blockSize)
{
    std::vector<std::vector<float>> block;
    for (int channel = 0; channel < source.GetChannelCount(); ++channel) {
        // 99 lies far outside the usual sample range of -1 to 1, so frames that GetBuffer leaves
        // unwritten stand out in a comparison.
        block.emplace_back(static_cast<size_t>(blockSize), 99.0f);
        source.GetBuffer(channel, block.back().data());
    }
    return block;
}

std::vector<float> DecoderTestBase::Expected(const std::vector<float>& interleaved, int channels, int channel,
                                             long from, long to)
{
    std::vector<float> out;
    const long frames = static_cast<long>(interleaved.size()) / channels;
    // For a stereo signal of 3 frames, frames 2 to 4 of channel 1 give the value at index 2 * 2 +
    // 1 = 5, then a zero for frame 3.
    for (long n = from; n < to; ++n)
        out.push_back(n < frames ? interleaved[static_cast<size_t>(n * channels + channel)] : 0.0f);
    return out;
}

void DecoderTestBase::MarkLastError()
{
    KDX_Error(99, kMark);
}

bool DecoderTestBase::NothingReportedSinceMark()
{
    return LastError() == kMark;
}

std::wstring DecoderTestBase::LastError()
{
    const wchar_t* text = engine->GetLastError();
    return text != nullptr ? text : L"";
}

IAudioStream& DecoderTestBase::Stream()
{
    return *engine->GetAudioStream();
}

std::wstring DecoderTestBase::Wide(const std::string& path) const
{
    return ::Wide(path);
}
