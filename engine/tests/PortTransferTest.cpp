/*
 * Moves samples through a connected pair and checks both the data and the state events that each
 * done or flush call raises. The writer fills a block by address or by copy and then calls
 * PortWriteDone; the reader reads it and calls PortReadDone to advance. Copying a channel does not
 * advance the position by itself. Event pairs hold a PID and a state, and their order is part of
 * what the tests compare.
 */
#include "CPortManager.h"
#include "LogCapture.h"
#include "PortTestSupport.h"

#include <gtest/gtest.h>

namespace {

using Events = std::vector<std::pair<int, int>>;

// A ring-buffer output (PID 1) feeding a single-buffer input (PID 2), two
// channels of four samples, with one recorder on both ports' state events.
class PortTransfer : public ::testing::Test {
protected:
    void SetUp() override
    {
        ports.Refresh();
        out = ports.CreateOutputPort(1, 20, L"Out");
        in = ports.CreateInputPort(2, 10, L"In");
        ports.Connect(out, in);
        // The handlers are attached after this call, so the recorder starts empty. Initialising
        // the output also gives the connected input its two channels of four samples.
        ports.InitializeOutputPort(out, 2, 4);
        ports.GetPort(out)->mPortStateUpdate.AddHandler(&events);
        ports.GetPort(in)->mPortStateUpdate.AddHandler(&events);
    }

