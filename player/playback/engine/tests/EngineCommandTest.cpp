// The "ae" commands: their effects read back from the engine, and commands
// from another thread, which run on the GUI thread while the caller waits.
#include "EngineTestSupport.h"

#include "errors/AudioException.h"
#include "events/EventDelivery.h"
#include "helpers/Utf8Text.h"

#include <chrono>
#include <future>
#include <thread>

namespace Sonvia::Testing {
namespace {

using Args = std::vector<std::wstring>;

// Asks the engine itself rather than the service, so a command is judged by what reached the
// engine. The flag starts as false, and a call that fails is reported by the EXPECT.
bool MotionLoop(int target)
{
    bool loop = false;
    EXPECT_EQ(0, SNV_GetMotionLoop(target, &loop));
    return loop;
}

// Runs a table of commands on one engine and one song, checking for each the answer and then the
// effect. The cases build on each other, so their order matters.
TEST_F(EngineTest, AeCommandsDriveTheEngine)
{
    Start();
    engine->LoadFile(Helpers::FromUtf8(WriteWav("song.wav", 2, 30.0)));
    EventRecorder motionStatus(engine->UpdateMotionStatus);
    float x = 0.0f;
    float y = 0.0f;
    float x1 = 0.0f;
    float y1 = 0.0f;
    float degrees = 0.0f;
    float x0 = 0.0f;
    float y0 = 0.0f;
    // Where channel 0 stands before any command; a later case checks that it has not moved.
    engine->GetPrimarySourceTranslation(0, &x0, &y0);
    // "PlayAudio" resumes what is paused.
    engine->Pause();
    // The pause must have arrived first: on a song still playing, the first case would hold
    // without PlayAudio doing anything.
    ASSERT_TRUE(PumpUntil([&] { return engine->IsPaused(); }));
    struct Case {
        const wchar_t* command;
        Args arguments;
        bool answer;
        std::function<bool()> effect;
    };
    // RecordMode is on after "0", "1" and off after a lone "1", so the first argument is not the
    // switch. MotionLoop with target -1 reaches both channels; "1.0" turns the loop on, while
    // "true" is no number and turns it off.
    const Case cases[] = {
        {L"PlayAudio", {}, true, [&] { return engine->IsPlaying() && !engine->IsPaused(); }},
        {L"RecordMode", {L"0", L"1"}, true, [&] { return engine->GetRecordMode(); }},
        {L"RecordMode", {L"1"}, true, [&] { return !engine->GetRecordMode(); }},
        {L"SourcePosition", {L"0.2", L"0.8", L"2"}, true,
         [&] {
             // Commands count channels from 1 and the engine from 0: "2" moves channel 1.
             engine->GetPrimarySourceTranslation(1, &x, &y);
             return x == 0.2f && y == 0.8f;
         }},
        {L"SourcePosition", {L"0.3", L"0.3", L"3"}, true,
         [&] {
             // "3" would be channel 2, which a stereo song lacks. The command still answers true,
             // but channel 1 keeps the 0.2 and 0.8 of the case before and channel 0 its starting
             // place.
             engine->GetPrimarySourceTranslation(1, &x, &y);
             engine->GetPrimarySourceTranslation(0, &x1, &y1);
             return x == 0.2f && y == 0.8f && x1 == x0 && y1 == y0;
         }},
        {L"MotionLoop", {L"-1", L"1.0"}, true, [&] { return MotionLoop(0) && MotionLoop(1); }},
        {L"MotionLoop", {L"-1", L"true"}, true, [&] { return !MotionLoop(0) && !MotionLoop(1); }},
        {L"ListenerPosition", {L"0.25", L" 0.75abc"}, true,
         [&] {
             // The number is read past a leading blank and up to the first letter: " 0.75abc"
             // gives 0.75.
             engine->GetListenerTranslation(&x, &y);
             return x == 0.25f && y == 0.75f;
         }},
        {L"ListenerRotation", {L"90"}, true,
         [&] {
             engine->GetListenerRotation(&degrees);
             return degrees == 90.0f;
         }},
        {L"MotionReset", {L"-1"}, true, [&] { return motionStatus.Count() == 1; }},
        {L"StopAudio", {}, true, [&] { return !engine->IsPlaying(); }},
        {L"ShowItems", {L"1"}, true, [] { return true; }},
        {L"MotionEnable", {}, true, [] { return true; }},
        {L"playaudio", {}, false, [] { return true; }},
        {L"PlayAudio ", {}, false, [&] { return !engine->IsPlaying(); }},
        {L"", {}, false, [] { return true; }},
    };
    // The queue is pumped between command and check, so that events the command caused have been
    // handled. The names near the end, in lower case, with a trailing blank or empty, are refused:
    // names must match exactly, and the song stopped before stays stopped.
    for (const Case& c : cases) {
        EXPECT_EQ(c.answer, engine->ExecuteCommand(c.command, c.arguments)) << Helpers::ToUtf8(c.command);
        PumpEngineQueue();
        EXPECT_TRUE(c.effect()) << Helpers::ToUtf8(c.command);
    }

    // Even a name ExecuteCommand knows is refused in this form, and the map comes back unchanged,
    // "returnValue" included.
    std::map<std::wstring, std::wstring> parameters = {{L"returnValue", L"kept"}, {L"a", L"1"}};
    const auto before = parameters;
    EXPECT_FALSE(engine->ExecuteNamedCommand(L"PlayAudio", parameters));
    EXPECT_EQ(before, parameters);
}

// Follows PlayAudio through three states: nothing loaded, playing, and stopped. Only the first and
// the last are handed to the host, each recorded as one false in its list of calls.
TEST_F(EngineTest, PlayAudioWithNothingPlayingPlaysTheCurrentEntryAsThePlayBarDoes)
{
    Start();
    // Nothing loaded yet: the engine is not asked to play an empty source.
    ASSERT_TRUE(engine->ExecuteCommand(L"PlayAudio", {}));
    EXPECT_EQ((std::vector<bool>{false}), host.PlayCurrentEntryCalls());
    EXPECT_FALSE(engine->IsPlaying());

    engine->LoadFile(Helpers::FromUtf8(WriteWav("song.wav", 2, 30.0)));
    ASSERT_TRUE(PumpUntil([&] { return engine->IsPlaying(); }));
    ASSERT_TRUE(engine->ExecuteCommand(L"PlayAudio", {}));
    EXPECT_EQ(1u, host.PlayCurrentEntryCalls().size()) << "playing already";
    EXPECT_TRUE(engine->IsPlaying() && !engine->IsPaused());

    // A stop leaves no song in the engine to resume.
    ASSERT_TRUE(engine->ExecuteCommand(L"StopAudio", {}));
    // Playing must have ended before the next PlayAudio, which would otherwise find a song under
    // way and leave the host alone.
    ASSERT_TRUE(PumpUntil([&] { return !engine->IsPlaying(); }));
    ASSERT_TRUE(engine->ExecuteCommand(L"PlayAudio", {}));
    EXPECT_EQ((std::vector<bool>{false, false}), host.PlayCurrentEntryCalls());
    // Each Play and Stop is the user's choice: a list still on its way does
    // not play over it.
    EXPECT_EQ(4, host.choices);
    PumpEngineQueue();
    EXPECT_TRUE(host.Messages().empty()) << Helpers::ToUtf8(host.Messages().front());
}

// The position is in milliseconds: "12000.9" lands about 12 seconds into the 30-second song, and
// "later", which begins with no number, counts as 0.
TEST_F(EngineTest, SetAudioTimeSeeksToTheNumberItBeginsWith)
{
    Start();
    engine->LoadFile(Helpers::FromUtf8(WriteWav("song.wav", 2, 30.0)));
    engine->Pause();
    ASSERT_TRUE(PumpUntil([&] { return engine->IsPaused(); }));
    // Near, not exactly: a block on its way when the pause came may still move the clock.
    ASSERT_TRUE(engine->ExecuteCommand(L"SetAudioTime", {L"12000.9"}));
    // The seek takes effect after the command has returned. The clock starts near 0, so passing
    // 11000 shows that it arrived; the return to the start is awaited the same way.
    ASSERT_TRUE(PumpUntil([&] { return engine->GetCurrentTime() > 11000; }));
    PumpEngineQueue();
    EXPECT_NEAR(12000, engine->GetCurrentTime(), 100);
    ASSERT_TRUE(engine->ExecuteCommand(L"SetAudioTime", {L"later"}));
    ASSERT_TRUE(PumpUntil([&] { return engine->GetCurrentTime() < 1000; }));
    PumpEngineQueue();
    EXPECT_EQ(0, engine->GetCurrentTime());
}

TEST_F(EngineTest, ACommandFromAnotherThreadRunsOnTheGuiThreadAndBringsBackItsError)
{
    Start();
    EventRecorder motionStatus(engine->UpdateMotionStatus);
    bool answer = false;
    bool done = false;
    std::wstring error;
    // Each command blocks this thread until the main thread pumps. The main thread must therefore
    // pump for both results before it joins, or the two would wait for each other.
    std::thread link([&] {
        answer = engine->ExecuteCommand(L"MotionReset", {L"-1"});
        try {
            engine->ExecuteCommand(L"MotionLoop", {L"100", L"1"});
        } catch (const Services::AudioException& failure) {
            // MotionLoop fails on the GUI thread, yet the exception is caught here, in the thread
            // that gave the command.
            error = failure.GetMessage();
        }
        done = true;
    });
    ASSERT_TRUE(PumpUntil([&] { return motionStatus.Count() == 1; }));
    ASSERT_TRUE(PumpUntil([&] { return !error.empty(); }));
    link.join();
    EXPECT_TRUE(done);
    EXPECT_TRUE(answer);
    EXPECT_TRUE(motionStatus.AllOn(mainThread));
    EXPECT_NE(std::wstring::npos, error.find(L"100")) << Helpers::ToUtf8(error);

    // A name of another group is refused without the GUI thread: nothing is
    // pumped while the other thread waits for its answer.
    std::promise<bool> refused;
    std::future<bool> refusal = refused.get_future();
    std::thread asker([&] { refused.set_value(engine->ExecuteCommand(L"ShowPanel", {L"1"})); });
    // The long limit only bounds a failure; a refusal that needs no GUI thread is ready well
    // before it.
    const bool withoutGui = refusal.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    // Had the command waited for the GUI thread after all, this lets it finish, so that the join
    // returns and the test fails instead of hanging.
    if (!withoutGui)
        PumpUntil([&] { return refusal.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    asker.join();
    EXPECT_TRUE(withoutGui);
    EXPECT_FALSE(refusal.get());

    // While the program exits a command from another thread answers at once.
    EventDelivery::SetExiting(true);
    // The answer is still true from MotionReset, so the false below comes from this call. Nothing
    // is pumped before the join, which would hang if the command waited.
    std::thread late([&] { answer = engine->ExecuteCommand(L"PlayAudio", {}); });
    late.join();
    // The flag is shared by the whole process and must be back before the next test.
    EventDelivery::SetExiting(false);
    EXPECT_FALSE(answer);
    EXPECT_FALSE(engine->IsPlaying());
}

}  // namespace
}  // namespace Sonvia::Testing
