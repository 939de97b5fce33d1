// An engine error while playing: the user is told, the input module reloads
// its decoders and playback stops.
#include "EngineTestSupport.h"

#include "IAudioEngine.h"
#include "IParameterEditor.h"

#include <atomic>

namespace Sonvia::Testing {
namespace {

constexpr int kInputReload = 110;

std::atomic<int> gReloadsDone{0};

// The input module writes 0.0 back once it has reloaded.
void OnInputReload(int, int, void*)
{
    ++gReloadsDone;
}

TEST_F(EngineTest, ARuntimeErrorIsShownReloadsTheDecodersAndStops)
{
    Start();
    EventRecorder errors(engine->RuntimeError);
    SNV_GetEngineInstance()->GetParameterEditor()->RegisterParameterCallback(kInputReload, &OnInputReload, nullptr);
    // Nothing loaded: the graph cannot start.
    engine->Play();
    ASSERT_TRUE(PumpUntil([&] { return errors.Count() == 1; }));
    EXPECT_TRUE(errors.AllOn(mainThread));
    EXPECT_EQ((std::vector<std::wstring>{L"An error occurred and the audio has been stopped."}), host.Messages());
    ASSERT_TRUE(PumpUntil([&] { return gReloadsDone == 1; }));
    float reload = -1.0f;
    SNV_GetEngineInstance()->GetParameterEditor()->GetParameterValue(kInputReload, reload, 0);
    EXPECT_EQ(0.0f, reload);
    // The engine stops on its media thread as well; whichever comes first.
    EXPECT_TRUE(PumpUntil([&] { return !engine->IsPlaying(); }));
    SNV_GetEngineInstance()->GetParameterEditor()->UnregisterParameterCallback(kInputReload, &OnInputReload);
}

}  // namespace
}  // namespace Sonvia::Testing
