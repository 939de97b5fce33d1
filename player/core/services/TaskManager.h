#pragma once

#include "api/IService.h"
#include "api/ITaskManager.h"
#include "events/SnEvent.h"

#include <deque>
#include <map>
#include <vector>

namespace Sonvia::Services {

// The tasks of the main window's task area: which are visible, a back and
// forward history of what was shown, and the mini mode in which every task is
// put away. It shows nothing itself: it records the flags, calls the tasks'
// OnShown / OnHidden and fires events the panels follow. GUI thread only;
// events run their handlers at once (not marshalled).
class TaskManager : public API::ITaskManager, public API::IService {
public:
    TaskManager();
    ~TaskManager() override;

    // ITaskManager: appends and keeps the tasks sorted by GetId (a task added
    // twice is held twice).
    void AddTask(API::ITask* task) override;

    void Initialize() override {}
    // Forgets the tasks (histories and flags stay).
    void Close() override;
    const char* GetName() override { return "Task Manager"; }

    API::ITask* FindTask(int id);
    // The first task, in id order, that fills the main view and is visible.
    API::ITask* GetVisibleTask();
    int IsTaskVisible(int id);
    int IsTaskVisible(API::ITask* task);
    // When the task's visible flag changes: fires Changed, then (when the task
    // may change) stores the flag, fires VisibleChanged and calls the task's
    // hook. A task hidden outside back/forward navigation enters the back
    // history. A null task is ignored.
    void SetTaskVisible(API::ITask* task, bool visible, int flag);
    void SetTaskVisibleById(int id, bool visible, int flag);
    void GoBack();
    void GoForward();
    bool CanGoBack() const { return !mBack.empty(); }
    bool CanGoForward() const { return !mForward.empty(); }
    void ClearHistory();
    // Forgets the tasks GoForward would show (a new navigation starts a new history).
    void ClearForward();
    // Puts every visible task away (or brings them back); answers the new flag.
    int ToggleMiniMode(int argument);
    // Leaves mini mode without showing the tasks again.
    void CancelMiniMode();
    bool IsMiniMode() const { return mMiniMode != 0; }
    int ToggleDisplayFlag();
    int GetDisplayFlag() const { return mDisplayFlag; }
    void FireTaskUpdated();
    const std::vector<API::ITask*>& GetTasks() const { return mTasks; }

    SONVIA_RESERVED_SLOTS

    // TaskEventArgs: before a visible flag changes.
    SnEvent Changed;
    // TaskEventArgs: after it changed.
    SnEvent VisibleChanged;
    // No arguments: the task list should be redrawn.
    SnEvent Updated;
    // TaskEventArgs {null, 0, argument}: mini mode or the display flag changed.
    SnEvent ModeChanged;

private:
    std::deque<API::ITask*> mBack;
    std::deque<API::ITask*> mForward;
    std::vector<API::ITask*> mTasks;
    std::vector<API::ITask*> mMiniModeTasks;
    std::map<int, int> mVisible;
    int mMiniMode = 0;
    int mDisplayFlag = 0;
    int mNavigating = 0;
};

}  // namespace Sonvia::Services
