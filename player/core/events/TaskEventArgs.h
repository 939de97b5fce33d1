#pragma once

#include "api/ITask.h"
#include "events/EventArgs.h"

namespace Sonvia {

// Argument of the task manager's events.
class TaskEventArgs : public EventArgs {
public:
    TaskEventArgs(API::ITask* task, int visible, int flag) : Task(task), Visible(visible), Flag(flag) {}

    API::ITask* Task;  // may be null
    int Visible;
    int Flag;          // passed through from the caller
};

}  // namespace Sonvia
