/*
 * Drives a port manager through connecting, disconnecting and checking port pairs, and through the
 * module orders and port lists it derives from those connections. The fixture calls Refresh first,
 * because ports can only be created for registered types. PIDs are given out from 1 in order of
 * creation, so the expected numbers depend on the order of the create calls. Wrong arguments
 * surface as exceptions whose text is compared, while refusals return 1 and are looked up in the
 * captured log.
 */
#include "CPortManager.h"
#include "LogCapture.h"
#include "PortTestSupport.h"

#include <gtest/gtest.h>

namespace {

class PortConnections : public ::testing::Test {
protected:
    void SetUp() override { ports.Refresh(); }

    // Module `writer` gets an output and `reader` an input, connected.
    void link(int writer, int reader, int type = 10)
    {
        // One module may not hold two ports of the same name, so the counter gives each pair a new
        // one. Two calls of link(1, 3) would otherwise be refused as duplicates.
        const std::wstring name = L"link" + std::to_wstring(++mLinks);
        const int out = ports.CreateOutputPort(writer, type, name.c_str());
        const int in = ports.CreateInputPort(reader, type, name.c_str());
        // A failed ASSERT in a helper only leaves the helper; the calling test runs on without the
        // connection.
        ASSERT_EQ(0, ports.Connect(out, in));
    }
    // The list is taken by value because GetModuleOrder reorders its argument in place; the
    // caller's list stays as it was.
    std::vector<int> ordered(std::vector<int> modules)
    {
        ports.GetModuleOrder(modules);
        return modules;
    }

