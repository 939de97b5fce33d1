/*
 * Plays a chain of three probe modules, source to pass to sink, each in its own render group, and
 * checks the engine from the transport controls down to the samples. The fixture builds the graph
 * and looks up each library's probe functions; a test then creates the groups, plays, polls the
 * sink's block count and only afterwards judges records, states or the log. Callbacks append to
 * shared vectors under one mutex, which the tests poll. Two further tests use an engine without
 * modules for the transport's state changes and the audio stream's limits.
 */
#include "CMediaManager.h"
#include "CModuleManager.h"
#include "CPortManager.h"
#include "CRenderGroup.h"
#include "CRenderManager.h"
#include "EngineTestSupport.h"
#include "FlowProbe.h"
#include "IPortInfo.h"
#include "IRenderGraphBuilder.h"
#include "ITransportControls.h"
#include "IParameterEditor.h"
#include "ILogManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <dirent.h>
#include <chrono>
#include <thread>
#include <mutex>
#include <set>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Samples per channel in one sink block, so 60 blocks must leave at least 60 * 2048 = 122880
// samples in the record.
constexpr int kBlock = 2048;
// Samples per channel in one ring block, 16 times kBlock. The fade ends within it, so exact
// comparison starts at this index.
constexpr int kSourceBlock = 32768;

// Linux lists every thread of the process as a numbered directory here, so counting entries counts
// threads. The entries "." and ".." add nothing, and a directory that cannot be opened gives 0.
int threadCount()
{
    int count = 0;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(tasks))
            count += entry->d_name[0] != '.';
        closedir(tasks);
    }
    return count;
}

// Guards both vectors below: callbacks fill them while the test thread polls them.
std::mutex gStatesMutex;
std::vector<float> gStates;
std::vector<float> gErrors;

// Reads the parameter before taking the mutex, so no engine call is made while a polling test
// could be kept waiting for the lock.
void onPlayState(int id, int index, void*)
{
    float value = 0;
    CDirector::GetInstance()->GetParameterEditor()->GetParameterValue(id, value, index);
    std::lock_guard<std::mutex> lock(gStatesMutex);
    gStates.push_back(value);
}

void onRuntimeError(int id, int index, void*)
{
    float value = 0;
    CDirector::GetInstance()->GetParameterEditor()->GetParameterValue(id, value, index);
    std::lock_guard<std::mutex> lock(gStatesMutex);
    gErrors.push_back(value);
}

