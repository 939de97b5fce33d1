/*
 * Exercises the port manager's bookkeeping: how PIDs are chosen and pinned, when creation is
 * refused, how global outputs share a buffer, and what destroying ports leaves behind. LoadPort
 * reserves a PID for a module and name, and a later create call for the same pair takes it. The
 * tests read results back through lookups, use counts, iterators and the captured log. Most
 * expected PIDs follow from the sequence of create and destroy calls, so inserting a port shifts
 * the numbers after it.
 */
#include "CPortManager.h"
#include "LogCapture.h"
#include "PortTestSupport.h"

#include <gtest/gtest.h>

namespace {

class PortManagerTest : public ::testing::Test {
protected:
    void SetUp() override { ports.Refresh(); }

    LogCapture log;
    CPortManager ports;
};

// A new port gets the lowest number that is neither held by a port nor pinned. With 1 and 2 in use
// and 4 pinned, the next ports receive 3, 5 and 6.
TEST_F(PortManagerTest, GeneratedPidsAreLowestFreeAndSkipPins)
{
    EXPECT_EQ(1, ports.CreateOutputPort(1, 10, L"A"));
    EXPECT_EQ(2, ports.CreateInputPort(1, 10, L"B"));
    ASSERT_EQ(0, ports.LoadPort(3, 4, L"Pinned"));
    EXPECT_TRUE(ports.IsPortIdSaved(4));
    EXPECT_EQ(3, ports.CreateOutputPort(2, 20, L"A"));
    EXPECT_EQ(5, ports.CreateInputPort(3, 20, L"Other")) << "4 is pinned for another name";
    // Module 2 uses the pinned name, but the pin was made for module 3, so an ordinary number is
    // given.
    EXPECT_EQ(6, ports.CreateInputPort(2, 20, L"Pinned")) << "pins belong to their module";
    ports.DestroyOutputPort(1);
    EXPECT_EQ(1, ports.CreateInputPort(2, 20, L"C")) << "a freed id is given again";
}

// A pin overrides the lowest-free rule, giving 9 although 1 is free. Creation consumes it, so the
// same module and name later get 1.
TEST_F(PortManagerTest, PinnedPidIsTakenOnceByItsModuleAndName)
{
    ASSERT_EQ(0, ports.LoadPort(3, 9, L"Source Out"));
    EXPECT_EQ(9, ports.CreateOutputPort(3, 20, L"Source Out"));
    EXPECT_FALSE(ports.IsPortIdSaved(9));
    ports.DestroyOutputPort(9);
    EXPECT_EQ(1, ports.CreateOutputPort(3, 20, L"Source Out")) << "the pin is used up";
}

// Two owners of one PID would make lookups ambiguous, so numbers already held or pinned are turned
// down with a logged error. PID 0 is refused too, since a connection of 0 means unconnected.
TEST_F(PortManagerTest, PinThatWouldShareAPidIsRefused)
{
    ports.CreateOutputPort(1, 10, L"A");
    ASSERT_EQ(0, ports.LoadPort(2, 7, L"X"));
    EXPECT_EQ(1, ports.LoadPort(1, 1, L"B")) << "PID 1 is held by a port";
    EXPECT_EQ(1, ports.LoadPort(3, 7, L"Y")) << "PID 7 is pinned already";
    EXPECT_EQ(1, ports.LoadPort(3, 0, L"Z"));
    EXPECT_EQ(3, log.CountAtLeast(5));
    // The refused pins left no trace: both names get the lowest free numbers, 2 and 3, as if
    // LoadPort had not been called for them.
    EXPECT_EQ(2, ports.CreateOutputPort(1, 10, L"B"));
    EXPECT_EQ(3, ports.CreateOutputPort(3, 10, L"Y"));
}

// The type number is checked before the name, and both before a pin is taken. The second case
// breaks both rules and reports the type.
TEST_F(PortManagerTest, CreationRefusals)
{
    ports.CreateOutputPort(1, 10, L"Input");
    // This pin matches the module and name used in the refused calls, so a creation that consumed
    // it too early would show up below.
    ASSERT_EQ(0, ports.LoadPort(1, 50, L"Input"));
    struct Case {
        const char* label;
        std::function<void()> call;
        std::wstring message;
    };
    const Case cases[] = {
        {"duplicate_over_both_directions", [&] { ports.CreateInputPort(1, 20, L"Input"); },
         L"Duplicate port name, \"Input\", for module MID=1"},
        {"unknown_type_before_the_name", [&] { ports.CreateOutputPort(1, 7, L"Input"); },
         L"Module MID=1 tried to create a port using an invalid port number of 7"},
        {"unknown_type_input", [&] { ports.CreateInputPort(2, 0, L"X"); },
         L"Module MID=2 tried to create a port using an invalid port number of 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.message, EngineErrorOf(c.call));
    }
    EXPECT_TRUE(ports.IsPortIdSaved(50)) << "refused before the pin is used";
    EXPECT_EQ(2, ports.CreateInputPort(2, 10, L"Input")) << "another module may use the name";
    EXPECT_EQ(3, ports.CreateInputPort(1, 10, L"input")) << "names compare exactly";
}

// A global type has one buffer for the whole manager, created with its first output and handed to
// inputs of that type, whether they were made before or after it.
TEST_F(PortManagerTest, GlobalOutputsShareOneBufferThatInputsReceive)
{
    const int early = ports.CreateInputPort(5, 4, L"Gain In Early");
    EXPECT_FALSE(ports.GetInputPortProxy(early)->HasBuffer());

    const int first = ports.CreateOutputPort(1, 4, L"Gain");
    const int second = ports.CreateOutputPort(2, 4, L"Gain");
    const int late = ports.CreateInputPort(6, 4, L"Gain In Late");
    // The shared buffer is listed under a single PID. Listing it under both outputs would count it
    // twice, while the factory's use count stays at 1 for two outputs.
    IPortBase* shared = ports.GetListedBuffer(first);
    ASSERT_NE(nullptr, shared);
    EXPECT_EQ(nullptr, ports.GetListedBuffer(second)) << "listed once";
    EXPECT_EQ(1, ports.GetListedBufferCount());
    EXPECT_EQ(1, ports.GetPortFactory(4)->GetUseCount());
    // Compares the addresses of the underlying buffer, so equal contents in two separate buffers
    // would not pass.
    for (int pid : {first, second, early, late})
        EXPECT_EQ(shared, &ports.GetPort(pid)->GetBuffer()->Buffer()) << pid;
    EXPECT_EQ(0, ports.GetPort(early)->GetConnection()) << "global ports are never connected";

    // Values written by a global output reach the global inputs.
    ports.InitializeOutputPort(first, 2, 1);
    float one = 1.0f;
    float got = 0.0f;
    // The write goes through the second output although the first one was initialised, which works
    // because both use the same two-channel storage.
    ports.PortWriteChannel(second, 1, &one);
    ports.PortReadChannel(late, 1, &got);
    EXPECT_EQ(1.0f, got);

    // Destroying the output that carries the listing must not drop the buffer while another output
    // of the type remains, so the entry passes to that one.
    ports.DestroyOutputPort(first);
    EXPECT_EQ(shared, ports.GetListedBuffer(second)) << "moves to the remaining port";
    EXPECT_EQ(1, ports.GetPortFactory(4)->GetUseCount());
    ports.DestroyOutputPort(second);
    EXPECT_EQ(0, ports.GetListedBufferCount());
    EXPECT_EQ(0, ports.GetPortFactory(4)->GetUseCount());
    // With the last output gone the manager lists no buffer and the use count is 0, yet the inputs
    // still hold theirs and read the last value.
    ports.PortReadChannel(late, 1, &got) ;
    EXPECT_EQ(1.0f, got) << "inputs keep the buffer alive";
}

// Arguments are validated before allocation, so a refusal leaves the channel count at 0 and sends
// no event. On success the connected input is signalled, not the output that was initialised.
TEST_F(PortManagerTest, InitializeOutputPortChecksThenAllocatesAndSignalsTheReader)
{
    const int out = ports.CreateOutputPort(1, 20, L"Out");
    const int in = ports.CreateInputPort(2, 10, L"In");
    const int loose = ports.CreateOutputPort(1, 10, L"Loose");
    const int global = ports.CreateOutputPort(1, 3, L"Global");
    ports.Connect(out, in);
    PortEventRecorder initialised;
    ports.GetPort(in)->mPortInitialized.AddHandler(&initialised);

    struct Case {
        int pid, channels, size;
        std::wstring message;
    };
    const Case refusals[] = {
        {in, 2, 16, L"An invalid port ID was used, PID=" + std::to_wstring(in)},
        {out, 0, 16, L"Port PID=1 tried to used an invalid channel, 0"},
        {out, 2, 0, L"Invalid channel size, PID = 1"},
    };
    for (const Case& c : refusals) {
        EXPECT_EQ(c.message, EngineErrorOf([&] { ports.InitializeOutputPort(c.pid, c.channels, c.size); }));
        EXPECT_EQ(0, ports.GetPort(out)->GetChannels());
    }
    EXPECT_TRUE(initialised.events.empty());

    EXPECT_EQ(0, ports.InitializeOutputPort(out, 2, 16));
    EXPECT_EQ((std::vector<std::pair<int, int>>{{in, 0}}), initialised.events);
    EXPECT_TRUE(log.Has(1, L"Port 1 (Out) was initialized with 2 channels and 16 channel size"));
    // The input has no dimensions of its own; it reports those of the buffer it shares with the
    // writer.
    EXPECT_EQ(2, ports.GetInputPortChannels(in));
    EXPECT_EQ(16, ports.GetInputPortChannelSize(in));

    EXPECT_EQ(0, ports.InitializeOutputPort(loose, 1, 8));
    EXPECT_EQ(0, ports.InitializeOutputPort(global, 1, 1));
    EXPECT_EQ(1u, initialised.events.size()) << "unconnected and global ports signal nobody";
    EXPECT_EQ(1, ports.GetPort(global)->GetChannels());

    // Deallocation reduces the buffers to 0 channels but keeps the ports themselves, so their PIDs
    // can still be looked up.
    ports.DeallocatePorts();
    for (int pid : {out, loose, global})
        EXPECT_EQ(0, ports.GetPort(pid)->GetChannels()) << pid;
    // The recorder is local to this test and dies before the manager in the fixture, so it is
    // detached while both exist.
    ports.GetPort(in)->mPortInitialized.RemoveHandler(&initialised);
}

// Destroying either end resets the partner's connection to 0 but leaves the partner in place. An
// input also gives up the buffer it received from the writer.
TEST_F(PortManagerTest, DestroyingAConnectedPortFreesItsPartner)
{
    const int outA = ports.CreateOutputPort(1, 10, L"A");
    const int inA = ports.CreateInputPort(2, 10, L"A");
    const int outB = ports.CreateOutputPort(1, 10, L"B");
    const int inB = ports.CreateInputPort(2, 10, L"B");
    ports.Connect(outA, inA);
    ports.Connect(outB, inB);

    EXPECT_EQ(0, ports.DestroyInputPort(inA));
    EXPECT_EQ(0, ports.GetPort(outA)->GetConnection());
    EXPECT_EQ(0, ports.DestroyOutputPort(outB));
    EXPECT_EQ(0, ports.GetPort(inB)->GetConnection());
    EXPECT_FALSE(ports.GetPort(inB)->HasBuffer());
    // Each destroy call accepts only its own direction; an existing port of the other kind gets
    // the same error as an unknown PID.
    EXPECT_EQ(L"An invalid port ID was used, PID=" + std::to_wstring(inB),
              EngineErrorOf([&] { ports.DestroyOutputPort(inB); }));
    EXPECT_EQ(L"An invalid port ID was used, PID=99", EngineErrorOf([&] { ports.DestroyInputPort(99); }));
}

// A module's leftover ports are removed inputs first, even though the output here was created
// earlier and has the lower PID. Module 5's input survives and is merely disconnected.
TEST_F(PortManagerTest, CheckPortRemovalWarnsInputsFirstAndRemovesEverything)
{
    const int out = ports.CreateOutputPort(4, 10, L"Out");
    const int in = ports.CreateInputPort(4, 10, L"In");
    const int other = ports.CreateInputPort(5, 10, L"In");
    ports.Connect(out, other);
    log.Clear();
    ports.CheckPortRemoval(4);

    const int inputLine =
        log.IndexOf(L"Module, MID=4. did not destroy input port, PID=2.  It is being foceably removed.");
    const int outputLine =
        log.IndexOf(L"Module, MID=4. did not destroy output port, PID=1.  It is being foceably removed.");
    // The assertion also guards the indexing below, where a negative index cast to size_t would
    // run far past the end of the lines.
    ASSERT_GE(inputLine, 0);
    ASSERT_GT(outputLine, inputLine);
    EXPECT_EQ(4, log.Lines()[static_cast<size_t>(inputLine)].level);
    EXPECT_EQ(nullptr, ports.GetPort(out));
    EXPECT_EQ(nullptr, ports.GetPort(in));
    EXPECT_EQ(0, ports.GetPort(other)->GetConnection());

    log.Clear();
    ports.CheckPortRemoval(4);
    EXPECT_EQ(0, log.CountAtLeast(4)) << "nothing left to remove";
}

// Lookups return null for PID 0 and for a port of the wrong direction instead of throwing, unlike
// the calls that act on a port.
TEST_F(PortManagerTest, LookupsAndPerModuleIterators)
{
    const int a = ports.CreateOutputPort(1, 10, L"A");
    ports.CreateOutputPort(2, 10, L"B");
    const int c = ports.CreateInputPort(1, 10, L"C");
    const int d = ports.CreateOutputPort(1, 20, L"D");
    EXPECT_EQ(nullptr, ports.GetPort(0));
    EXPECT_EQ(c, ports.GetPort(c)->GetPID());
    EXPECT_EQ(nullptr, ports.GetOutputPortProxy(c));
    EXPECT_EQ(nullptr, ports.GetInputPortProxy(a));

    IInfoIterator<IPortInfo*>* outputs = ports.GetOutputPortIterator(1);
    outputs->First();
    EXPECT_EQ(2, outputs->GetCount());
    // The iterator walks only module 1's outputs, giving PIDs 1 and 4 and passing over PID 2 of
    // module 2. Past the last one, GetCurrent returns null.
    std::vector<int> visited;
    for (; !outputs->IsDone(); outputs->Next())
        visited.push_back(outputs->GetCurrent()->GetPID());
    EXPECT_EQ((std::vector<int>{a, d}), visited);
    EXPECT_EQ(nullptr, outputs->GetCurrent());

    IInfoIterator<IPortInfo*>* inputs = ports.GetInputPortIterator(1);
    inputs->First();
    ASSERT_EQ(1, inputs->GetCount());
    EXPECT_EQ(std::wstring(L"C"), inputs->GetCurrent()->GetName());
    EXPECT_EQ(10, inputs->GetCurrent()->GetPortNumber());
    EXPECT_EQ(0, ports.GetInputPortIterator(9)->GetCount());
}

}  // namespace
