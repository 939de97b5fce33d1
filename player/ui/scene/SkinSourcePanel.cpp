/*
 * Builds two bars and keeps one of them in the panel's sizer, chosen by the skin manager's
 * IsCreating rather than by a flag of its own. Notices from the managers come in through Handler
 * members, which pass them to GuiThreadWork before a panel method runs. OnAdd and OnCancel do not
 * swap the bars themselves; that follows from the manager's creation events. Initialize subscribes
 * the handlers by address, so Close has to take them off again before the panel is destroyed. The
 * managers and the scene are looked up at each use, and a null one is passed over.
 */
#include "SkinSourcePanel.h"

#include "GuiThreadWork.h"
#include "SkinDialog.h"

#include "CustomToolBar.h"
#include "ModalBox.h"
#include "PictureControlEx.h"
#include "SkinEventArgs.h"
#include "SkinManager.h"
#include "SkinManifest.h"
#include "UIResources.h"
#include "api/IMovieVisualizer.h"
#include "core/CoreImp.h"
#include "services/LogManager.h"
#include "services/TaskManager.h"

#include <wx/app.h>
#include <wx/sizer.h>

namespace Sonvia::UI {
namespace {

using Controls::CustomToolBar;

API::IMovieVisualizer* Scene()
{
    return CoreImp::Get().GetActiveVisualizer();
}

Services::SkinManager* Skins()
{
    return CoreImp::Get().GetSkinManager();
}

int BarHeight()
{
    return UIResources::BrushHeight(UIResources::Get().SkinBarBrush);
}

}  // namespace

wxBEGIN_EVENT_TABLE(SkinSourcePanel, BasePanel)
    EVT_MENU(SkinSourcePanel::ID_ADD, SkinSourcePanel::OnAdd)
    EVT_MENU(SkinSourcePanel::ID_MOVES, SkinSourcePanel::OnMoves)
    EVT_MENU(SkinSourcePanel::ID_VISUAL, SkinSourcePanel::OnVisual)
    EVT_MENU(SkinSourcePanel::ID_SAVE, SkinSourcePanel::OnSave)
    EVT_MENU(SkinSourcePanel::ID_CANCEL, SkinSourcePanel::OnCancel)
wxEND_EVENT_TABLE()

int SkinSourcePanel::Handler::Invoke(API::IBase*, API::IEventArgs* args)
{
    // Owner and method are copied so that the work does not lean on this handler object. The event
    // arguments go along as a bare pointer and must still be valid when the method runs.
    SkinSourcePanel* owner = mOwner;
    auto method = mMethod;
    GuiThreadWork::Run([owner, method, args] { (owner->*method)(args); });
    return 0;
}

SkinSourcePanel::SkinSourcePanel(wxWindow* parent) : BasePanel(parent)
{
    const UIResources& look = UIResources::Get();
    SetMinSize(wxSize(-1, BarHeight()));
    ShowToolBar(true);
    ConfigureBar(ToolBar);
    m_addButton = new Controls::PictureControlEx(ToolBar, ID_ADD, 1024);
    m_addButton->SetName("mAddButton");
    m_addButton->SetTextPosition(0);
    m_addButton->SetLabel(wxEmptyString);
    m_addButton->SetBitmap(look.GetBitmap(L"mixer.png"));
    m_addButton->SetHoverBitmap(look.GetBitmap(L"mixer_r.png"));
    m_addButton->SetPressedBitmap(look.GetBitmap(L"mixer_p.png"));
    m_addButton->SetDisabledBitmap(look.GetBitmap(L"mixer_d.png"));
    m_addButton->SetBackgroundBrush(look.SkinBarBrush);
    ToolBar->AddSpacer(-1);
    ToolBar->AddControl(m_addButton, 0, wxEXPAND | wxTOP | wxBOTTOM, -1);
    ToolBar->SetToolTip(ID_ADD, "Add streaming videos or photos to your Echoverse");
    ToolBar->AddSpacer(-1);

    m_editBar = new CustomToolBar(this, ID_EDIT_BAR, wxHORIZONTAL);
    ConfigureBar(m_editBar);
    m_editBar->AddSpacer(12);
    m_editBar->AddTool(ID_MOVES, "Moves", look.GetBitmap(L"motion.png"), look.GetBitmap(L"motion_p.png"),
                       look.GetBitmap(L"motion_lock_d.png"));
    m_editBar->SetToolTip(ID_MOVES, "Record/clear motion or adjust brightness of the Audio elements");
    m_editBar->AddSpacer(12);
    m_editBar->AddTool(ID_VISUAL, "Visual", look.GetBitmap(L"visual.png"), look.GetBitmap(L"visual_p.png"),
                       look.GetBitmap(L"visual_lock_d.png"));
    m_editBar->SetToolTip(ID_VISUAL, "Edit the videos or photos in your Echoverse");
    m_editBar->AddSpacer(-1);
    m_editBar->AddTool(ID_SAVE, "Save", look.GetBitmap(L"save_skin.png"), look.GetBitmap(L"save_skin_p.png"),
                       look.GetBitmap(L"save_skin_d.png"));
    m_editBar->AddSpacer(12);
    m_editBar->AddTool(ID_CANCEL, "Cancel", look.GetBitmap(L"cancel_skin.png"), look.GetBitmap(L"cancel_skin_p.png"));
    m_editBar->AddSpacer(12);
    m_editBar->SetName("mEditBar");
    m_editBar->GetTool(ID_MOVES)->SetName("mMovesTool");
    m_editBar->GetTool(ID_VISUAL)->SetName("mVisualTool");
    m_editBar->GetTool(ID_SAVE)->SetName("mSaveSkinTool");
    m_editBar->GetTool(ID_CANCEL)->SetName("mCancelSkinTool");
    // Until OnCreationChanged puts it into the sizer, the edit bar is a hidden child with no place
    // in the layout.
    m_editBar->Hide();
}

SkinSourcePanel::~SkinSourcePanel() = default;

// Both bars go through here and get the same minimum height, so swapping them does not change the
// height the panel needs.
void SkinSourcePanel::ConfigureBar(CustomToolBar* bar)
{
    bar->SetToolTextPosition(512);
    bar->SetBarBrush(UIResources::Get().SkinBarBrush);
    bar->SetSize(wxSize(bar->GetSize().GetWidth(), BarHeight()));
    bar->SetMinSize(wxSize(-1, BarHeight()));
    bar->SetBackgroundColour(*wxLIGHT_GREY);
}

void SkinSourcePanel::Initialize()
{
    BasePanel::Initialize();
    // Only the height is set again; the minimum width stays as the base initialization left it.
    SetMinSize(wxSize(GetMinSize().GetWidth(), BarHeight()));
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(ToolBar, 1, wxEXPAND);
    SetSizer(sizer);
    sizer->Fit(this);
    if (Services::SkinManager* skins = Skins()) {
        skins->Loaded.Subscribe(&SkinManager_LoadedHandler);
        // Start and end share one handler because OnCreationChanged asks the manager for the
        // current state instead of relying on which event came.
        skins->CreationStarted.Subscribe(&SkinManager_CreationChangedHandler);
        skins->CreationEnded.Subscribe(&SkinManager_CreationChangedHandler);
    }
    if (Services::TaskManager* tasks = CoreImp::Get().GetTaskManager())
        tasks->Changed.Subscribe(&TaskManager_ChangedHandler);
    Services::LogManager::GetInstance()->LogTrace(L"Initialized Skin Source Panel");
}

void SkinSourcePanel::Close()
{
    if (Services::SkinManager* skins = Skins()) {
        skins->Loaded.Unsubscribe(&SkinManager_LoadedHandler);
        skins->CreationStarted.Unsubscribe(&SkinManager_CreationChangedHandler);
        skins->CreationEnded.Unsubscribe(&SkinManager_CreationChangedHandler);
    }
    if (Services::TaskManager* tasks = CoreImp::Get().GetTaskManager())
        tasks->Changed.Unsubscribe(&TaskManager_ChangedHandler);
    BasePanel::Close();
}

// Can run repeatedly in the same state: it empties the sizer and rebuilds it from IsCreating each
// time.
void SkinSourcePanel::OnCreationChanged()
{
    Services::SkinManager* skins = Skins();
    wxSizer* sizer = GetSizer();
    if (skins == nullptr || sizer == nullptr)
        return;
    // Holds back repainting until Thaw, so that the moment with neither bar in place is not seen.
    // No return may be put between the two calls.
    Freeze();
    if (skins->IsCreating()) {
        ToolBar->Hide();
        // Passing false detaches the bar without deleting it; both bars are children of the panel
        // and are used again at the next swap.
        sizer->Clear(false);
        sizer->Add(m_editBar, 1, wxEXPAND);
        m_editBar->Show();
        Layout();
    } else {
        m_editBar->Hide();
        sizer->Clear(false);
        sizer->Add(ToolBar, 1, wxEXPAND);
        ToolBar->Show();
        Layout();
        // Recording must not go on once creation has ended, whether by saving or by cancelling.
        if (API::IMovieVisualizer* scene = Scene())
            scene->SetRecordEnable(0);
    }
    Thaw();
}

// Applies the two locks separately. With visualLock set and motionLock clear, Visual is greyed
// while Moves and Save stay usable; with both set, Save is greyed too, as nothing is left to edit.
void SkinSourcePanel::OnSkinLoaded(API::IEventArgs* args)
{
    // The cast gives null for null arguments and for arguments of another type; both leave the
    // tools as they were.
    auto* loaded = dynamic_cast<Services::SkinEventArgs*>(args);
    const IO::SkinManifest* manifest = loaded != nullptr ? loaded->Manifest : nullptr;
    if (manifest == nullptr)
        return;
    API::IMovieVisualizer* scene = Scene();
    const bool visualLock = manifest->visualLock;
    m_editBar->EnableTool(ID_VISUAL, !visualLock);
    if (visualLock) {
        if (scene != nullptr)
            scene->SetShowVisualProps(0);
        Services::TaskManager* tasks = CoreImp::Get().GetTaskManager();
        // The view is switched only if the task tied to the visuals is showing, so a user looking
        // at another task is not moved away from it.
        if (tasks != nullptr && tasks->IsTaskVisible(UrlTask) != 0)
            tasks->SetTaskVisibleById(HomeTask, true, 0);
    }
    const bool motionLock = manifest->motionLock;
    m_editBar->EnableTool(ID_MOVES, !motionLock);
    if (motionLock && scene != nullptr)
        scene->SetShowMotionProps(0);
    // Set on each load in both directions, so an unlocked skin enables the tool again after a
    // fully locked one.
    m_editBar->EnableTool(ID_SAVE, !(visualLock && motionLock));
}

void SkinSourcePanel::OnAdd(wxCommandEvent&)
{
    Services::SkinManager* skins = Skins();
    // A second click before the bars have been swapped must not start creation again.
    if (skins != nullptr && !skins->IsCreating())
        skins->BeginCreate(true);
}

void SkinSourcePanel::OnMoves(wxCommandEvent&)
{
    if (API::IMovieVisualizer* scene = Scene())
        scene->ToggleMenu(1);
}

void SkinSourcePanel::OnVisual(wxCommandEvent&)
{
    if (API::IMovieVisualizer* scene = Scene())
        scene->ToggleMenu(0);
}

void SkinSourcePanel::OnSave(wxCommandEvent&)
{
    API::IMovieVisualizer* scene = Scene();
    if (scene == nullptr)
        return;
    // The scene's own panels are put away and the description is requested before the dialog
    // opens, because ShowModal does not return until the dialog is closed.
    scene->SetShowVisualProps(0);
    scene->SetShowMotionProps(0);
    scene->SetShowOptions(0);
    scene->RequestMovieDescription();
    int result = 0;
    {
        // The inner block destroys the dialog before the scene is touched again.
        SkinDialog dialog(this, SaveDialogId, SaveDialogTitle);
        result = dialog.ShowModal();
    }
    // Only a nonzero result brings the options back; after 0 they stay hidden.
    if (result != 0) {
        // The modal dialog runs its own event loop, in which the active visualizer can change or
        // go, so the earlier pointer is not used again.
        if (API::IMovieVisualizer* still = Scene())
            still->SetShowOptions(1);
    }
}

void SkinSourcePanel::OnCancel(wxCommandEvent&)
{
    Services::SkinManager* skins = Skins();
    API::IMovieVisualizer* scene = Scene();
    if (skins == nullptr || scene == nullptr || !skins->IsCreating())
        return;
    // Without changes there is nothing to ask about or reload, and creation ends at once.
    if (scene->IsDirty() == 0) {
        skins->EndCreate(true);
        return;
    }
    const wxString caption = wxTheApp != nullptr ? wxTheApp->GetAppName() : wxString("SONVIA");
    // Anything but Yes, closing the box included, keeps the user in creation; No is the default
    // button.
    if (ModalBox::Show(this, LoseChangesQuestion, caption, wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION) != wxID_YES)
        return;
    std::wstring location = skins->GetCurrentLocation();
    // Reloading the current skin is what discards the edits. It is requested while creation is
    // still on, and the dirty mark is cleared last, on a freshly fetched scene.
    skins->LoadSkin(location, false, false);
    skins->EndCreate(true);
    if (API::IMovieVisualizer* still = Scene())
        still->SetDirty(0);
}

}  // namespace Sonvia::UI