// Source (group 1, priority 30) -> pass (group 2, 31) -> sink (group 3, 31).
class Render : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(0, e.connectResult);
        graph = e.engine->GetGraphBuilder();
        transport = e.engine->GetTransportControls();
        // Sorted library names: FlowPass 1, FlowSink 2, FlowSource 3.
        ASSERT_EQ(0, graph->AddModule(3, L"source"));
        ASSERT_EQ(0, graph->AddModule(1, L"pass"));
        ASSERT_EQ(0, graph->AddModule(2, L"sink"));
        // Module ids follow the order of adding, unlike the library numbers above: the source is
        // library 3 but module 1, the sink library 2 but module 3.
        graph->Connect(port(1, L"Samples", true), port(2, L"Samples", false));
        graph->Connect(port(2, L"Left", true), port(3, L"Left", false));
        graph->Connect(port(2, L"Right", true), port(3, L"Right", false));
        // This order fixes the indexes of takes, blocks and fails: 0 source, 1 pass, 2 sink. The
        // tests use these numbers directly.
        for (const auto& library : {"FlowSource", "FlowPass", "FlowSink"}) {
            const std::string path = e.folders.Modules() + "/lib" + library + ".so";
            // The symbol is found by name only, so the cast has to match the function's real
            // signature; the compiler cannot check it.
            reinterpret_cast<FlowResetFunction>(ProbeSymbol(path, "FlowProbe_Reset"))(1 << 20);
            takes.push_back(reinterpret_cast<FlowTakeFunction>(ProbeSymbol(path, "FlowProbe_Take")));
            blocks.push_back(reinterpret_cast<FlowBlocksFunction>(ProbeSymbol(path, "FlowProbe_Blocks")));
            fails.push_back(reinterpret_cast<FlowFailFunction>(ProbeSymbol(path, "FlowProbe_Fail")));
        }
        // The vectors are global and outlive the fixture. Values left by an earlier test would
        // satisfy a wait for the first callback at once.
        std::lock_guard<std::mutex> lock(gStatesMutex);
        gStates.clear();
        gErrors.clear();
    }

    // Returns the PID of the first port of that module and direction with this name. A missing
    // port marks the test as failed but does not end it; the caller goes on with 0.
    int port(int mid, const wchar_t* name, bool output)
    {
        IInfoIterator<IPortInfo*>* ports = output ? graph->GetOutputPorts(mid) : graph->GetInputPorts(mid);
        for (ports->First(); !ports->IsDone(); ports->Next()) {
            if (std::wstring(name) == ports->GetCurrent()->GetName())
                return ports->GetCurrent()->GetPID();
        }
        ADD_FAILURE() << "no port";
        return 0;
    }

    // Kept out of SetUp so that a test can change the graph before the groups exist. Each pair is
    // a priority and a module id. A failing assertion leaves only this helper, not the test that
    // called it.
    void makeGroups()
    {
        const int groups[][2] = {{30, 1}, {31, 2}, {31, 3}};
        for (const auto& group : groups)
            ASSERT_EQ(0, graph->AddToRenderGroup(graph->CreateRenderGroup(group[0]), group[1]));
    }

    FlowRecord sink() { return takes[2](); }
    // For polling: the record holds every sample and call, and copying it
    // each time would keep a busy machine copying.
    long sinkBlocks() { return blocks[2](); }

    ConnectedEngine e{"FlowSource", "FlowPass", "FlowSink"};
    IRenderGraphBuilder* graph = nullptr;
    ITransportControls* transport = nullptr;
    std::vector<FlowTakeFunction> takes;
    std::vector<FlowBlocksFunction> blocks;
    std::vector<FlowFailFunction> fails;
};

TEST_F(Render, CounterFlowsThroughThreeRenderThreads)
{
    makeGroups();
    // Counted after the groups exist and before play, so that an equal count after the stop means
    // no thread of the playback is left.
    const int threadsBefore = threadCount();
    IParameterEditor* editor = e.engine->GetParameterEditor();
    editor->RegisterParameterCallback(8, &onPlayState, nullptr);

    // Callbacks read the value when they run, so let each one land first.
    auto statesSeen = [](size_t count) {
        return WaitFor([count] {
            std::lock_guard<std::mutex> lock(gStatesMutex);
            return gStates.size() >= count;
        });
    };
    // With false the change is carried out before the call returns, so the state can be checked on
    // the next line; true posts the request instead.
    transport->Play(false);
    EXPECT_EQ(1, transport->GetState());
    ASSERT_TRUE(statesSeen(1));
    ASSERT_TRUE(WaitFor([&] { return sinkBlocks() >= 40; }));
    // Pause is a toggle: this call pauses, and the same call below resumes.
    transport->Pause(false);
    EXPECT_TRUE(transport->IsPaused());
    ASSERT_TRUE(statesSeen(2));
    transport->Pause(false);
    EXPECT_TRUE(transport->IsPlaying());
    ASSERT_TRUE(statesSeen(3));
    ASSERT_TRUE(WaitFor([&] { return sinkBlocks() >= 60; }));
    transport->Stop(false);
    EXPECT_TRUE(transport->IsStopped());
    EXPECT_EQ(threadsBefore, threadCount()) << "every render thread is joined";

    const FlowRecord record = sink();
    ASSERT_GE(record.left.size(), static_cast<size_t>(60 * kBlock));
    // The first ring block is faded in; after it the counter arrives whole.
    for (size_t n = kSourceBlock; n < record.left.size(); ++n) {
        // The source counts samples, so a lost, repeated or moved block shows as a wrong number at
        // its index. The right channel is negated to tell the two apart. A float holds these whole
        // numbers exactly up to 16777216.
        ASSERT_EQ(static_cast<float>(n), record.left[n]) << n;
        ASSERT_EQ(-static_cast<float>(n), record.right[n]) << n;
    }
    // Without the fade, sample 1 would be exactly 1.
    EXPECT_LT(record.left[1], 1.0f) << "faded first block";

    // A set drops duplicates, so three entries mean that no two modules shared a thread.
    std::set<long> threads;
    for (int library = 0; library < 3; ++library) {
        const FlowRecord r = takes[static_cast<size_t>(library)]();
        ASSERT_EQ(1u, r.threads.size());
        threads.insert(r.threads.begin()->second);
    }
    EXPECT_EQ(3u, threads.size()) << "one render thread per group";
    // Three distinct threads could still include the test's own, which must not render.
    EXPECT_EQ(0u, threads.count(static_cast<long>(syscall(SYS_gettid))));

    EXPECT_TRUE(statesSeen(4));
    // Locked only after statesSeen has returned, because that takes the same mutex, which is not
    // recursive.
    std::lock_guard<std::mutex> lock(gStatesMutex);
    // Playing, paused, playing again and stopped, in order of arrival.
    EXPECT_EQ((std::vector<float>{1.0f, 2.0f, 1.0f, 0.0f}), gStates);
}

