#pragma once

#include "EventHandlerOf.h"

#include "BasePanel.h"

class wxBoxSizer;

namespace Sonvia::UI::Panels {

// The navigation bar of the main window: Back (20001) and Forward (20002),
// then one button per main task (its id the task's id, its label the task's
// name). A task button shows its task; Back and Forward step through the
// page history of the visible task's view when it has one, else through the
// task manager's history. The buttons are fixed when Initialize runs.
class TaskPanel : public BasePanel {
public:
    static constexpr int BackTool = 20001;
    static constexpr int ForwardTool = 20002;

    explicit TaskPanel(wxWindow* parent);
    ~TaskPanel() override;

    void Initialize() override;
    // Closes the views of the main tasks, unsubscribes, then the base close.
    void Close() override;

    // Task updates: a task's button follows whether it can be shown.
    void RefreshButtons(API::IEventArgs* args = nullptr);
    void UpdateNavigationButtons();

private:
    using Task_UpdatedHandler = EventHandlerOf<TaskPanel, &TaskPanel::RefreshButtons>;

    void Unsubscribe();
    void OnToolClick(wxCommandEvent& event);

    wxBoxSizer* Sizer = nullptr;
    Task_UpdatedHandler mUpdatedHandler;
    bool mSubscribed = false;

    wxDECLARE_EVENT_TABLE();
};

}  // namespace Sonvia::UI::Panels
