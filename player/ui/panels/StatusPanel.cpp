/*
 * Builds the status bar and keeps it in step with the status manager and the task manager.
 * Initialize fills the tool bar and then subscribes the handlers; from there status events set the
 * text or run a dialog, and mode events switch the animation, the Cancel tool and the mini-mode
 * picture. The handlers share the label, the animation and the tool bar, and ask the managers for
 * the current progress and mini state instead of keeping copies. Answers to questions and prompts
 * go back inside the event's own arguments. Close or the destructor ends the subscriptions.
 */
#include "StatusPanel.h"

#include "ErrorDialog.h"
#include "QuestionDialog.h"
#include "TextEntryDialog.h"

#include "AnimateControl.h"
#include "BoxTurns.h"
#include "CustomToolBar.h"
#include "GripControl.h"
#include "LabelControl.h"
#include "PictureControlEx.h"
#include "UIResources.h"

#include "core/CoreImp.h"
#include "events/StatusEventArgs.h"
#include "events/StatusModeEventArgs.h"
#include "services/LogManager.h"
#include "services/StatusManager.h"
#include "services/TaskManager.h"

#include <wx/app.h>
#include <wx/sizer.h>

namespace Sonvia::UI::Panels {

// Tool clicks arrive as menu commands and are matched by id, so the tools must be added under
// these same constants.
wxBEGIN_EVENT_TABLE(StatusPanel, BasePanel)
    EVT_MENU(StatusPanel::MiniModeTool, StatusPanel::OnMiniModeTool)
    EVT_MENU(StatusPanel::CancelTool, StatusPanel::OnCancelTool)
wxEND_EVENT_TABLE()

StatusPanel::StatusPanel(wxWindow* parent)
    : BasePanel(parent), mStatusChangedHandler(this), mStatusModeChangedHandler(this), mModeChangedHandler(this)
{
    // Made here, not in Initialize, so GetGrip has an object from the start. It is a child of the
    // panel, not of the tool bar, and joins the layout only when Initialize builds the sizer.
    Grip = new Controls::GripControl(this, 104);
}

StatusPanel::~StatusPanel()
{
    // The managers were given the addresses of handlers that are members of this object, so they
    // must be taken out before the members die. After a Close this does nothing.
    Unsubscribe();
}

void StatusPanel::Initialize()
{
    BasePanel::Initialize();
    // The label and the animation below take ToolBar as their parent, so the bar has to come
    // first.
    ShowToolBar(true);
    const UIResources& look = UIResources::Get();

    StatusLabel = new Controls::LabelControl(ToolBar, 102, 0);
    BusyAnimation = new Controls::AnimateControl(ToolBar, 103);
    StatusLabel->SetVerticalAlignment(wxALIGN_CENTRE);
    StatusLabel->SetHorizontalAlignment(wxALIGN_RIGHT);
    StatusLabel->SetBackgroundBrush(ToolBar->GetBarBrush());
    // A frame whose image is not valid is left out, and the animation runs with the remaining ones
    // in the same order.
    for (int frame = 1; frame <= 8; ++frame) {
        const wxImage& image = look.GetImage(wxString::Format("spin-small_%d.png", frame));
        if (image.IsOk())
            BusyAnimation->AddFrame(image);
    }

    // Both controls take the bar's height. The label keeps its own minimum width and the animation
    // gets a fixed one: with a bar 40 high it becomes 30 by 40.
    const int height = ToolBar->GetSize().GetHeight();
    StatusLabel->SetMinSize(wxSize(StatusLabel->GetMinSize().GetWidth(), height));
    StatusLabel->SetSize(StatusLabel->GetMinSize());
    BusyAnimation->SetMinSize(wxSize(30, height));
    BusyAnimation->SetSize(BusyAnimation->GetMinSize());

    ToolBar->AddSpacer(5);
    ToolBar->AddTool(MiniModeTool, wxEmptyString, look.GetBitmap("mini_min.png"), look.GetBitmap("mini_min_p.png"),
                     wxNullBitmap, wxNullColour, wxNullColour, 0, -1, -1);
    ToolBar->AddSpacer(-1);
    ToolBar->AddSpacer(100);
    ToolBar->AddControl(StatusLabel, 8192, wxEXPAND, -1);
    ToolBar->AddSpacer(10);
    ToolBar->AddControl(BusyAnimation, 0, wxEXPAND | wxTOP | wxBOTTOM, -1);
    ToolBar->AddSpacer(10);
    ToolBar->AddTool(CancelTool, "Cancel", wxNullBitmap, wxNullBitmap, wxNullBitmap, wxNullColour, wxNullColour, 0,
                     -1, -1);
    ToolBar->AddSpacer(10);

    // (Bottom-right alignment beside wxEXPAND means nothing to a box sizer.)
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    // Proportion 1 against 0: the bar takes all spare width and the grip keeps its own at the
    // right end.
    sizer->Add(ToolBar, 1, wxEXPAND);
    sizer->Add(Grip, 0, wxEXPAND);
    Grip->SetBackgroundBrush(ToolBar->GetBarBrush());
    BusyAnimation->SetBackgroundBrush(ToolBar->GetBarBrush());
    SetSizer(sizer);

    // Subscribed only after the controls are built, because the handlers use the label, the
    // animation and the tool bar.
    CoreImp& core = CoreImp::Get();
    if (Services::TaskManager* tasks = core.GetTaskManager())
        tasks->ModeChanged.Subscribe(&mModeChangedHandler);
    if (Services::StatusManager* status = core.GetStatusManager()) {
        status->StatusChanged.Subscribe(&mStatusChangedHandler);
        status->StatusModeChanged.Subscribe(&mStatusModeChangedHandler);
    }
    // Set even when a manager was null; Unsubscribe tests each of them again.
    mSubscribed = true;

    ToolBar->SetToolTip(MiniModeTool, "Mini Mode");
    ToolBar->ShowTool(CancelTool, false);
    Services::LogManager::GetInstance()->LogTrace(L"Initialized Status Panel");
}

void StatusPanel::Close()
{
    // Before the base closes, so that no event reaches a panel being taken down.
    Unsubscribe();
    BasePanel::Close();
}

void StatusPanel::Unsubscribe()
{
    // Makes a second call harmless, as when the destructor follows Close.
    if (!mSubscribed)
        return;
    mSubscribed = false;
    CoreImp& core = CoreImp::Get();
    if (Services::TaskManager* tasks = core.GetTaskManager())
        tasks->ModeChanged.Unsubscribe(&mModeChangedHandler);
    if (Services::StatusManager* status = core.GetStatusManager()) {
        status->StatusChanged.Unsubscribe(&mStatusChangedHandler);
        status->StatusModeChanged.Unsubscribe(&mStatusModeChangedHandler);
    }
}

void StatusPanel::ShowGrip(bool show)
{
    // The sizer is set in Initialize; a call before that has no effect and is not remembered.
    if (GetSizer() != nullptr)
        GetSizer()->Show(Grip, show);
}

wxWindow* StatusPanel::DialogParent() const
{
    wxWindow* parent = GetParent();
    if (parent == nullptr && wxTheApp != nullptr)
        parent = wxTheApp->GetTopWindow();
    return parent;
}

// The arguments are not read: everything comes from the managers, so it can also be called
// directly, without an event.
void StatusPanel::UpdateMode(API::IEventArgs*)
{
    CoreImp& core = CoreImp::Get();
    Services::TaskManager* tasks = core.GetTaskManager();
    Services::StatusManager* status = core.GetStatusManager();
    if (ToolBar == nullptr || tasks == nullptr || status == nullptr)
        return;
    const bool mini = tasks->IsMiniMode();
    API::IProgressCallback* progress = status->GetCurrentProgress();

    // Several tools change at once; freezing, with one Layout at the end, shows the result in a
    // single repaint.
    Freeze();
    ToolBar->ShowControl(StatusLabel, !mini, false);
    ToolBar->ShowControl(BusyAnimation, !mini, false);
    // The dummy progress does not count as something to cancel. With a real one running, entering
    // mini mode hides Cancel and leaving it brings Cancel back.
    ToolBar->ShowTool(CancelTool, !mini && progress != nullptr && progress != status->GetDummyProgress(), false);
    ToolBar->SetToolTip(MiniModeTool, mini ? "Exit Mini Mode" : "Mini Mode");
    // The picture shows what a click will do next, so in mini mode it is the enlarging one.
    if (auto* tool = dynamic_cast<Controls::PictureControlEx*>(ToolBar->GetTool(MiniModeTool))) {
        const UIResources& look = UIResources::Get();
        tool->SetBitmap(look.GetBitmap(mini ? "mini_max.png" : "mini_min.png"));
        tool->SetPressedBitmap(look.GetBitmap(mini ? "mini_max_p.png" : "mini_min_p.png"));
    }
    ToolBar->Layout();
    Thaw();
}

void StatusPanel::OnStatusModeChanged(API::IEventArgs* args)
{
    auto* mode = dynamic_cast<StatusModeEventArgs*>(args);
    Services::StatusManager* status = CoreImp::Get().GetStatusManager();
    if (mode == nullptr || ToolBar == nullptr)
        return;
    API::IProgressCallback* sink = mode->Sink;
    // A null sink means that no progress runs any more.
    if (sink == nullptr)
        BusyAnimation->Stop();
    else
        BusyAnimation->Start();
    StatusLabel->SetText(wxEmptyString);
    // A sink with the text "Import" gives "Cancel Import".
    ToolBar->SetToolLabel(CancelTool, "Cancel " + (sink != nullptr ? wxString(sink->GetProgressText()) : wxString()));
    // Mini mode keeps Cancel hidden with the rest of the status; leaving it shows Cancel again.
    Services::TaskManager* tasks = CoreImp::Get().GetTaskManager();
    const bool mini = tasks != nullptr && tasks->IsMiniMode();
    // Without a status manager there is no dummy to compare with, and any sink counts as real.
    ToolBar->ShowTool(CancelTool,
                      !mini && sink != nullptr && (status == nullptr || sink != status->GetDummyProgress()));
    // Update paints at once instead of at the next paint event, so the change is seen even if this
    // thread stays busy afterwards.
    Refresh();
    Update();
}

void StatusPanel::OnStatusChanged(API::IEventArgs* args)
{
    auto* event = dynamic_cast<StatusEventArgs*>(args);
    if (event == nullptr)
        return;
    switch (event->Kind) {
    case StatusEventArgs::StatusText: {
        if (StatusLabel == nullptr)
            return;
        Services::StatusManager* status = CoreImp::Get().GetStatusManager();
        // Any current progress counts here, the dummy one included.
        const bool busy = status != nullptr && status->GetCurrentProgress() != nullptr;
        if (event->Text.empty()) {
            // A running progress keeps its text and animation.
            if (busy)
                return;
            StatusLabel->SetText(wxEmptyString);
            BusyAnimation->Stop();
        } else {
            // During a progress OnStatusModeChanged runs the animation. A text without one starts
            // it here, and it turns until an empty text arrives.
            if (!busy)
                BusyAnimation->Start();
            StatusLabel->SetText(event->Text);
            ToolBar->Layout();
        }
        Refresh();
        Update();
        break;
    }
    case StatusEventArgs::Message:
    case StatusEventArgs::Error: {
        // Both with the error icon; only the captions differ. A box that
        // cannot go up now (another is up, or the window is not) waits for its
        // turn; the teller does not wait for that.
        const wxString caption = event->Kind == StatusEventArgs::Message ? "SONVIA Message" : "SONVIA Error";
        // Copied out of the event, because a waiting box may go up after the event is gone.
        const wxString text = event->Text;
        if (BoxTurns::CanShowNow()) {
            ErrorDialog box(DialogParent(), text, caption, wxOK | wxICON_ERROR);
            box.ShowModal();
        } else {
            // Captures copies and not the panel, and looks up the parent window only when its turn
            // comes, so it does not depend on this panel still existing.
            BoxTurns::Wait([text, caption] {
                ErrorDialog box(wxTheApp != nullptr ? wxTheApp->GetTopWindow() : nullptr, text, caption,
                                wxOK | wxICON_ERROR);
                box.ShowModal();
            });
        }
        break;
    }
    case StatusEventArgs::Question: {
        QuestionDialog box(DialogParent(), event->Text, "SONVIA",
                           wxYES_NO | wxICON_QUESTION | (event->NoByDefault ? wxNO_DEFAULT : 0));
        // The box runs inside the handler, so Result is set before the handler returns. Anything
        // but Yes, closing the box included, gives 0.
        event->Result = box.ShowModal() == wxID_YES ? 1 : 0;
        break;
    }
    case StatusEventArgs::Prompt: {
        TextEntryDialog prompt(DialogParent(), event->Text, "SONVIA", wxEmptyString, wxOK | wxCANCEL | wxCENTRE);
        // Cancel gives an empty reply, the same as OK on an empty field.
        event->Reply = prompt.ShowModal() == wxID_OK ? prompt.GetValue().ToStdWstring() : std::wstring();
        break;
    }
    default:
        break;
    }
}

void StatusPanel::OnMiniModeTool(wxCommandEvent&)
{
    if (Services::TaskManager* tasks = CoreImp::Get().GetTaskManager())
        tasks->ToggleMiniMode(1);
}

void StatusPanel::OnCancelTool(wxCommandEvent&)
{
    Services::StatusManager* status = CoreImp::Get().GetStatusManager();
    if (status == nullptr)
        return;
    API::IProgressCallback* progress = status->GetCurrentProgress();
    if (progress == nullptr)
        return;
    // The sink is told to cancel first and is then ended at the status manager. The local pointer
    // makes both calls concern the same sink, even if the current progress changes in between.
    progress->Cancel();
    status->EndProgress(progress);
}

}  // namespace Sonvia::UI::Panels
