/*
 * Drives the KDX port functions as a module would and checks their result codes, logged errors and
 * requests to stop playback. The functions find the engine through a global host, which the
 * fixture fills with a real CPortManager and two callbacks for the transport. Ports are created,
 * connected and initialized in that order before each test, so an input sees its buffer through
 * the output that feeds it. Each test then calls the functions with good and bad ids, channels or
 * states and reads the outcome from the return value, the captured log and the stop counter.
 */
#include "CPortManager.h"
#include "KdxPorts.h"
#include "LogCapture.h"
#include "PortApiHost.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// The engine as the port functions see it: a port manager and a transport
// that plays when told and counts posted stops.
class ModuleApiPorts : public ::testing::Test {
protected:
    void SetUp() override
    {
        ports.Refresh();
        // The callbacks capture the fixture, so the host must be cleared in TearDown; otherwise
        // the global host would keep pointers into a destroyed object.
        SetPortApiHost({&ports, [this] { return playing; }, [this] { ++stops; }});
        out = KDX_CreateOutputPort(1, 20, L"Out");
        in = KDX_CreateInputPort(2, 10, L"In");
        ports.Connect(out, in);
        // Two channels of size 4 are set on the output alone; the input connected to it reports
        // the same figures.
        ASSERT_EQ(0, KDX_InitializeOutputPort(out, 2, 4));
        // This input stays unconnected and so has no buffer behind it, which the table uses for
        // its read error.
        global = KDX_CreateInputPort(2, 5, L"Head");
    }
    void TearDown() override { ClearPortApiHost(); }

    LogCapture log;
    CPortManager ports;
    bool playing = false;
    int stops = 0;
    int out = 0;
    int in = 0;
    int global = 0;
};

