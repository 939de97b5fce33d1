// Closing the service while the engine's threads wait for the GUI thread: the
// close neither hangs nor lets anything fire once it has begun.
#include "EngineTestSupport.h"

#include "EngineFolders.h"

#include "events/EventDelivery.h"
#include "helpers/Utf8Text.h"

#include <thread>

namespace Sonvia::Testing {
namespace {

TEST_F(EngineTest, ClosingWhileAnEventWaitsForTheGuiThreadLetsItGoUnheard)
{
    const std::wstring song = Helpers::FromUtf8(WriteWav("song.wav", 2, 30.0));
    for (int round = 0; round < 5; ++round) {
        engine = std::make_unique<Services::Engine>(Helpers::FromUtf8(EngineFolders::ExecutableFolder()), host);
        Start();
        {
            EventRecorder times(engine->TimeChange);
            engine->LoadFile(song);
            ASSERT_TRUE(PumpUntil([&] { return times.Count() > 2; }));
            // The engine's update thread now waits for this thread.
            ASSERT_TRUE(marshaller.WaitForCall());
            const int heard = times.Count();
            engine->Close();
            started = false;
            EXPECT_EQ(heard, times.Count()) << "round " << round;
            EXPECT_EQ(nullptr, SNV_GetEngineInstance());
            EXPECT_EQ(0, marshaller.RunPending());
        }
    }
}

TEST_F(EngineTest, ACommandWaitingForTheGuiThreadWhenTheServiceClosesAnswersFalse)
{
    Start();
    bool answer = true;
    std::thread link([&] { answer = engine->ExecuteCommand(L"ListenerRotation", {L"10"}); });
    ASSERT_TRUE(marshaller.WaitForCall());
    engine->Close();
    started = false;
    link.join();
    EXPECT_FALSE(answer);
    std::thread late([&] { answer = engine->ExecuteCommand(L"ShowItems", {}); });
    late.join();
    EXPECT_FALSE(answer);
}

TEST_F(EngineTest, WhileTheProgramExitsTheEngineNeverWaitsForTheGuiThread)
{
    Start();
    EventRecorder times(engine->TimeChange);
    engine->LoadFile(Helpers::FromUtf8(WriteWav("song.wav", 2, 30.0)));
    ASSERT_TRUE(PumpUntil([&] { return times.Count() > 2; }));
    PumpEngineQueue();
    EventDelivery::SetExiting(true);
    // Deliveries that were on their way may still wait: let them through once.
    PumpEngineQueue();
    // Blocks go on being played, each announcing its time: nobody waits for them.
    const int start = engine->GetCurrentTime();
    while (engine->GetCurrentTime() < start + 300)
        ASSERT_TRUE(EngineQueueDrainsUnaided());
    engine->Close();
    started = false;
    EventDelivery::SetExiting(false);
}

TEST_F(EngineTest, TheEchoverseManagersEventIsLeftAloneOnceItsServiceIsGone)
{
    Start();
    ASSERT_EQ(1, host.SkinPreLoad.GetHandlerCount());
    // The program closes (and deletes) the Echoverse manager before this service.
    host.skinManagerGone = true;
    engine->Close();
    started = false;
    EXPECT_EQ(1, host.SkinPreLoad.GetHandlerCount()) << "a gone service's event is not touched";
}

}  // namespace
}  // namespace Sonvia::Testing
