// The task manager: order, visibility events and hooks, history, mini mode.
#include "events/TaskEventArgs.h"
#include "services/TaskManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Sonvia::TaskEventArgs;
using Sonvia::Services::TaskManager;

namespace {

// Shared by the tasks' hooks and the event handlers, so one list shows the order of events and
// hooks among each other.
std::vector<std::string> gLog;

class Task : public Sonvia::API::ITask {
public:
    Task(int id, bool mainTask = true, bool canShow = true) : mId(id), mMain(mainTask), mCanShow(canShow) {}
    bool CanShow() override { return mCanShow; }
    bool IsMainTask() override { return mMain; }
    void GetInfo(Sonvia::API::IInfo*) override {}
    int GetId() override { return mId; }
    int GetSearchKind() override { return 0; }
    Sonvia::API::IComponent* GetComponent() override { return nullptr; }
    Sonvia::API::ISearcheable* GetSearcheable() override { return nullptr; }
    Sonvia::API::INavigateable* GetNavigateable() override { return nullptr; }
    wxWindow* GetView(wxWindow*) override { return nullptr; }
    void OnShown() override { gLog.push_back("shown " + std::to_string(mId)); }
    void OnHidden() override { gLog.push_back("hidden " + std::to_string(mId)); }
    void ReservedHook() override {}
    bool IsEmbedded() override { return false; }
    void EmbedView(wxWindow*, int, bool) override {}
    SONVIA_RESERVED_SLOTS

private:
    int mId;
    bool mMain;
    bool mCanShow;
};

class EventLog : public Sonvia::API::IEventHandler {
public:
    explicit EventLog(const char* name) : mName(name) {}
    int Invoke(Sonvia::API::IBase*, Sonvia::API::IEventArgs* args) override
    {
        auto* task = static_cast<TaskEventArgs*>(args);
        // A line reads name, task id, Visible, Flag: "changed 1 1 7" is task 1 made visible with
        // flag 7. A dash stands for an event without a task, as the mode events send.
        gLog.push_back(mName + " " + (task->Task != nullptr ? std::to_string(task->Task->GetId()) : "-") + " " +
                       std::to_string(task->Visible) + " " + std::to_string(task->Flag));
        return 0;
    }
    SONVIA_RESERVED_SLOTS

private:
    std::string mName;
};

class TaskTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The log is global and outlives each test, so lines of the test before must go.
        gLog.clear();
        // Added out of id order on purpose, so that the order test proves sorting. The handlers
        // are subscribed afterwards and see nothing of these additions.
        for (Task* task : {&five, &one, &six, &zero})
            tasks.AddTask(task);
        tasks.Changed.Subscribe(&changed);
        tasks.VisibleChanged.Subscribe(&visibleChanged);
        tasks.ModeChanged.Subscribe(&mode);
    }
    // Hands over the log and leaves it empty, so each expectation sees only what happened since
    // the last call.
    std::vector<std::string> Take()
    {
        std::vector<std::string> taken;
        taken.swap(gLog);
        return taken;
    }

    // Declared before the manager, so the tasks outlive it. Only five is not a main task.
    Task zero{0}, one{1}, five{5, false}, six{6};
    TaskManager tasks;
    EventLog changed{"changed"}, visibleChanged{"visible"}, mode{"mode"};
};

TEST_F(TaskTest, TasksAreKeptInIdOrderAndFoundById)
{
    std::vector<int> ids;
    for (Sonvia::API::ITask* task : tasks.GetTasks())
        ids.push_back(task->GetId());
    EXPECT_EQ((std::vector<int>{0, 1, 5, 6}), ids);
    EXPECT_EQ(&six, tasks.FindTask(6));
    EXPECT_EQ(nullptr, tasks.FindTask(3));
    EXPECT_EQ(0, tasks.IsTaskVisible(42));

    tasks.SetTaskVisible(&six, true, 0);
    tasks.SetTaskVisible(&five, true, 0);
    EXPECT_EQ(&six, tasks.GetVisibleTask()) << "5 is not a main task";
    tasks.SetTaskVisible(&one, true, 0);
    EXPECT_EQ(&one, tasks.GetVisibleTask()) << "the first in id order";
}

