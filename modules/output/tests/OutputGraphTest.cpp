// libHesper.so in the compiled-in graph, behind the pass-through stand-ins
// of the other five module libraries.
#include "EngineEntryPoints.h"
#include "IParameterEditor.h"
#include "ITransportControls.h"
#include "OutputTestSupport.h"
#include "StandIns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kBlock = 2048;
constexpr int kSourceBlock = 32768;  // what the input stand-in writes at a time

// The input stand-in's ramp as the output module receives it: the ring
// buffer fades in its first write, and each of the three single buffers on
// the way (room, reverb, tone) its first block.
float arriving(long n)
{
    float sample = static_cast<float>(n) / 1e6f;
    if (n < kSourceBlock)
        sample *= static_cast<float>(n) / static_cast<float>(kSourceBlock - 1);
    for (int hop = 0; hop < 3 && n < kBlock; ++hop)
        sample *= static_cast<float>(n) / static_cast<float>(kBlock - 1);
    return sample;
}

TEST(OutputInTheDefaultGraph, SavesWhatTheGraphRendersAndEndsTheSong)
{
    EngineFolders folders;
    CopyStandIns(folders);
    folders.CopyModule(EngineFolders::ExecutableFolder() + "/Modules/libHesper.so");
    const EnginePaths paths = folders.Paths();
    IAudioEngine* engine = nullptr;
    ASSERT_EQ(0, ConnectToAudioEngine(&engine, &paths));
    struct Disconnect {
        ~Disconnect() { DisconnectFromAudioEngine(); }
    } disconnect;
    ASSERT_EQ(0, LoadConfiguration()) << Narrow(engine->GetLastError());

    IParameterEditor* editor = engine->GetParameterEditor();
    const std::vector<std::wstring>* names = nullptr;
    // Listed when item 1 asks.
    ASSERT_EQ(0, editor->SetParameterStringAndWait(602, L"", 1, false));
    ASSERT_EQ(0, editor->GetParameterStringVector(602, names, 0));
    EXPECT_NE(names->end(), std::find(names->begin(), names->end(), L"Null"));
    ASSERT_EQ(0, editor->SetParameterValueAndWait(600, 2.0f, 0, false));

    EnginePlayer player(engine);
    // One second of song (21.5 blocks at the default 44100 Hz), known before
    // the first block as a decoder would know it.
    engine->GetAudioStream()->SetTotalPlayTime(1000);
    engine->GetAudioStream()->SetEndFrame(44100);
    ASSERT_TRUE(player.Play(40));

    const Wav wav = ReadWav(std::filesystem::path(folders.Temp()) / "output.wav");
    EXPECT_EQ(44100, wav.info.samplerate);
    ASSERT_EQ(44100, wav.frames());
    EXPECT_LE(40U, player.BlocksPlayed());
    long mismatches = 0;
    for (long n = 0; n < wav.frames(); ++n) {
        mismatches += wav.samples[static_cast<size_t>(2 * n)] != arriving(n);
        mismatches += wav.samples[static_cast<size_t>(2 * n + 1)] != arriving(n);
    }
    EXPECT_EQ(0, mismatches);
    EXPECT_EQ(std::vector<float>{1.0f}, player.Recorded(kLoadFileParameter));
    EXPECT_EQ(1000.0f, player.Recorded(kPlayTimeParameter).back());
}

}  // namespace
