/*
 * Tests two basic parts of the engine: the exceptions with their message texts, and the event
 * class with its list of handlers. The message tests compare whole strings, including one message
 * that is read from the error manager when asked for. The event tests count calls through a small
 * recording handler, which can also change the event while it is being fired.
 */
#include "CErrorManager.h"
#include "Event.h"
#include "KovaErrors.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

using namespace kova::error;

TEST(KovaErrors, MessagesAreComposedExactly)
{
    struct Case {
        // The cases have different exception types, so each supplies a function that builds its
        // own and returns it through the common base. GetMessage is thus called the way the
        // engine's handlers call it.
        std::function<std::unique_ptr<IKovaException>()> make;
        std::wstring expected;
    };
    // The texts are compared character by character, so odd wording is part of what is fixed here.
    // Not every argument shows up: invalid_channel_size is given 4096 but its message names just
    // the PID, while incompatible_ports prints its two numbers without a label.
    const Case cases[] = {
        {[] { return std::make_unique<ports::invalid_port_number>(3, 99); },
         L"Module MID=3 tried to create a port using an invalid port number of 99"},
        {[] { return std::make_unique<ports::duplicate_port_name>(2, L"OutL"); }, L"Duplicate port name, \"OutL\", for module MID=2"},
        {[] { return std::make_unique<ports::create_failed>(2, L"OutL"); }, L"Failed to create port, \"OutL\", for module MID=2"},
        {[] { return std::make_unique<ports::invalid_pid>(7); }, L"An invalid port ID was used, PID=7"},
        {[] { return std::make_unique<ports::no_connection>(1, 3); }, L"No connection exists between ports PID=1 and PID=3"},
        {[] { return std::make_unique<ports::incompatible_ports>(20, 10); }, L"Cannot connect incompatible ports, 20 to 10"},
        {[] { return std::make_unique<ports::invalid_channel>(12, 2); }, L"Port PID=12 tried to used an invalid channel, 2"},
        {[] { return std::make_unique<ports::invalid_channel_size>(12, 4096); }, L"Invalid channel size, PID = 12"},
        {[] { return std::make_unique<ports::allocate_failed>(4); }, L"Failed to allocate memory for port PID=4"},
        {[] { return std::make_unique<ports::invalid_data_pointer>(4); }, L"Port PID=4 tried to use an uninitialized data pointer"},
        {[] { return std::make_unique<ports::write_failed>(4); }, L"Failed to write to port PID=4"},
        {[] { return std::make_unique<ports::read_failed>(4); }, L"Failed to read from port PID=4"},
        {[] { return std::make_unique<modules::invalid_mid>(9); }, L"Invalid module ID, 9"},
        {[] { return std::make_unique<modules::invalid_factory_id>(8); }, L"Invalid module factory ID, 8"},
        {[] { return std::make_unique<modules::factory_create_failed>(8); }, L"Failed to create module using Module Factory 8"},
        {[] { return std::make_unique<parameters::invalid_parameter_id>(77, L"SetParameter"); },
         L"An invalid parameter ID was used, 77, in call to SetParameter"},
        {[] { return std::make_unique<parameters::invalid_parameter_index>(77, 3); }, L"An invalid parameter index was used, ID=77 index=3"},
        {[] { return std::make_unique<parameters::invalid_parameter_name>(2, L""); },
         L"Module MID=2 tried to create a parameter with an invalid name, \"\""},
        {[] { return std::make_unique<parameters::duplicate_parameter_name>(2, L"PosX"); },
         L"Module MID=2 tried to create a parameter with a duplicate parameter name, \"PosX\""},
        {[] { return std::make_unique<data::load_saved_module_failed>(L"libEQ.so", L"sn_eq", 5); },
         L"failed to load the module from file, library=libEQ.so, module name=sn_eq, MID=5"},
    };
    for (const auto& c : cases) {
        auto error = c.make();
        EXPECT_EQ(c.expected, error->GetMessage());
        // A second call must give the same text. A GetMessage that appended to a stored string
        // would pass the first comparison and fail this one.
        EXPECT_EQ(c.expected, error->GetMessage()) << "composed again, not appended";
    }
}

// Neither constructor argument appears in the message. The text is looked up on each call, so the
// same exception object first says "reported by the module" and then "newer".
TEST(KovaErrors, ModuleCreateFailedCarriesTheLatestError)
{
    modules::module_create_failed error(3, L"sn_room");
    CErrorManager::Instance()->SetLastErrorText(L"reported by the module");
    EXPECT_EQ(L"reported by the module", error.GetMessage());
    CErrorManager::Instance()->SetLastErrorText(L"newer");
    EXPECT_EQ(L"newer", error.GetMessage());
    // With the manager destroyed, the message must come back empty. This also leaves no error text
    // behind for later tests.
    CErrorManager::DestroyInstance();
    EXPECT_EQ(L"", error.GetMessage());
}

// The inner handler would catch the exception if general derived from IKovaException. Since it
// does not, it passes on to the outer one with its text intact. Code that handles only
// IKovaException therefore lets general through.
TEST(KovaErrors, GeneralIsNotAnEngineException)
{
    bool caughtAsEngineException = false;
    bool caughtAsGeneral = false;
    try {
        try {
            throw general(L"render failed");
        } catch (IKovaException&) {
            caughtAsEngineException = true;
        }
    } catch (general& e) {
        caughtAsGeneral = e.mMessage == L"render failed";
    }
    EXPECT_FALSE(caughtAsEngineException);
    EXPECT_TRUE(caughtAsGeneral);
}

// Counts its calls and then runs an optional action. It ignores the event arguments, which is why
// the tests can fire with null.
class Recorder : public IEventHandler {
public:
    explicit Recorder(std::function<void()> action = nullptr) : mAction(std::move(action)) {}
    int OnEvent(IEventArgs*) override
    {
        ++calls;
        // The default action is an empty std::function, which would throw if called.
        if (mAction)
            mAction();
        return 0;
    }
    int calls = 0;

private:
    std::function<void()> mAction;
};

// Adding the same handler twice registers it once, so a single removal is enough. The second
// removal finds nothing and must leave the count at 0, and firing without handlers must not call
// the recorder again.
TEST(EngineEvent, IgnoresNullAndDuplicateHandlers)
{
    Event event;
    Recorder handler;
    event.AddHandler(nullptr);
    event.AddHandler(&handler);
    event.AddHandler(&handler);
    EXPECT_EQ(1, event.GetHandlerCount());
    event.RemoveHandler(nullptr);
    EXPECT_EQ(1, event.GetHandlerCount());
    event.Fire(nullptr);
    EXPECT_EQ(1, handler.calls);
    event.RemoveHandler(&handler);
    event.RemoveHandler(&handler);
    EXPECT_EQ(0, event.GetHandlerCount());
    event.Fire(nullptr);
    EXPECT_EQ(1, handler.calls);
}

TEST(EngineEvent, HandlerAddedDuringFireRunsInTheSameWalk)
{
    Event event;
    Recorder late;
    // The action adds a handler while Fire is going through the list, so the event must cope with
    // its list growing at that moment. A walk over a copy made beforehand would leave late.calls
    // at 0. Declaring late before early also means it outlives the action that refers to it.
    Recorder early([&] { event.AddHandler(&late); });
    event.AddHandler(&early);
    event.Fire(nullptr);
    EXPECT_EQ(1, early.calls);
    EXPECT_EQ(1, late.calls);
}

}  // namespace
