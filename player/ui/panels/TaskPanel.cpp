/*
 * Builds the navigation bar, with Back, Forward and one tool for each main task, and turns clicks
 * into calls on the task manager. A task's id is also its tool's id, which is how a click finds
 * its task. Back and Forward try the pages inside the visible task before the history of tasks,
 * and the enabling of the arrows follows the same two sources. The panel keeps no navigation
 * state: it asks the task manager each time.
 */
#include "TaskPanel.h"

#include "CustomToolBar.h"
#include "UIResources.h"

#include "InfoObject.h"
#include "api/INavigateable.h"
#include "api/ITask.h"
#include "core/CoreImp.h"
#include "helpers/Utf8Text.h"
#include "services/LogManager.h"
#include "services/TaskManager.h"

#include <wx/sizer.h>

#include <algorithm>

namespace Sonvia::UI::Panels {
namespace {

// Asked for on each use instead of being kept; the result can be null, and the callers test it.
Services::TaskManager* Tasks()
{
    return CoreImp::Get().GetTaskManager();
}

}  // namespace

// Task ids are known only at run time, so every tool id is taken and OnToolClick tells them apart.
wxBEGIN_EVENT_TABLE(TaskPanel, BasePanel)
    EVT_MENU(wxID_ANY, TaskPanel::OnToolClick)
wxEND_EVENT_TABLE()

TaskPanel::TaskPanel(wxWindow* parent) : BasePanel(parent), mUpdatedHandler(this)
{
    Sizer = new wxBoxSizer(wxHORIZONTAL);
    ShowToolBar(true);
}

TaskPanel::~TaskPanel()
{
    // The handler is a member, so the task manager must let go of it before it is destroyed.
    Unsubscribe();
}

void TaskPanel::Initialize()
{
    BasePanel::Initialize();
    const UIResources& look = UIResources::Get();
    ToolBar->SetToolTextPosition(512);
    ToolBar->SetBarBrush(look.NavBarBrush);
    // The bar is as high as its background brush; the -1 below leaves the minimum width open.
    const int height = UIResources::BrushHeight(look.NavBarBrush);
    ToolBar->SetSize(wxSize(ToolBar->GetSize().GetWidth(), height));
    ToolBar->SetMinSize(wxSize(-1, height));

    ToolBar->AddSpacer(5);
    ToolBar->AddTool(BackTool, wxEmptyString, look.GetBitmap("arrow_left.png"), look.GetBitmap("arrow_left_p.png"),
                     look.GetBitmap("arrow_left_d.png"), wxNullColour, wxNullColour, 0, -1, -1);
    ToolBar->AddSpacer(5);
    ToolBar->AddTool(ForwardTool, wxEmptyString, look.GetBitmap("arrow_right.png"),
                     look.GetBitmap("arrow_right_p.png"), look.GetBitmap("arrow_right_d.png"), wxNullColour,
                     wxNullColour, 0, -1, -1);
    ToolBar->AddSpacer(5);

    Services::TaskManager* tasks = Tasks();
    // Ends before subscribing, so mSubscribed stays false and Unsubscribe has nothing to undo.
    if (tasks == nullptr || tasks->GetTasks().empty())
        return;
    for (API::ITask* task : tasks->GetTasks()) {
        if (!task->IsMainTask())
            continue;
        Helpers::InfoObject info(24);
        task->GetInfo(&info);
        // Images 0, 1 and 2 go in the same places as the three arrow pictures above. The id must
        // differ from BackTool and ForwardTool, or OnToolClick would take the click for an arrow.
        ToolBar->AddTool(task->GetId(), wxString(Helpers::FromUtf8(info.GetName())), info.GetOwnImage(0),
                         info.GetOwnImage(1), info.GetOwnImage(2), wxNullColour, wxNullColour, 0, -1, -1);
        ToolBar->SetToolTip(task->GetId(), wxString(Helpers::FromUtf8(info.GetDescription())));
        ToolBar->AddSpacer(10);
    }
    Sizer->Add(ToolBar, 1, wxEXPAND, 0);
    ToolBar->SetToolTip(BackTool, "Back");
    ToolBar->SetToolTip(ForwardTool, "Forward");
    // Both stay off until UpdateNavigationButtons finds somewhere to go.
    ToolBar->EnableTool(BackTool, false);
    ToolBar->EnableTool(ForwardTool, false);
    SetSizer(Sizer);
    // At least what the content needs; a larger minimum the owner set stays.
    const wxSize content = Sizer->GetMinSize();
    const wxSize minimum = GetMinSize();
    // The larger value wins in each direction: an owner's 200 by 80 and a content of 640 by 60
    // give 640 by 80.
    SetMinSize(wxSize(std::max(minimum.GetWidth(), content.GetWidth()),
                      std::max(minimum.GetHeight(), content.GetHeight())));
    tasks->Updated.Subscribe(&mUpdatedHandler);
    mSubscribed = true;
    Services::LogManager::GetInstance()->LogTrace(L"Initialized Task Panel");
}

void TaskPanel::Close()
{
    // The components of the main tasks are closed before the panel itself; a task may have none.
    if (Services::TaskManager* tasks = Tasks()) {
        for (API::ITask* task : tasks->GetTasks()) {
            if (!task->IsMainTask())
                continue;
            if (API::IComponent* component = task->GetComponent())
                component->Close();
        }
    }
    Unsubscribe();
    BasePanel::Close();
}

void TaskPanel::Unsubscribe()
{
    if (!mSubscribed)
        return;
    mSubscribed = false;
    if (Services::TaskManager* tasks = Tasks())
        tasks->Updated.Unsubscribe(&mUpdatedHandler);
}

void TaskPanel::OnToolClick(wxCommandEvent& event)
{
    Services::TaskManager* tasks = Tasks();
    if (tasks == nullptr)
        return;
    // Read before CancelMiniMode, because SetTaskVisibleById below needs to know the state at the
    // time of the click.
    const bool mini = tasks->IsMiniMode();
    if (mini)
        tasks->CancelMiniMode();
    const int id = event.GetId();
    if (id == BackTool || id == ForwardTool) {
        const bool back = id == BackTool;
        if (API::ITask* visible = tasks->GetVisibleTask()) {
            API::INavigateable* pages = visible->GetNavigateable();
            // Pages come first: while the visible task can go back within itself, Back stays in
            // it, and only then does the next click go to the previous task. Without a visible
            // task the arrows do nothing.
            if (pages != nullptr && (back ? pages->CanGoBack() : pages->CanGoForward())) {
                if (back)
                    pages->GoBack();
                else
                    pages->GoForward();
            } else if (back) {
                tasks->GoBack();
            } else {
                tasks->GoForward();
            }
        }
    } else {
        tasks->SetTaskVisibleById(id, true, mini ? 1 : 0);
    }
    // A step between pages or tasks can change what both arrows may do.
    UpdateNavigationButtons();
}

void TaskPanel::UpdateNavigationButtons()
{
    Services::TaskManager* tasks = Tasks();
    API::ITask* visible = tasks != nullptr ? tasks->GetVisibleTask() : nullptr;
    // With no visible task the arrows keep the state they had.
    if (visible == nullptr)
        return;
    API::INavigateable* pages = visible->GetNavigateable();
    // Either source is enough. With no page to go back to but an earlier task, Back is enabled and
    // the click falls through to the task manager.
    ToolBar->EnableTool(BackTool, tasks->CanGoBack() || (pages != nullptr && pages->CanGoBack()));
    ToolBar->EnableTool(ForwardTool, tasks->CanGoForward() || (pages != nullptr && pages->CanGoForward()));
}

void TaskPanel::RefreshButtons(API::IEventArgs*)
{
    Services::TaskManager* tasks = Tasks();
    if (tasks == nullptr || tasks->GetTasks().empty())
        return;
    // Each task decides through CanShow whether its button can be used; the arrows follow
    // separately, from the history.
    for (API::ITask* task : tasks->GetTasks())
        ToolBar->EnableTool(task->GetId(), task->CanShow());
    UpdateNavigationButtons();
}

}  // namespace Sonvia::UI::Panels
