/*
 * Keeps the visible flags of a set of tasks, the two history stacks for stepping back and forth
 * between them, and a mode that puts the visible ones away together. Changes run through
 * SetTaskVisible, which fires the events, stores the flag and extends the history; CancelMiniMode
 * alone writes flags directly. GoBack and GoForward raise mNavigating around that call, so that a
 * step through the history is not recorded as a new one. The task pointers are borrowed: nothing
 * here deletes them.
 */
#include "services/TaskManager.h"

#include "events/TaskEventArgs.h"

#include <algorithm>

namespace Sonvia::Services {

TaskManager::TaskManager() = default;

TaskManager::~TaskManager() = default;

void TaskManager::AddTask(API::ITask* task)
{
    if (task == nullptr)
        return;
    mTasks.push_back(task);
    // The sort is stable, so tasks that share an id stay in the order they were added and FindTask
    // answers the earliest.
    std::stable_sort(mTasks.begin(), mTasks.end(), [](API::ITask* a, API::ITask* b) { return a->GetId() < b->GetId(); });
}

void TaskManager::Close()
{
    mTasks.clear();
}

API::ITask* TaskManager::FindTask(int id)
{
    for (API::ITask* task : mTasks) {
        if (task->GetId() == id)
            return task;
    }
    return nullptr;
}

API::ITask* TaskManager::GetVisibleTask()
{
    for (API::ITask* task : mTasks) {
        if (task->IsMainTask() && IsTaskVisible(task->GetId()) == 1)
            return task;
    }
    return nullptr;
}

int TaskManager::IsTaskVisible(int id)
{
    // A lookup with find adds no entry; an id never stored counts as hidden.
    const auto found = mVisible.find(id);
    return found != mVisible.end() ? found->second : 0;
}

int TaskManager::IsTaskVisible(API::ITask* task)
{
    return task != nullptr ? IsTaskVisible(task->GetId()) : 0;
}

void TaskManager::SetTaskVisible(API::ITask* task, bool visible, int flag)
{
    if (task == nullptr)
        return;
    const int wanted = visible ? 1 : 0;
    if (IsTaskVisible(task) == wanted)
        return;

    TaskEventArgs args(task, wanted, flag);
    Changed.Fire(&args, false);
    if (task->CanShow()) {
        // Stored before VisibleChanged and the hook, so that both find the new state, while
        // handlers of Changed still read the old one.
        mVisible[task->GetId()] = wanted;
        VisibleChanged.Fire(&args, false);
        if (mNavigating == 0) {
            if (visible)
                task->OnShown();
            else
                task->OnHidden();
        }
    }
    if (mNavigating == 0 && !visible) {
        mBack.push_back(task);
        mForward.clear();
    }
}

void TaskManager::SetTaskVisibleById(int id, bool visible, int flag)
{
    SetTaskVisible(FindTask(id), visible, flag);
}

void TaskManager::GoBack()
{
    if (mBack.empty())
        return;
    // Handlers run inside the SetTaskVisible call, so the flag also covers tasks they hide in
    // answer: these enter no history and get no hook. With mBack {1, 2} and main task 3 visible,
    // mBack ends as {1}, mForward as {3}, and 2 is shown.
    mNavigating = 1;
    API::ITask* task = mBack.back();
    mBack.pop_back();
    if (API::ITask* leaving = GetVisibleTask())
        mForward.push_back(leaving);
    SetTaskVisible(task, true, 0);
    mNavigating = 0;
}

void TaskManager::GoForward()
{
    if (mForward.empty())
        return;
    mNavigating = 1;
    API::ITask* task = mForward.back();
    mForward.pop_back();
    if (API::ITask* leaving = GetVisibleTask())
        mBack.push_back(leaving);
    SetTaskVisible(task, true, 0);
    mNavigating = 0;
}

void TaskManager::ClearHistory()
{
    mBack.clear();
    mForward.clear();
}

void TaskManager::ClearForward()
{
    mForward.clear();
}

int TaskManager::ToggleMiniMode(int argument)
{
    if (mMiniMode == 0) {
        mMiniModeTasks.clear();
        // A copy, since SetTaskVisible runs handlers at once and one that adds a task would
        // invalidate a loop over mTasks.
        const std::vector<API::ITask*> tasks = mTasks;
        for (API::ITask* task : tasks) {
            if (IsTaskVisible(task->GetId()) == 1 && !task->IsEmbedded()) {
                mMiniModeTasks.push_back(task);
                SetTaskVisible(FindTask(task->GetId()), false, 1);
            }
        }
        mMiniMode = 1;
    } else {
        for (API::ITask* task : mMiniModeTasks)
            SetTaskVisible(task, true, 1);
        mMiniMode = 0;
    }
    TaskEventArgs args(nullptr, 0, argument);
    ModeChanged.Fire(&args, false);
    return mMiniMode;
}

void TaskManager::CancelMiniMode()
{
    // Written straight into the map: no event, no hook and no history entry.
    for (API::ITask* task : mMiniModeTasks)
        mVisible[task->GetId()] = 0;
    mMiniModeTasks.clear();
    mMiniMode = 0;
}

int TaskManager::ToggleDisplayFlag()
{
    mDisplayFlag = mDisplayFlag == 0 ? 1 : 0;
    TaskEventArgs args(nullptr, 0, 0);
    ModeChanged.Fire(&args, false);
    return mDisplayFlag;
}

void TaskManager::FireTaskUpdated()
{
    Updated.Fire(nullptr, false);
}

}  // namespace Sonvia::Services
