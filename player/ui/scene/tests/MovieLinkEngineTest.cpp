// The scene movie drives the real engine service (on the "Null" device)
// through the link: its engine commands reach the "ae" group, which runs them
// on the GUI thread while the link thread waits.
#include "EngineTestSupport.h"
#include "MovieLink.h"
#include "MoviePeer.h"

#include "helpers/Utf8Text.h"

namespace Sonvia::Testing {
namespace {

using UI::Controls::MovieLink;

TEST_F(EngineTest, TheMovieMovesTheListenerAndResumesPlayback)
{
    Start();
    engine->LoadFile(Helpers::FromUtf8(WriteWav("song.wav", 2, 30.0)));
    engine->Pause();
    ASSERT_TRUE(PumpUntil([&] { return engine->IsPaused(); }));

    MovieLink link(0, [this] { return engine.get(); });
    ASSERT_TRUE(link.Start());
    MoviePeer peer;
    ASSERT_TRUE(peer.Connect(link.GetPort()));
    ASSERT_TRUE(peer.Send("ListenerPosition,0.25,0.75"));
    float x = 0.0f;
    float y = 0.0f;
    EXPECT_TRUE(PumpUntil([&] {
        engine->GetListenerTranslation(&x, &y);
        return x == 0.25f && y == 0.75f;
    }));
    ASSERT_TRUE(peer.Send("PlayAudio"));
    EXPECT_TRUE(PumpUntil([&] { return engine->IsPlaying() && !engine->IsPaused(); }));
    link.Stop([this] { marshaller.RunPending(); });
}

}  // namespace
}  // namespace Sonvia::Testing
