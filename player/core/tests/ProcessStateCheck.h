#pragma once

#include "core/CoreImp.h"
#include "events/EventDelivery.h"
#include "services/ActionManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Sonvia::Testing {

// Fails the test binary, naming the test, when a test leaves the program-wide
// state otherwise than it found it: the delivery flags, the core's own
// events' subscribers, and with Groups::Checked the groups of an action
// manager that outlives the test. A later test in the same process
// (repeated, shuffled) would run into what it left.
class ProcessStateCheck : public ::testing::EmptyTestEventListener {
public:
    // Unchecked where panels made once for a binary's shared core register
    // themselves during the test that first needs them.
    enum class Groups { Checked, Unchecked };

    explicit ProcessStateCheck(Groups groups) : mGroups(groups) {}

    // Adds the check to this process's tests.
    static void Install(Groups groups = Groups::Checked)
    {
        ::testing::UnitTest::GetInstance()->listeners().Append(new ProcessStateCheck(groups));
    }

    void OnTestStart(const ::testing::TestInfo&) override { mBefore = Take(); }

    void OnTestEnd(const ::testing::TestInfo& test) override
    {
        const State after = Take();
        const std::string name = std::string(test.test_suite_name()) + "." + test.name();
        if (after.exiting != mBefore.exiting)
            ADD_FAILURE() << name << " left the program " << (after.exiting ? "exiting" : "not exiting");
        if (after.marshaller != mBefore.marshaller)
            ADD_FAILURE() << name << " left another event marshaller in place";
        if (after.startHandlers != mBefore.startHandlers || after.exitHandlers != mBefore.exitHandlers)
            ADD_FAILURE() << name << " left subscribers on the core's PlayerStart or PlayerExit";
        if (mGroups == Groups::Checked && after.actions != nullptr && after.actions == mBefore.actions &&
            after.groups != mBefore.groups)
            ADD_FAILURE() << name << " left its action groups with the action manager";
    }

private:
    struct State {
        bool exiting = false;
        IEventMarshaller* marshaller = nullptr;
        int startHandlers = 0;
        int exitHandlers = 0;
        Services::ActionManager* actions = nullptr;
        std::vector<API::IActionGroup*> groups;
    };

    static State Take()
    {
        State state;
        CoreImp& core = CoreImp::Get();
        state.exiting = EventDelivery::IsExiting();
        state.marshaller = EventDelivery::GetMarshaller();
        state.startHandlers = core.PlayerStart.GetHandlerCount();
        state.exitHandlers = core.PlayerExit.GetHandlerCount();
        state.actions = core.GetActionManager();
        if (state.actions != nullptr)
            state.groups = state.actions->GetGroups();
        return state;
    }

    const Groups mGroups;
    State mBefore;
};

}  // namespace Sonvia::Testing
