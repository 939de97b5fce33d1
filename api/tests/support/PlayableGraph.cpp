#include "PlayableGraph.h"

#include "AudioFixtures.h"

#include "ITransportControls.h"

void PlayableGraph::SetUp()
{
    REQUIRE_MODULES("libHesper.so");
    api = std::make_unique<ApiEngine>(Playable());
    ASSERT_EQ(0, api->connectResult);
    ASSERT_EQ(0, api->initializeResult) << Narrow(SNV_GetLastError());
    ASSERT_TRUE(ApiEngine::SelectOutputDevice(L"Null"));
    if (ApiEngine::IsRealGraphBuilt()) {
        songPath = api->folders.Root() + "/tone.wav";
        ASSERT_TRUE(WriteTone(songPath, AudioFormat::Wav, 2, 44100, 10.0));
        ASSERT_EQ(0, SNV_LoadPrimaryAudioFile(Wide(songPath).c_str(), &song)) << Narrow(SNV_GetLastError());
    } else {
        // The stand-in decoder plays without a file; the output module counts
        // play time only toward a song's length.
        SNV_GetEngineInstance()->GetAudioStream()->SetTotalPlayTime(10000);
    }
}