    LogCapture log;
    CPortManager ports;
    PortEventRecorder events;
    int out = 0;
    int in = 0;
};

// The steps build on each other's fill level and cannot be reordered. A done call reports the
// reader first, a flush the writer first.
TEST_F(PortTransfer, DoneCallsFireReaderThenWriter)
{
    struct Step {
        const char* label;
        std::function<void()> call;
        Events expected;
    };
    // The reader's state stays 1 until a finished block is read to its end: after 2 of 4 samples
    // it is still 1, after 4 it is 0. A write of 3 samples leaves it 0 and the fourth completes
    // the block. Two more blocks make three unread ones, the ring has no room left and the
    // writer's state drops to 0.
    const Step steps[] = {
        {"write_done_whole_block", [&] { ports.PortWriteDone(out); }, {{2, 1}, {1, 1}}},
        {"read_done_first_half", [&] { ports.PortReadDone(in, 2); }, {{2, 1}, {1, 1}}},
        {"read_done_second_half", [&] { ports.PortReadDone(in, 2); }, {{2, 0}, {1, 1}}},
        {"write_done_in_parts", [&] { ports.PortWriteDone(out, 3); }, {{2, 0}, {1, 1}}},
        {"write_done_rest", [&] { ports.PortWriteDone(out, 1); }, {{2, 1}, {1, 1}}},
        {"second_block", [&] { ports.PortWriteDone(out); }, {{2, 1}, {1, 1}}},
        {"third_block_fills_the_ring", [&] { ports.PortWriteDone(out); }, {{2, 1}, {1, 0}}},
        {"flush_empties_writer_side_first", [&] { ports.Flush(out); }, {{1, 1}, {2, 0}}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.label);
        events.events.clear();
        s.call();
        EXPECT_EQ(s.expected, events.events);
    }
}

TEST_F(PortTransfer, FlushZeroesWhatWasWritten)
{
    float* at = nullptr;
    ports.PortWriteAddress(out, 1, at);
    // Fills only channel 1, the channel read back after the flush.
    std::fill(at, at + 4, 7.0f);
    ports.PortWriteDone(out);
    EXPECT_EQ(0, ports.FlushAll());
    // Starting from ones shows that the zeros were really copied in and are not just the array's
    // initial contents.
    float copy[4] = {1, 1, 1, 1};
    ports.PortReadChannel(in, 1, copy);
    for (float sample : copy)
        EXPECT_EQ(0.0f, sample);
}

TEST_F(PortTransfer, ChannelCopiesMoveOneWholeChannel)
{
    float written[4] = {1, 2, 3, 4};
    EXPECT_EQ(0, ports.PortWriteChannel(out, 1, written));
    ports.PortWriteDone(out);
    float read[4] = {};
    EXPECT_EQ(0, ports.PortReadChannel(in, 1, read));
    // The fade-in scales the start of the block down, so the first sample, written as 1, reads as
    // 0 while the last keeps its 4.
    EXPECT_EQ(4.0f, read[3]) << "the fade-in leaves the last sample";
    EXPECT_EQ(0.0f, read[0]);
    float* address = nullptr;
    // No PortReadDone has been called, so this address still points into the same block.
    EXPECT_EQ(0, ports.PortReadAddress(in, 1, address));
    EXPECT_EQ(4.0f, address[3]);
}

// Each refusal must come before data is copied or an event is raised. With two channels the valid
// indices are 0 and 1, so -1 and 2 mark both edges.
TEST_F(PortTransfer, MisuseIsRefusedBeforeAnythingMoves)
{
    // A single float is far smaller than a four-sample channel, so PortWriteChannel must throw
    // before it copies from here.
    float sample = 0.0f;
    float* address = nullptr;
    const int global = ports.CreateInputPort(3, 5, L"Head");
    const std::wstring badChannel = L"Port PID=1 tried to used an invalid channel, ";
    struct Case {
        const char* label;
        std::function<void()> call;
        std::wstring message;
    };
    // In null_data_before_channel the index 9 is invalid as well, which shows that the pointer is
    // checked first. A global input without a writer has no channels, so even channel 0 is out of
    // range.
    const Case cases[] = {
        {"channel_minus_one", [&] { ports.PortWriteAddress(out, -1, address); }, badChannel + L"-1"},
        {"channel_equal_to_channels", [&] { ports.PortWriteChannel(out, 2, &sample); }, badChannel + L"2"},
        {"input_pid_to_write_done", [&] { ports.PortWriteDone(in); }, L"An invalid port ID was used, PID=2"},
        {"output_pid_to_read_address", [&] { ports.PortReadAddress(out, 0, address); },
         L"An invalid port ID was used, PID=1"},
        {"unknown_pid_to_flush", [&] { ports.Flush(42); }, L"An invalid port ID was used, PID=42"},
        {"null_data_before_channel", [&] { ports.PortReadChannel(in, 9, nullptr); },
         L"Port PID=2 tried to use an uninitialized data pointer"},
        {"unconnected_has_no_channels", [&] { ports.PortReadAddress(global, 0, address); },
         L"Port PID=3 tried to used an invalid channel, 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        events.events.clear();
        EXPECT_EQ(c.message, EngineErrorOf(c.call));
        EXPECT_TRUE(events.events.empty());
    }
    EXPECT_EQ(nullptr, address) << "left as it was";

    // For the same port, copying a channel behaves differently from asking for its address: it
    // returns 1 and logs an error instead of throwing.
    EXPECT_EQ(1, ports.PortReadChannel(global, 0, &sample)) << "a global input without buffer";
    EXPECT_TRUE(log.Has(5, L"Global port does not have a port object, PID=3"));
}

// Global ports accept the same calls and return 0, but raise no state events on either end.
TEST_F(PortTransfer, GlobalPortsTransferWithoutEvents)
{
    const int globalOut = ports.CreateOutputPort(1, 2, L"Mic");
    const int globalIn = ports.CreateInputPort(2, 2, L"Mic");
    ports.InitializeOutputPort(globalOut, 1, 1);
    PortEventRecorder globalEvents;
    ports.GetPort(globalOut)->mPortStateUpdate.AddHandler(&globalEvents);
    ports.GetPort(globalIn)->mPortStateUpdate.AddHandler(&globalEvents);

    EXPECT_EQ(0, ports.PortWriteDone(globalOut));
    EXPECT_EQ(0, ports.PortWriteDone(globalOut, 1));
    EXPECT_EQ(0, ports.PortReadDone(globalIn));
    EXPECT_EQ(0, ports.Flush(globalOut));
    events.events.clear();
    EXPECT_EQ(0, ports.FlushAll());
    EXPECT_TRUE(globalEvents.events.empty());
    // The events show the ring being flushed, writer first; nothing comes from the global pair.
    EXPECT_EQ((Events{{1, 1}, {2, 0}}), events.events) << "FlushAll reaches only the ring";
}

// Without a partner an output reports just its own state, and an input has no buffer to report on,
// so its done call succeeds silently.
TEST_F(PortTransfer, UnconnectedPortsReportOnlyThemselves)
{
    const int loose = ports.CreateOutputPort(3, 10, L"Loose");
    const int lonely = ports.CreateInputPort(3, 10, L"Lonely");
    ports.InitializeOutputPort(loose, 1, 2);
    PortEventRecorder looseEvents;
    ports.GetPort(loose)->mPortStateUpdate.AddHandler(&looseEvents);
    ports.GetPort(lonely)->mPortStateUpdate.AddHandler(&looseEvents);
    EXPECT_EQ(0, ports.PortWriteDone(loose));
    EXPECT_EQ(0, ports.PortReadDone(lonely));
    EXPECT_EQ(0, ports.Flush(loose));
    // A single buffer is full after one block, so the writer goes to 0 at once, and the flush
    // returns it to 1. The ring in the fixture still had room at that point.
    EXPECT_EQ((Events{{loose, 0}, {loose, 1}}), looseEvents.events);
    EXPECT_EQ(0, ports.GetInputPortChannels(lonely));
    EXPECT_EQ(0, ports.GetInputPortChannelSize(lonely));
}

}  // namespace
