#pragma once

#include "api/IComponent.h"
#include "api/IInfo.h"
#include "api/ISearcheable.h"

class wxWindow;

namespace Sonvia::API {

class INavigateable;

// One task of the main window's task area (home, library, web pages, the
// tasks plug-ins add). The task manager keeps them sorted by id.
class ITask : public IBase {
public:
    SONVIA_INTERFACE(IID_ITask, IBase)
    // May the task's visible flag change.
    virtual bool CanShow() = 0;
    // Tasks that fill the main view (a task-bar button; can be the visible task).
    virtual bool IsMainTask() = 0;
    // Fills the record with the task's name, description, flag and pictures.
    virtual void GetInfo(IInfo* info) = 0;
    // Unique; also the sort key.
    virtual int GetId() = 0;
    // 0: no search area.
    virtual int GetSearchKind() = 0;
    // The view as a component; null before it exists.
    virtual IComponent* GetComponent() = 0;
    // Null when the task cannot be searched.
    virtual ISearcheable* GetSearcheable() = 0;
    // Null when the view has no page history.
    virtual INavigateable* GetNavigateable() = 0;
    // The task's view, created under parent on the first call.
    virtual wxWindow* GetView(wxWindow* parent) = 0;
    virtual void OnShown() = 0;
    virtual void OnHidden() = 0;
    virtual void ReservedHook() = 0;
    // True when the view is shown inside the current view instead of
    // replacing it; such a task also stays visible in mini mode.
    virtual bool IsEmbedded() = 0;
    virtual void EmbedView(wxWindow* view, int taskId, bool visible) = 0;
};

}  // namespace Sonvia::API