TEST_F(ModuleApiPorts, ResultCodes)
{
    // Ids are handed out from 1 in creation order, and the literal ids in the table and its
    // messages depend on that.
    ASSERT_EQ((std::vector<int>{1, 2, 3}), (std::vector<int>{out, in, global}));
    float* address = nullptr;
    float sample = 0.0f;
    const std::wstring badPid = L"An invalid port ID was used, PID=";
    // One call with the transport state it runs under and its full outcome. Functions that return
    // an id or a count mostly report failure as a negative code, -14 or -16, so it can't be
    // mistaken for a result; KDX_GetInputPortChannels gives 0 instead. The others return 0 for
    // success and a positive code for failure.
    struct Case {
        const char* label;
        bool playing;
        std::function<int()> call;
        int result;
        bool stops;
        std::wstring error;  // the engine's error line, "" for none
    };
    // The order matters, since the cases share one port manager. Creating X yields port 4, the
    // next case needs X for its duplicate, a later one destroys port 4, and the one after that
    // finds 4 unknown. The refused initializations must leave the buffer alone, as the following
    // cases still read 2 channels of size 4. Channels count from 0, so with 2 channels, 1 is
    // accepted and 2 refused. Failures with codes 19 to 22 also request a stop; the global port
    // without a buffer returns 1 and does not.
    const Case cases[] = {
        {"create_output_while_playing", true, [] { return KDX_CreateOutputPort(1, 10, L"X"); }, -14, false,
         L"Cannot create a port during playback."},
        {"create_input_while_playing", true, [] { return KDX_CreateInputPort(1, 10, L"X"); }, -14, false,
         L"Cannot create a port during playback."},
        {"destroy_output_while_playing", true, [&] { return KDX_DestroyOutputPort(out); }, 15, false,
         L"Cannot destroy a port during playback."},
        {"destroy_input_while_playing", true, [&] { return KDX_DestroyInputPort(in); }, 15, false,
         L"Cannot destroy a port during playback."},
        {"create_while_paused_or_stopped", false, [] { return KDX_CreateOutputPort(1, 10, L"X"); }, 4, false, L""},
        {"create_duplicate_name", false, [] { return KDX_CreateInputPort(1, 10, L"X"); }, -14, false,
         L"Duplicate port name, \"X\", for module MID=1"},
        {"create_unknown_type", false, [] { return KDX_CreateOutputPort(1, 7, L"Y"); }, -14, false,
         L"Module MID=1 tried to create a port using an invalid port number of 7"},
        {"destroy_while_stopped", false, [] { return KDX_DestroyOutputPort(4); }, 0, false, L""},
        {"destroy_unknown", false, [] { return KDX_DestroyInputPort(4); }, 15, false, badPid + L"4"},
        {"initialize_zero_channels", true, [&] { return KDX_InitializeOutputPort(out, 0, 4); }, 17, false,
         L"Port PID=1 tried to used an invalid channel, 0"},
        {"initialize_zero_size", true, [&] { return KDX_InitializeOutputPort(out, 2, 0); }, 17, false,
         L"Invalid channel size, PID = 1"},
        {"channels", true, [&] { return KDX_GetInputPortChannels(in); }, 2, false, L""},
        {"channels_of_no_input", true, [&] { return KDX_GetInputPortChannels(out); }, 0, false, badPid + L"1"},
        {"channel_size", true, [&] { return KDX_GetInputPortChannelSize(in); }, 4, false, L""},
        {"channel_size_of_no_input", true, [] { return KDX_GetInputPortChannelSize(9); }, -16, false, badPid + L"9"},
        {"flush", true, [&] { return KDX_FlushOutputPort(out); }, 0, false, L""},
        {"flush_no_output", true, [&] { return KDX_FlushOutputPort(in); }, 17, false, badPid + L"2"},
        {"flush_all", true, [] { return KDX_FlushAllPorts(); }, 0, false, L""},
        {"write_address", true, [&] { return KDX_PortWriteAddress(out, 1, address); }, 0, false, L""},
        {"write_address_channel_equal_to_channels", true, [&] { return KDX_PortWriteAddress(out, 2, address); },
         20, true, L"Port PID=1 tried to used an invalid channel, 2"},
        {"read_address_of_an_output", true, [&] { return KDX_PortReadAddress(out, 0, address); }, 19, true,
         badPid + L"1"},
        {"write_channel_without_data", true, [&] { return KDX_PortWriteChannel(out, 0, nullptr); }, 20, true,
         L"Port PID=1 tried to use an uninitialized data pointer"},
        {"read_channel_global_without_buffer", true, [&] { return KDX_PortReadChannel(global, 0, &sample); }, 1,
         false, L"Global port does not have a port object, PID=3"},
        {"read_channel_bad_channel", true, [&] { return KDX_PortReadChannel(in, -1, &sample); }, 19, true,
         L"Port PID=2 tried to used an invalid channel, -1"},
        {"write_done", true, [&] { return KDX_PortWriteDone(out); }, 0, false, L""},
        {"write_done_partial", true, [&] { return KDX_PortWriteDone(out, 2); }, 0, false, L""},
        {"write_done_of_an_input", true, [&] { return KDX_PortWriteDone(in); }, 22, true, badPid + L"2"},
        {"write_done_partial_unknown", true, [] { return KDX_PortWriteDone(8, 2); }, 22, true, badPid + L"8"},
        {"read_done", true, [&] { return KDX_PortReadDone(in); }, 0, false, L""},
        {"read_done_partial", true, [&] { return KDX_PortReadDone(in, 1); }, 0, false, L""},
        {"read_done_of_an_output", true, [&] { return KDX_PortReadDone(out); }, 21, true, badPid + L"1"},
        {"read_done_partial_unknown", true, [] { return KDX_PortReadDone(8, 1); }, 21, true, badPid + L"8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        playing = c.playing;
        // Counter and log start empty for each case, so a stop or an error left by an earlier one
        // can't satisfy this check.
        stops = 0;
        log.Clear();
        EXPECT_EQ(c.result, c.call());
        EXPECT_EQ(c.stops ? 1 : 0, stops);
        // A case without an error text must log nothing at level 5 or above, so an unexpected
        // message fails it too.
        if (c.error.empty())
            EXPECT_EQ(0, log.CountAtLeast(5));
        else
            EXPECT_TRUE(log.Has(5, c.error));
    }
    // Only the write_address case succeeds in setting this variable; the later failing address
    // calls receive the same variable and must not clear it.
    EXPECT_NE(nullptr, address) << "the good call's address is kept through the failures";
    EXPECT_NE(nullptr, ports.GetPort(in)) << "nothing was destroyed while playing";
}

TEST_F(ModuleApiPorts, AReaderThatTakesFewerChannelsTellsItsWriter)
{
    // An output with no reader, to show below that it reports the same -1 as one whose reader set
    // no limit.
    const int unconnected = KDX_CreateOutputPort(1, 20, L"Spare");
    EXPECT_EQ(-1, KDX_GetOutputPortChannelLimit(out)) << "every channel until the reader says otherwise";
    EXPECT_EQ(0, KDX_LimitInputPortChannels(in, 6));
    EXPECT_EQ(6, KDX_GetOutputPortChannelLimit(out));
    // Zero is a real limit, meaning that the reader takes no channel, and must stay distinct from
    // -1.
    EXPECT_EQ(0, KDX_LimitInputPortChannels(in, 0));
    EXPECT_EQ(0, KDX_GetOutputPortChannelLimit(out));
    // Any negative limit would be ambiguous to a writer, so -5 is reported back as -1, the value
    // for every channel.
    EXPECT_EQ(0, KDX_LimitInputPortChannels(in, -5));
    EXPECT_EQ(-1, KDX_GetOutputPortChannelLimit(out));
    EXPECT_EQ(-1, KDX_GetOutputPortChannelLimit(unconnected)) << "no reader";
    EXPECT_EQ(2, KDX_GetInputPortChannels(in)) << "the limit changes no buffer";

    log.Clear();
    // Ids are passed the wrong way round here: an output can't be limited and an input has no
    // limit to ask for. The setter answers 14 and the getter -14, because 0 and -1 are valid
    // answers for the getter.
    EXPECT_EQ(14, KDX_LimitInputPortChannels(out, 1));
    EXPECT_TRUE(log.Has(5, L"An invalid port ID was used, PID=1"));
    EXPECT_EQ(-14, KDX_GetOutputPortChannelLimit(in));
    EXPECT_TRUE(log.Has(5, L"An invalid port ID was used, PID=2"));
}

TEST_F(ModuleApiPorts, OtherExceptionsGiveUnknownErrorOrReachTheModule)
{
    // The playing callback now throws something that is not a port error. Create and destroy ask
    // it first, so the exception arises before any port is touched, and they must turn it into
    // code 31 with a logged message. Create returns it negated because its positive results are
    // port ids.
    SetPortApiHost({&ports, []() -> bool { throw std::runtime_error("transport gone"); }, nullptr});
    EXPECT_EQ(-31, KDX_CreateOutputPort(6, 10, L"Z"));
    EXPECT_TRUE(log.Has(5, L"An unknown error occurred in call to CreateOutputPort, MID=6"));
    EXPECT_EQ(-31, KDX_CreateInputPort(6, 10, L"Z"));
    EXPECT_TRUE(log.Has(5, L"An unknown error occurred in call to CreateInputPort, MID=6"));
    EXPECT_EQ(31, KDX_DestroyOutputPort(5));
    EXPECT_TRUE(log.Has(5, L"An unknown error occurred in call to DestroyOutputPort, PID=5"));

    // Without a host the functions throw std::logic_error internally. Those in the table catch it
    // and return 31 or, for the two getters, -31; the three calls after the loop let it travel on
    // to the module.
    ClearPortApiHost();
    const struct {
        std::function<int()> call;
        int result;
        std::wstring error;
    } unknown[] = {
        {[] { return KDX_GetInputPortChannels(2); }, -31, L"An unknown error occurred in call to GetInputPortChannels, PID=2"},
        {[] { return KDX_GetInputPortChannelSize(2); }, -31,
         L"An unknown error occurred in call to GetInputPortChannelSize, PID=2"},
        {[] { return KDX_FlushAllPorts(); }, 31, L"An unknown error occurred in call to FlushAllPorts"},
        {[] { return KDX_FlushOutputPort(1); }, 31, L"An unknown error occurred in call to FlushOutputPort, PID=1"},
        {[] { float* a = nullptr; return KDX_PortReadAddress(2, 0, a); }, 31,
         L"An unknown error occurred in call to PortReadAddress, PID=2"},
    };
    for (const auto& c : unknown) {
        EXPECT_EQ(c.result, c.call());
        // The failure text is narrowed character by character, which is enough because these
        // messages are plain ASCII.
        EXPECT_TRUE(log.Has(5, c.error)) << std::string(c.error.begin(), c.error.end());
    }
    // A module calling these three must expect an exception as well as a result code.
    EXPECT_THROW(KDX_PortWriteDone(1), std::logic_error);
    EXPECT_THROW(KDX_PortReadDone(2, 1), std::logic_error);
    EXPECT_THROW(KDX_InitializeOutputPort(1, 1, 1), std::logic_error);
}

}  // namespace
