/*
 * Swaps task views in and out of one sizer as the task manager reports visibility changes.
 * Initialize subscribes to the event, OnTaskVisibleChanged makes or finds the view, and HideView
 * takes the previous one out. The view on display is not stored apart: it is whatever ContentSizer
 * holds first.
 */
#include "MainPanel.h"

#include "WindowHelpers.h"

#include "api/ITask.h"
#include "core/CoreImp.h"
#include "events/TaskEventArgs.h"
#include "services/LogManager.h"
#include "services/TaskManager.h"

#include <wx/sizer.h>

namespace Sonvia::UI::Panels {
namespace {

void Trace(const wchar_t* text, int id)
{
    Services::LogManager::GetInstance()->LogTrace(wxString::Format(text, id).ToStdWstring());
}

}  // namespace

wxBEGIN_EVENT_TABLE(MainPanel, BasePanel)
    EVT_KEY_DOWN(MainPanel::OnKeyDown)
wxEND_EVENT_TABLE()

MainPanel::MainPanel(wxWindow* parent) : BasePanel(parent), mVisibleHandler(this)
{
    RowSizer = new wxBoxSizer(wxHORIZONTAL);
    ContentSizer = new wxBoxSizer(wxVERTICAL);
    RowSizer->Add(ContentSizer, 1, wxEXPAND | wxLEFT, 0);
    SetSizer(RowSizer);
    SetBackgroundColour(*wxWHITE);
}

MainPanel::~MainPanel()
{
    // The handler is a member, so the task manager must let go of it before the panel dies.
    Unsubscribe();
}

void MainPanel::Initialize()
{
    BasePanel::Initialize();
    if (Services::TaskManager* tasks = CoreImp::Get().GetTaskManager()) {
        tasks->VisibleChanged.Subscribe(&mVisibleHandler);
        mSubscribed = true;
    }
    Services::LogManager::GetInstance()->LogTrace(L"Initialized Main Panel");
}

void MainPanel::Close()
{
    Services::TaskManager* tasks = CoreImp::Get().GetTaskManager();
    for (const auto& [id, view] : Views) {
        // Tasks are looked up again by id, so one that the manager no longer knows is skipped.
        API::ITask* task = tasks != nullptr ? tasks->FindTask(id) : nullptr;
        if (task == nullptr)
            continue;
        if (API::IComponent* component = task->GetComponent())
            component->Close();
    }
    Views.clear();
    Unsubscribe();
    BasePanel::Close();
}

void MainPanel::Unsubscribe()
{
    if (!mSubscribed)
        return;
    // Cleared first, so the destructor's call after Close does nothing.
    mSubscribed = false;
    if (Services::TaskManager* tasks = CoreImp::Get().GetTaskManager())
        tasks->VisibleChanged.Unsubscribe(&mVisibleHandler);
}

wxWindow* MainPanel::GetCurrentView() const
{
    if (ContentSizer->GetItemCount() == 0)
        return nullptr;
    return ContentSizer->GetItem(static_cast<size_t>(0))->GetWindow();
}

wxWindow* MainPanel::GetView(int taskId) const
{
    const auto found = Views.find(taskId);
    return found != Views.end() ? found->second : nullptr;
}

void MainPanel::OnTaskVisibleChanged(API::IEventArgs* args)
{
    auto* event = dynamic_cast<TaskEventArgs*>(args);
    Services::TaskManager* tasks = CoreImp::Get().GetTaskManager();
    if (event == nullptr || event->Task == nullptr || tasks == nullptr)
        return;
    const int id = event->Task->GetId();
    Trace(L"MainPanel: handling task visibility change, id=%d", id);
    // Hiding happens when another task is shown.
    if (event->Visible == 0) {
        Trace(L"MainPanel: done handling task visibility change (did nothing), id=%d", id);
        return;
    }
    API::ITask* task = tasks->FindTask(id);
    if (task == nullptr)
        return;
    // This adds a null entry for a task seen for the first time, which GetView reports just like a
    // missing one. The reference survives insertions into the map but not a clear, hence the
    // second lookup after the task has made its view.
    wxWindow*& view = Views[id];
    wxWindow* current = GetCurrentView();
    const bool embedded = task->IsEmbedded();

    // An embedded task skips this block: the view on display stays, since it is to be the host.
    if (!embedded && current != nullptr) {
        RowSizer->Show(ContentSizer, true);
        // The task's view is already on display. Returning here keeps HideView from telling the
        // task manager to hide the very task being shown.
        if (current == view) {
            RowSizer->Layout();
            Trace(L"MainPanel: done handling task visibility change, id=%d", id);
            return;
        }
        HideView(current);
    }

    // Every way out from here on needs its own Thaw, or the panel stays frozen.
    Freeze();
    if (view == nullptr) {
        wxWindow* parent = embedded && current != nullptr ? current : this;
        wxWindow* made = task->GetView(parent);
        if (made == nullptr) {
            Thaw();
            return;
        }
        // (Views may have changed while the task made its view.)
        wxWindow*& slot = Views[id];
        slot = Helpers::WindowFromNativeControl(made, this);
        const wxSize client = GetClientSize();
        if (client.GetWidth() > 0 && client.GetHeight() > 0)
            slot->SetMinSize(client);
        slot->SetId(id);
        // Runs only when the view has just been made, not each time it is shown again.
        if (API::IComponent* component = task->GetComponent())
            component->Initialize();
    }
    wxWindow* shown = Views[id];
    if (embedded) {
        if (current != nullptr) {
            // The window id of the view on display is its task's id, which leads to the host.
            if (API::ITask* host = tasks->FindTask(current->GetId()))
                host->EmbedView(shown, id, event->Visible != 0);
        }
    } else if (shown != nullptr) {
        shown->SetId(id);
        // A sizer arranges children of its own window, so a view living under another parent moves
        // here first.
        if (shown->GetParent() != this)
            shown->Reparent(this);
        ContentSizer->Add(shown, 1, wxEXPAND);
        shown->Show();
        RowSizer->Show(ContentSizer, true);
        RowSizer->Layout();
        Refresh();
    }
    Thaw();
    Trace(L"MainPanel: done handling task visibility change, id=%d", id);
}

void MainPanel::HideView(wxWindow* view)
{
    RowSizer->Show(ContentSizer, false);
    // Detach removes the view from the sizer without destroying it. It comes before the task
    // manager is told, so GetCurrentView no longer returns this view to code called from there.
    ContentSizer->Detach(view);
    view->Hide();
    if (Services::TaskManager* tasks = CoreImp::Get().GetTaskManager())
        tasks->SetTaskVisibleById(view->GetId(), false, 0);
    view->SetSize(1, 1);
}

void MainPanel::OnKeyDown(wxKeyEvent& event)
{
    wxWindow* view = GetCurrentView();
    // Key-down events do not propagate to parent windows, so handing one to the child does not
    // bring it back here.
    if (view != nullptr)
        view->GetEventHandler()->ProcessEvent(event);
}

}  // namespace Sonvia::UI::Panels