TEST_F(TaskTest, ShowingFiresEventsAndHooksOnlyOnAChange)
{
    // Expected order is Changed, VisibleChanged, then the task's own OnShown, and the flag 7 goes
    // into both events.
    tasks.SetTaskVisibleById(1, true, 7);
    EXPECT_EQ((std::vector<std::string>{"changed 1 1 7", "visible 1 1 7", "shown 1"}), Take());
    tasks.SetTaskVisible(&one, true, 7);
    EXPECT_TRUE(Take().empty()) << "already visible";
    // Neither an id without a task nor a null task may fire anything.
    tasks.SetTaskVisibleById(3, true, 0);
    tasks.SetTaskVisible(nullptr, true, 0);
    EXPECT_TRUE(Take().empty());

    Task stubborn(2, true, false);
    tasks.AddTask(&stubborn);
    // Changed fires even though CanShow says no, with Visible already 1. A subscriber that needs
    // to know the task is really shown has to use VisibleChanged.
    tasks.SetTaskVisible(&stubborn, true, 0);
    EXPECT_EQ((std::vector<std::string>{"changed 2 1 0"}), Take()) << "refused: only Changed";
    EXPECT_EQ(0, tasks.IsTaskVisible(2));
}

TEST_F(TaskTest, BackAndForwardShowWithoutHooks)
{
    tasks.SetTaskVisible(&one, true, 0);   // library
    tasks.SetTaskVisible(&zero, true, 0);  // home
    tasks.SetTaskVisible(&one, false, 0);  // hide library: it enters the back history
    EXPECT_TRUE(tasks.CanGoBack());
    // Drops the lines of the preparation, so the next check sees GoBack alone.
    Take();

    // Takes library from the back history and shows it. The log has no line for home, so going
    // back hides nothing.
    tasks.GoBack();
    EXPECT_EQ((std::vector<std::string>{"changed 1 1 0", "visible 1 1 0"}), Take()) << "no OnShown while navigating";
    EXPECT_EQ(1, tasks.IsTaskVisible(1));
    EXPECT_FALSE(tasks.CanGoBack());
    EXPECT_TRUE(tasks.CanGoForward()) << "the visible main task (home) was recorded";

    // Going forward records a task for the way back, so CanGoBack is true again.
    tasks.GoForward();
    EXPECT_EQ(1, tasks.IsTaskVisible(0));
    EXPECT_TRUE(tasks.CanGoBack());
    tasks.ClearHistory();
    // With both histories empty, the two calls must do nothing and record nothing.
    tasks.GoBack();
    tasks.GoForward();
    EXPECT_FALSE(tasks.CanGoBack());
}

TEST_F(TaskTest, MiniModeRestoresExactlyTheVisibleTasksOrCancelsThem)
{
    tasks.SetTaskVisible(&one, true, 0);
    tasks.SetTaskVisible(&six, true, 0);
    Take();

    // Returns the new state, 1 on entering and 0 on leaving, and passes its argument on as the
    // event's flag.
    EXPECT_EQ(1, tasks.ToggleMiniMode(4));
    EXPECT_EQ(0, tasks.IsTaskVisible(1));
    EXPECT_EQ(0, tasks.IsTaskVisible(6));
    // Only the last line is checked, and its Visible is 0 even though mini mode has just begun.
    EXPECT_EQ("mode - 0 4", Take().back());
    EXPECT_EQ(0, tasks.ToggleMiniMode(5));
    EXPECT_EQ(1, tasks.IsTaskVisible(1));
    EXPECT_EQ(1, tasks.IsTaskVisible(6));
    EXPECT_EQ(0, tasks.IsTaskVisible(0)) << "only what was visible comes back";

    tasks.ToggleMiniMode(0);
    Take();
    // Leaves mini mode but forgets the stored tasks, so one and six stay hidden, unlike after a
    // second toggle.
    tasks.CancelMiniMode();
    EXPECT_TRUE(Take().empty()) << "no events, no hooks";
    EXPECT_FALSE(tasks.IsMiniMode());
    EXPECT_EQ(0, tasks.IsTaskVisible(1));
    EXPECT_EQ(0, tasks.IsTaskVisible(6));

    // Also returns the new state, and reports through ModeChanged without a task and with flag 0.
    EXPECT_EQ(1, tasks.ToggleDisplayFlag());
    EXPECT_EQ("mode - 0 0", Take().back());
    EXPECT_EQ(0, tasks.ToggleDisplayFlag());
}

}  // namespace