    // Declared before the manager, so it is constructed earlier and destroyed later than the
    // manager.
    LogCapture log;
    CPortManager ports;

private:
    int mLinks = 0;
};

// Pins which check wins when several would fail. The PIDs come first, output before input, then
// the global test, which precedes both type compatibility and existing connections. For instance
// type 3 to type 10 is also incompatible, yet the refusal names the global port.
TEST_F(PortConnections, ConnectChecksInOrder)
{
    const int ring = ports.CreateOutputPort(1, 20, L"Ring");        // 1
    const int single = ports.CreateInputPort(2, 10, L"Single");     // 2
    const int head = ports.CreateOutputPort(1, 30, L"Head");        // 3
    const int singleB = ports.CreateInputPort(2, 10, L"SingleB");   // 4
    const int globalIn = ports.CreateInputPort(2, 3, L"GlobalIn");  // 5
    const int globalOut = ports.CreateOutputPort(1, 3, L"GlobalOut");  // 6
    const int spare = ports.CreateOutputPort(1, 10, L"Spare");      // 7

    struct Case {
        const char* label;
        int out, in;
        int result;               // -1: throws
        std::wstring message;     // exception text or the logged refusal
        LogLevel level;
    };
    // The rows run in sequence on one manager. From ring_to_single on, each later row needs the
    // connection that row makes, so the order matters. In same_pair_again both ends are taken and
    // the output is the one reported.
    const Case cases[] = {
        {"input_given_as_output", single, single, -1, L"An invalid port ID was used, PID=2", 0},
        {"both_wrong_reports_the_output", single, ring, -1, L"An invalid port ID was used, PID=2", 0},
        {"output_given_as_input", ring, spare, -1, L"An invalid port ID was used, PID=7", 0},
        {"incompatible_types", head, single, -1, L"Cannot connect incompatible ports, 30 to 10", 0},
        {"global_output", globalOut, singleB, 1, L"Cannot connect a global port, PID=6", 5},
        {"ring_to_single", ring, single, 0, L"Connected output port (PID=1) to input port (PID=2)", 3},
        {"same_pair_again", ring, single, 1, L"Ouput port is already connected.", 3},
        {"second_input_on_a_connected_output", ring, singleB, 1, L"Ouput port is already connected.", 3},
        {"connected_input", spare, single, 1, L"Input port is already connected.", 3},
        {"global_input_tested_before_connected_output", ring, globalIn, 1, L"Cannot connect a global port, PID=5", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Two neighbouring rows expect the same text, so without clearing, the earlier message
        // would satisfy the later row.
        log.Clear();
        if (c.result < 0) {
            EXPECT_EQ(c.message, EngineErrorOf([&] { ports.Connect(c.out, c.in); }));
        } else {
            EXPECT_EQ(c.result, ports.Connect(c.out, c.in));
            EXPECT_TRUE(log.Has(c.level, c.message));
        }
    }
    // The refused calls after the successful one must leave the pair and the other ports
    // unchanged.
    EXPECT_EQ(single, ports.GetPort(ring)->GetConnection());
    EXPECT_EQ(ring, ports.GetPort(single)->GetConnection());
    EXPECT_EQ(ports.GetPort(ring)->GetBuffer(), ports.GetPort(single)->GetBuffer()) << "the reader reads the writer's buffer";
    for (int untouched : {head, singleB, spare})
        EXPECT_EQ(0, ports.GetPort(untouched)->GetConnection());
    EXPECT_FALSE(ports.GetPort(singleB)->HasBuffer());
}

// Both ports being connected is not enough to disconnect them: PID 1 is tied to 2 and PID 3 to 4,
// so asking for 1 and 4 throws and the existing connections survive.
TEST_F(PortConnections, DisconnectOnlyAPairConnectedToEachOther)
{
    const int outA = ports.CreateOutputPort(1, 10, L"A");
    const int inA = ports.CreateInputPort(2, 10, L"A");
    const int outB = ports.CreateOutputPort(1, 10, L"B");
    const int inB = ports.CreateInputPort(2, 10, L"B");
    ports.Connect(outA, inA);
    ports.Connect(outB, inB);
    EXPECT_TRUE(ports.CheckConnections());

    EXPECT_EQ(L"No connection exists between ports PID=1 and PID=4", EngineErrorOf([&] { ports.Disconnect(outA, inB); }));
    EXPECT_EQ(L"An invalid port ID was used, PID=2", EngineErrorOf([&] { ports.Disconnect(inA, inA); }));
    EXPECT_EQ(inA, ports.GetPort(outA)->GetConnection());

    EXPECT_EQ(0, ports.Disconnect(outA, inA));
    EXPECT_TRUE(log.Has(3, L"ports were disconnected."));
    // The input only borrowed the writer's buffer, so it loses it with the connection. Both ends
    // then count as unconnected until they are joined again.
    EXPECT_FALSE(ports.GetPort(inA)->HasBuffer());
    EXPECT_EQ(0, ports.GetPort(outA)->GetConnection());
    EXPECT_FALSE(ports.CheckConnections());
    EXPECT_EQ(0, ports.Connect(outA, inA));
    EXPECT_TRUE(ports.CheckConnections());
}

// The check fails as soon as one port of a non-global type is unconnected, whichever its
// direction. Global ports are never connected, so counting them would make it fail for good.
TEST_F(PortConnections, CheckConnectionsIgnoresGlobalPorts)
{
    EXPECT_TRUE(ports.CheckConnections()) << "no ports";
    ports.CreateOutputPort(1, 4, L"Gain");
    ports.CreateInputPort(2, 5, L"Head");
    EXPECT_TRUE(ports.CheckConnections()) << "only global ports";
    const int out = ports.CreateOutputPort(1, 10, L"Out");
    EXPECT_FALSE(ports.CheckConnections());
    const int in = ports.CreateInputPort(2, 10, L"In");
    ports.Connect(out, in);
    EXPECT_TRUE(ports.CheckConnections());
    ports.CreateInputPort(3, 10, L"Loose");
    EXPECT_FALSE(ports.CheckConnections());
}

// A port is listed when it is unconnected or its partner belongs to a module outside the given
// set. Global ports are left out, so PID 8 appears in no expected list.
TEST_F(PortConnections, ExclusivePortsAreThoseLeavingTheSet)
{
    // 1 -> 2 -> 3 -> 4; module 2 also has an unconnected input and a global one.
    link(1, 2);                                    // out 1, in 2
    link(2, 3);                                    // out 3, in 4
    link(3, 4);                                    // out 5, in 6
    const int loose = ports.CreateInputPort(2, 10, L"Loose");  // 7
    ports.CreateInputPort(2, 4, L"Global");                    // 8
    struct Case {
        const char* label;
        std::vector<int> modules;
        std::vector<int> inputs, outputs;
    };
    // For {1, 2, 3} the pairs 1-2 and 3-4 lie inside the set and drop out. Output 5 feeds module 4
    // outside and stays, as does the unconnected input 7.
    const Case cases[] = {
        {"single_module", {2}, {2, loose}, {3}},
        {"chain_with_outside_reader", {1, 2, 3}, {loose}, {5}},
        {"whole_graph_keeps_unconnected_ports", {4, 3, 2, 1}, {loose}, {}},
        {"module_order_decides_list_order", {3, 2}, {2, loose}, {5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The stale 99 shows that the call replaces the contents of both lists instead of
        // appending to them.
        std::vector<int> inputs{99};
        std::vector<int> outputs{99};
        ports.GetExclusivePorts(c.modules, inputs, outputs);
        EXPECT_EQ(c.inputs, inputs);
        EXPECT_EQ(c.outputs, outputs);
    }
}

// Writers come before their readers, and a second connection between the same two modules changes
// nothing. An empty list is accepted and stays empty.
TEST_F(PortConnections, ModuleOrderExamples)
{
    link(2, 1);
    link(1, 3);
    link(1, 3);
    link(3, 4);
    EXPECT_EQ((std::vector<int>{2, 1, 3, 4}), ordered({1, 2, 3, 4}));
    EXPECT_EQ((std::vector<int>{7}), ordered({7}));
    EXPECT_EQ((std::vector<int>{}), ordered({}));
}

TEST_F(PortConnections, UnconnectedModulesKeepTheInsertionWalksOrder)
{
    // With no connections to obey, each module lands in front of those already placed, which
    // reverses the list.
    EXPECT_EQ((std::vector<int>{3, 2, 1}), ordered({1, 2, 3}));
    // A render group reorders its whole list at each addition.
    std::vector<int> group;
    // Each pass reverses the list left by the one before: {1}, then {1, 2} becomes {2, 1}, then
    // {2, 1, 3} becomes {3, 1, 2}. The result therefore differs from ordering all three at once.
    for (int mid : {1, 2, 3}) {
        group.push_back(mid);
        ports.GetModuleOrder(group);
    }
    EXPECT_EQ((std::vector<int>{3, 1, 2}), group);
}

// Module 4 reads from both 1 and 3, so placing it right after 1 would be too early. Both starting
// orders must give the same list, with nothing logged at level 4 or above to suggest a cycle.
TEST_F(PortConnections, ReaderOfTwoModulesRunsAfterBoth)
{
    link(1, 2);
    link(2, 3);
    link(1, 4);
    link(3, 4);
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), ordered({1, 2, 3, 4}));
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), ordered({4, 3, 2, 1}));
    EXPECT_EQ(0, log.CountAtLeast(4));
}