TEST_F(Render, StopReleasesBuffersAndResetsTheStream)
{
    makeGroups();
    transport->Play(false);
    IAudioStream* stream = e.engine->GetAudioStream();
    // Both values are made nonzero here, so that reading 0 after the stop shows a reset.
    stream->SetSampleRate(48000);
    stream->SetTotalPlayTime(5000);
    ASSERT_TRUE(WaitFor([&] { return sinkBlocks() >= 5; }));
    transport->Stop(false);
    CPortManager* ports = e.director()->GetPortManager();
    // The three connections join six ports. A port without a listed buffer is accepted; a listed
    // one must have been shrunk to size 0.
    for (int pid = 1; pid <= 6; ++pid) {
        IPortBase* buffer = ports->GetListedBuffer(pid);
        if (buffer != nullptr) {
            EXPECT_EQ(0, buffer->GetChannelSize()) << "buffer of PID " << pid << " released";
        }
    }
    EXPECT_EQ(0, stream->GetSampleRate());
    EXPECT_EQ(0, stream->GetTotalPlayTime());
    transport->Play(false);
    ASSERT_TRUE(WaitFor([&] { return sinkBlocks() >= 10; })) << "plays again after a stop";
    transport->Stop(false);
}

TEST_F(Render, ModuleErrorsStopTheTransport)
{
    makeGroups();
    e.engine->GetParameterEditor()->RegisterParameterCallback(13, &onRuntimeError, nullptr);
    // The phase is 1 for initializing, 2 for running and 3 for exiting. The same number is
    // expected back through parameter 13, so a sink failing in phase 2 must report 2.
    struct Case {
        int library;  // 0 source, 1 pass, 2 sink
        int mid;
        int phase;
        const char* message;
    };
    const Case cases[] = {
        {1, 2, 1, "Module returned an error while initializing, MID=2"},
        {2, 3, 2, "Module returned an error while running, MID=3"},
        {0, 1, 3, "Module returned an error while exiting, MID=1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        fails[static_cast<size_t>(c.library)](c.mid, c.phase);
        transport->Play(false);
        // Exit runs when playback ends, so this case has to stop by itself. In the other two the
        // failure must bring about the stop.
        if (c.phase == 3) {
            ASSERT_TRUE(WaitFor([&] { return sinkBlocks() >= 3; }));
            transport->Stop(false);
        }
        EXPECT_TRUE(WaitFor([&] { return transport->IsStopped(); })) << "the posted stop ran";
        // gErrors is not cleared between cases, but each case expects a different phase, so the
        // previous case's last value cannot satisfy this wait.
        EXPECT_TRUE(WaitFor([&] {
            std::lock_guard<std::mutex> lock(gStatesMutex);
            return !gErrors.empty() && gErrors.back() == static_cast<float>(c.phase);
        }));
        EXPECT_NE(std::string::npos, e.folders.ReadLog("Engine.log").find(c.message)) << e.folders.ReadLog("Engine.log");
        // Phase 0 disarms the failure, so the next case meets only its own.
        fails[static_cast<size_t>(c.library)](c.mid, 0);
    }
}

// A stop posted by a module of one playback (here from its exit, during a
// direct stop) is dropped once that playback has ended: it neither stops the
// next playback nor keeps the next play from starting.
TEST_F(Render, AStopAModuleAskedForInAnEarlierPlaybackLeavesTheNextAlone)
{
    makeGroups();
    e.engine->GetLogManager()->SetAllLogLevels(1);
    // Arms the source to fail in its exit, which runs inside the direct stop below.
    fails[0](1, 3);
    transport->Play(false);
    ASSERT_TRUE(WaitFor([&] { return sinkBlocks() >= 3; }));
    transport->Stop(false);
    // Disarmed before the second play, so that any stop request seen there stems from the first
    // playback.
    fails[0](1, 0);
    transport->Play(false);
    EXPECT_TRUE(transport->IsPlaying()) << "the next play started";
    ASSERT_TRUE(WaitFor([&] {
        return e.folders.ReadLog("Engine.log").find("A request made during a playback that has since been stopped "
                                                     "was dropped.") != std::string::npos;
    }));
    // Counted only after the log shows the old request was dropped; further blocks then prove that
    // it stopped nothing.
    const long before = sinkBlocks();
    EXPECT_TRUE(WaitFor([&] { return sinkBlocks() >= before + 3; })) << "still rendering";
    EXPECT_TRUE(transport->IsPlaying());
    transport->Stop(false);
}

// Whoever has seen the state change can act on it at once: a play right
// after a posted stop has been carried out is never lost to the stop still
// finishing.
TEST_F(Render, APlayRightAfterAPostedStopIsCarriedOut)
{
    makeGroups();
    // Each round's play tests the stop of the round before, so round 0 only prepares the first
    // such meeting.
    for (int round = 0; round < 100; ++round) {
        transport->Play(false);
        ASSERT_TRUE(transport->IsPlaying()) << "round " << round;
        transport->Stop(true);
        // Watched closely, to act the moment the state reads stopped.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Yielding instead of sleeping keeps the gap between the stopped state and the next play
        // short. The deadline turns a stop that never comes into a failure instead of a hang.
        while (!transport->IsStopped() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        ASSERT_TRUE(transport->IsStopped()) << "round " << round;
    }
}

// Once a pause has returned nothing renders until the resume: a seek or any
// other change made while paused finds the graph still.
TEST_F(Render, APauseReturnsOnceNoBlockIsBeingRendered)
{
    // A sink block of 1 ms: most pauses come while one is being rendered.
    const std::string sinkLibrary = e.folders.Modules() + "/libFlowSink.so";
    reinterpret_cast<FlowSinkRunTimeFunction>(ProbeSymbol(sinkLibrary, "FlowProbe_SetSinkRunTime"))(1000);
    makeGroups();
    transport->Play(false);
    for (int round = 0; round < 20; ++round) {
        const long before = sinkBlocks();
        // A fresh block shows that the graph is running again after the last resume, so the pause
        // meets live rendering.
        ASSERT_TRUE(WaitFor([&] { return sinkBlocks() > before; })) << "round " << round;
        transport->Pause(false);
        ASSERT_TRUE(transport->IsPaused());
        // Looked at for some 20 ms, many times what a block takes.
        const long paused = sinkBlocks();
        for (int look = 0; look < 200; ++look) {
            ASSERT_EQ(paused, sinkBlocks()) << "round " << round;
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        transport->Pause(false);
    }
    transport->Stop(false);
}

// However soon a stop follows a play, the play is a whole run for the first
// group's modules: each starts and ends it once, so what one took on before
// the play (a stream its load opened) is let go at the end of every play.
// Every module that started a run ends it.
TEST_F(Render, EveryPlayStartsAndEndsTheFirstGroupsRunHoweverSoonItIsStopped)
{
    makeGroups();
    constexpr long kPlays = 50;
    // Stopped at once: whether a render thread has begun by then is the
    // scheduler's choice.
    for (long round = 0; round < kPlays; ++round) {
        transport->Play(false);
        transport->Stop(false);
    }
    const auto phases = [](const FlowRecord& record, int phase) {
        return std::count_if(record.calls.begin(), record.calls.end(),
                             [phase](const FlowCall& call) { return call.phase == phase; });
    };
    const FlowRecord source = takes[0]();
    EXPECT_EQ(kPlays, phases(source, 1)) << "started";
    EXPECT_EQ(kPlays, phases(source, 3)) << "ended";
    // Later groups may be stopped before they begin, so their number of starts is open. Only the
    // balance of starts and ends is fixed.
    for (size_t library = 1; library < takes.size(); ++library) {
        const FlowRecord record = takes[library]();
        EXPECT_EQ(phases(record, 1), phases(record, 3)) << "library " << library;
    }
}

TEST_F(Render, MissingConnectionRefusesToPlay)
{
    graph->Disconnect(port(2, L"Right", true), port(3, L"Right", false));
    makeGroups();
    transport->Play(false);
    // A refused play leaves state 3, which is none of stopped, playing or paused.
    EXPECT_EQ(3, transport->GetState());
    EXPECT_FALSE(transport->IsStopped() || transport->IsPlaying() || transport->IsPaused());
    transport->Stop(false);
    EXPECT_EQ(3, transport->GetState()) << "a stop does nothing after a refused play";
    EXPECT_STREQ(L"Rendering could not be started because of missing connections between modules.",
                 e.engine->GetLastError());
}

TEST_F(Render, GraphChangesAreRefusedDuringPlayback)
{
    makeGroups();
    transport->Play(false);
    EXPECT_EQ(5, graph->AddModule(1, L"late"));
    graph->RemoveModule(2);
    // The call's refusal is judged by its effect: the module is still listed, and below the port
    // still has a connection.
    EXPECT_NE(nullptr, e.director()->GetModuleManager()->GetModule(2));
    graph->Disconnect(port(2, L"Left", true), port(3, L"Left", false));
    EXPECT_NE(0, e.director()->GetPortManager()->GetPort(port(3, L"Left", false))->GetConnection());
    transport->Stop(false);
    const std::string log = e.folders.ReadLog("Engine.log");
    for (const char* warning : {"Cannot add a module during playback.", "Cannot remove a module during playback",
                                "Cannot disconnect modules during playback."})
        EXPECT_NE(std::string::npos, log.find(warning)) << warning;

    // No group 42 exists, so adding to it must return an error.
    EXPECT_NE(0, graph->AddToRenderGroup(42, 1));
    graph->RemoveModule(3);
    EXPECT_FALSE(e.director()->GetRenderManager()->GetRenderGroup(3)->HasModule(3))
        << "a removed module leaves its render group";
}

TEST(Transport, StateMachineAndSeek)
{
    ConnectedEngine e;
    ASSERT_EQ(0, e.connectResult);
    ITransportControls* transport = e.engine->GetTransportControls();
    struct Step {
        const char* action;
        int expected;
    };
    // No modules and no groups: play starts nothing but is a valid play.
    const Step steps[] = {{"pause", 0}, {"stop", 0}, {"play", 1}, {"play", 1}, {"pause", 2},
                          {"play", 1}, {"pause", 2}, {"pause", 1}, {"stop", 0}, {"stop", 0}};
    // Each step starts from the state the last one left, so their order matters. Pause and stop do
    // nothing while stopped, play resumes a paused transport (2 to 1), and a second pause resumes
    // too.
    for (const auto& step : steps) {
        const std::string action = step.action;
        if (action == "play")
            transport->Play(false);
        else if (action == "pause")
            transport->Pause(false);
        else
            transport->Stop(false);
        EXPECT_EQ(step.expected, transport->GetState()) << action;
    }
    // Starts at -1 so that the 0 below must have been written by the read.
    float seek = -1;
    transport->Seek(5000);
    e.engine->GetParameterEditor()->GetParameterValue(4, seek, 0);
    EXPECT_EQ(0.0f, seek) << "no seek while stopped";
    transport->Play(false);
    transport->Seek(5000);
    e.engine->GetParameterEditor()->GetParameterValue(4, seek, 0);
    EXPECT_EQ(5000.0f, seek);
    transport->Stop(false);

    EXPECT_EQ(1.0f, transport->GetVolume());
    // Values above 0 are cut to 0, although the initial volume reads as 1; negative values are
    // kept.
    transport->SetVolume(0.5f);
    EXPECT_EQ(0.0f, transport->GetVolume());
    transport->SetVolume(-12.0f);
    EXPECT_EQ(-12.0f, transport->GetVolume());

    transport->Play(true);
    transport->Stop(true);
    EXPECT_TRUE(WaitFor([&] { return transport->IsStopped(); }));
}

TEST(Transport, AudioStreamClamps)
{
    ConnectedEngine e;
    ASSERT_EQ(0, e.connectResult);
    IAudioStream* stream = e.engine->GetAudioStream();
    stream->SetTotalPlayTime(1000);
    stream->SetCurrentPlayTime(990);
    // 990 + 40 would be 1030, so the clock stops at the total of 1000.
    EXPECT_EQ(1000, stream->IncrementPlayTime(40));
    stream->SetCurrentPlayTime(1200);
    EXPECT_EQ(1000, stream->GetCurrentPlayTime()) << "beyond the total is ignored";
    stream->SetTotalPlayTime(-5);
    EXPECT_EQ(1000, stream->GetTotalPlayTime());
    // Among negative totals -1 is accepted, while -5 above left the old total in place.
    stream->SetTotalPlayTime(-1);
    EXPECT_EQ(-1, stream->GetTotalPlayTime()) << "a live stream has no length";
    EXPECT_EQ(1040, stream->IncrementPlayTime(40)) << "and its clock is not clamped";
    stream->SetTotalPlayTime(0);
    stream->SetCurrentPlayTime(0);
    // With a total of 0 the clock cannot advance, unlike with -1.
    EXPECT_EQ(0, stream->IncrementPlayTime(40));

    stream->SetSampleRate(44100);
    stream->SetSampleRate(48000);
    // The first rate holds: a second one does not replace it.
    EXPECT_EQ(44100, stream->GetSampleRate());
    stream->SetMaxListeners(4);
    EXPECT_EQ(1, stream->GetMaxListeners());
    stream->SetMaxListeners(0);
    stream->SetMaxListeners(4);
    // The same request for 4 was held at 1 before; it is accepted once a 0 has been set.
    EXPECT_EQ(4, stream->GetMaxListeners());
    stream->SetActiveListeners(0);
    EXPECT_EQ(1, stream->GetActiveListeners());

    struct Size {
        int requested;
        int expected;
    };
    // A refused request leaves the last accepted size: 1000, 0 and -8 keep 1024, and 65536 keeps
    // 32768 although it is a power of 2.
    const Size sizes[] = {{1024, 1024}, {1000, 1024}, {0, 1024}, {-8, 1024}, {1, 1}, {32768, 32768}, {65536, 32768}};
    for (const auto& size : sizes) {
        stream->SetAudioBufferSize(size.requested);
        EXPECT_TRUE(WaitFor([&] { return stream->GetAudioBufferSize() == size.expected; })) << size.requested;
    }
    EXPECT_STREQ(L"The audio buffer size must be a power of 2, requested value = 65536", e.engine->GetLastError());
}

}  // namespace
