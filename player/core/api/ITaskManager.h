#pragma once

#include "api/ITask.h"

namespace Sonvia::API {

// The task manager as plug-ins see it.
class ITaskManager : public IBase {
public:
    SONVIA_INTERFACE(IID_ITaskManager, IBase)
    // Adds the task (not owned) and keeps the tasks sorted by id.
    virtual void AddTask(ITask* task) = 0;
};

}  // namespace Sonvia::API