TEST_F(PortConnections, OrderIgnoresGlobalAndOutsideModules)
{
    ports.CreateOutputPort(2, 4, L"Gain");
    ports.CreateInputPort(1, 4, L"Gain");  // global: 1 would read from 2
    link(5, 1);                            // 5 is outside the list
    // No usable connection lies inside the list, so the pair comes out reversed like other
    // unconnected modules, and module 5 is not added.
    EXPECT_EQ((std::vector<int>{2, 1}), ordered({1, 2}));
}

// No order can satisfy 1 -> 2 -> 3 -> 1, so only the set of modules and the connection leaving the
// cycle are checked.
TEST_F(PortConnections, CycleIsWarnedAndStillGivesEveryModuleOnce)
{
    link(1, 2);
    link(2, 3);
    link(3, 1);
    link(3, 4);
    std::vector<int> modules = ordered({1, 2, 3, 4});
    // Sorting a copy proves that no module was lost or doubled, while the original keeps the order
    // needed for the position test.
    std::vector<int> sorted = modules;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), sorted);
    const auto position = [&](int mid) { return std::find(modules.begin(), modules.end(), mid) - modules.begin(); };
    EXPECT_LT(position(3), position(4)) << "connections outside the cycle still hold";
    // The cycle is reported once, not once per module in it, and as the last message logged.
    EXPECT_EQ(1, log.CountAtLeast(4));
    EXPECT_EQ(4, log.Lines().back().level);
}

}  // namespace
