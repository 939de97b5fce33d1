#pragma once

#include "EventHandlerOf.h"

#include "BasePanel.h"

#include <map>

class wxBoxSizer;

namespace Sonvia::API {
class ITask;
}

namespace Sonvia::UI::Panels {

// The content area of the main window: it shows the view of the one task
// that is visible. The first time a task is shown it asks the task for its
// view and keeps it; showing another task hides the view on display (kept
// alive, detached and 1 x 1) and puts the other's in its place. A view's
// window id is its task's id. Key presses handed to the panel go to the view
// on display.
class MainPanel : public BasePanel {
public:
    explicit MainPanel(wxWindow* parent);
    ~MainPanel() override;

    void Initialize() override;
    // Closes the components of the views made so far and forgets them;
    // unsubscribes; then the base panel's close.
    void Close() override;

    // The task manager's visible-changed event (TaskEventArgs).
    void OnTaskVisibleChanged(API::IEventArgs* args);

    // The view on display, null when none.
    wxWindow* GetCurrentView() const;
    // The view made for the task, null when none was made.
    wxWindow* GetView(int taskId) const;

private:
    using Task_VisibleChangedHandler = EventHandlerOf<MainPanel, &MainPanel::OnTaskVisibleChanged>;

    void HideView(wxWindow* view);
    void Unsubscribe();
    void OnKeyDown(wxKeyEvent& event);

    std::map<int, wxWindow*> Views;
    wxBoxSizer* RowSizer = nullptr;
    wxBoxSizer* ContentSizer = nullptr;
    Task_VisibleChangedHandler mVisibleHandler;
    bool mSubscribed = false;

    wxDECLARE_EVENT_TABLE();
};

}  // namespace Sonvia::UI::Panels
