/*
 * Fills a tool bar with two three-step toggles and a motion switch, and keeps them in step with
 * the engine both ways. A click runs through the event table to a method that writes to the
 * engine, while events of the skin manager and the engine reach two Handler objects that pass a
 * panel method to GuiThreadWork. Initialize lays out the controls and subscribes those handlers,
 * and Close takes them out again. The engine is looked up afresh at each use.
 */
#include "RoomModelPanel.h"

#include "GuiThreadWork.h"

#include "CustomToolBar.h"
#include "ImageListControl.h"
#include "PictureControlEx.h"
#include "PictureToggleControl.h"
#include "SkinManager.h"
#include "UIResources.h"
#include "core/CoreImp.h"
#include "engine/Engine.h"
#include "services/LogManager.h"

#include <wx/sizer.h>

namespace Sonvia::UI {
namespace {

using Controls::ImageListControl;
using Controls::PictureToggleControl;

Services::Engine* TheEngine()
{
    return CoreImp::Get().GetEngine();
}

// A missing engine counts as not playing, so callers need no check of their own.
bool MotionPlays()
{
    Services::Engine* engine = TheEngine();
    return engine != nullptr && engine->GetPlayMotion();
}

// The three states' pictures, each as large as the first.
ImageListControl* ImageList(const wchar_t* first, const wchar_t* second, const wchar_t* third)
{
    const UIResources& look = UIResources::Get();
    // Both toggles' lists take their size from spa3.png, the reverb pictures' list too, with 16 by
    // 16 when that picture did not load.
    const wxImage& sizeOf = look.GetImage(L"spa3.png");
    auto* images = new ImageListControl(sizeOf.IsOk() ? sizeOf.GetWidth() : 16, sizeOf.IsOk() ? sizeOf.GetHeight() : 16,
                                        true, 1);
    for (const wchar_t* name : {first, second, third}) {
        wxImage image = look.GetImage(name);
        if (image.IsOk())
            images->Add(image);
    }
    return images;
}

void SetUpToggle(PictureToggleControl* toggle, const wxString& label, ImageListControl* images, int alignment)
{
    const UIResources& look = UIResources::Get();
    toggle->SetImageList(images);
    toggle->SetRange(1.0, 3.0);
    toggle->SetLabel(label);
    toggle->SetImageAlignment(alignment);
    toggle->SetFont(look.ToolFont);
}

}  // namespace

wxBEGIN_EVENT_TABLE(RoomModelPanel, BasePanel)
    EVT_MENU(RoomModelPanel::ID_SPACE, RoomModelPanel::OnSpaceChanged)
    EVT_MENU(RoomModelPanel::ID_REVERB, RoomModelPanel::OnReverbChanged)
    EVT_MENU(RoomModelPanel::ID_MOTION, RoomModelPanel::OnMotionToolClicked)
wxEND_EVENT_TABLE()

int RoomModelPanel::Handler::Invoke(API::IBase*, API::IEventArgs*)
{
    // Copied into locals so that the work holds the panel and the method themselves and does not
    // read this Handler later.
    RoomModelPanel* owner = mOwner;
    auto method = mMethod;
    GuiThreadWork::Run([owner, method] { (owner->*method)(); });
    return 0;
}

RoomModelPanel::RoomModelPanel(wxWindow* parent) : BasePanel(parent)
{
    ShowToolBar(true);
    m_spaceControl = new PictureToggleControl(ToolBar, ID_SPACE);
    m_reverbControl = new PictureToggleControl(ToolBar, ID_REVERB);
    m_motionTool = new Controls::PictureControlEx(ToolBar, ID_MOTION, 1024);
    m_spaceControl->SetName("mSpaceControl");
    m_reverbControl->SetName("mReverbControl");
    m_motionTool->SetName("mMotionTool");

    SetUpToggle(m_spaceControl, "Space", ImageList(L"spa3.png", L"spa2.png", L"spa1.png"), 0);
    SetUpToggle(m_reverbControl, "Reverb", ImageList(L"int3.png", L"int2.png", L"int1.png"), 512);
    // Comes after SetUpToggle, so the toggles already have their pictures and range when the
    // engine's values are set.
    RefreshFromEngine();

    m_motionTool->SetTextPosition(512);
    m_motionTool->SetLabel(MotionPlays() ? "Stop Moves" : "Start Moves");
    m_motionTool->SetBitmap(UIResources::Get().GetBitmap(L"motion_on.png"));

    const wxBrush& brush = UIResources::Get().NavBarBrush;
    m_spaceControl->SetBackgroundBrush(brush);
    m_reverbControl->SetBackgroundBrush(brush);
    m_motionTool->SetBackgroundBrush(brush);
    ToolBar->SetBarBrush(brush);
    const int height = UIResources::BrushHeight(brush);
    ToolBar->SetSize(wxSize(ToolBar->GetSize().GetWidth(), height));
    // The -1 leaves the minimum width open; only the height is held, to that of the bar's brush.
    ToolBar->SetMinSize(wxSize(-1, height));
}

RoomModelPanel::~RoomModelPanel() = default;

void RoomModelPanel::Initialize()
{
    BasePanel::Initialize();
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    const int flag = wxEXPAND | wxTOP | wxBOTTOM;
    ToolBar->AddSpacer(8);
    ToolBar->AddControl(m_spaceControl, 0, flag, -1);
    ToolBar->SetToolTip(ID_SPACE, "Change the size of the Echoverse");
    ToolBar->AddSpacer(-1);
    ToolBar->AddControl(m_motionTool, 0, flag, -1);
    ToolBar->SetToolTip(ID_MOTION, MotionPlays() ? "Pause Motion Playback" : "Resume Motion Playback");
    ToolBar->AddSpacer(-1);
    ToolBar->AddControl(m_reverbControl, 0, flag, -1);
    ToolBar->SetToolTip(ID_REVERB, "Change the reverb of the Echoverse");
    ToolBar->AddSpacer(8);
    sizer->Add(ToolBar, 1, wxEXPAND);
    SetSizer(sizer);
    sizer->Fit(this);

    // The services are given the addresses of members of this panel, so Close has to run before
    // the panel is destroyed.
    if (Services::SkinManager* skins = CoreImp::Get().GetSkinManager())
        skins->Loaded.Subscribe(&SkinManager_LoadedHandler);
    if (Services::Engine* engine = TheEngine())
        engine->UpdateMotionStatus.Subscribe(&Engine_UpdateMotionStatusHandler);
    Services::LogManager::GetInstance()->LogTrace(L"Initialized Room Model Panel");
}

void RoomModelPanel::Close()
{
    // Unsubscribing passes the same addresses as Initialize did; a service that no longer exists
    // is skipped.
    if (Services::SkinManager* skins = CoreImp::Get().GetSkinManager())
        skins->Loaded.Unsubscribe(&SkinManager_LoadedHandler);
    if (Services::Engine* engine = TheEngine())
        engine->UpdateMotionStatus.Unsubscribe(&Engine_UpdateMotionStatusHandler);
    BasePanel::Close();
}

void RoomModelPanel::RefreshFromEngine()
{
    // Without an engine the toggles keep the values they show.
    Services::Engine* engine = TheEngine();
    if (engine == nullptr)
        return;
    m_spaceControl->SetValue(engine->GetRoomEnvironment());
    m_reverbControl->SetValue(engine->GetRoomIntensity());
    m_spaceControl->Refresh();
    m_reverbControl->Refresh();
}

bool RoomModelPanel::IsMotionToolShown() const
{
    // The item is null while the tool is not in the bar's sizer, which counts as not shown.
    wxSizerItem* item = ToolBar->GetBarSizer()->GetItem(m_motionTool);
    return item != nullptr && item->IsShown();
}

void RoomModelPanel::UpdateMotionTool(bool withToolTip)
{
    // Read once, so that label, picture and tooltip agree even if playback changes meanwhile.
    // Callers lay out the bar afterwards, as the new label can differ in width.
    const bool plays = MotionPlays();
    ToolBar->SetToolLabel(ID_MOTION, plays ? "Stop Moves" : "Start Moves");
    ToolBar->SetToolBitmap(ID_MOTION, UIResources::Get().GetBitmap(plays ? L"motion_on.png" : L"motion.png"));
    if (withToolTip)
        ToolBar->SetToolTip(ID_MOTION, plays ? "Pause Motion Playback" : "Resume Motion Playback");
}

void RoomModelPanel::ShowMotionTool()
{
    Services::Engine* engine = TheEngine();
    // Hidden without an engine as well as without motion data; whether motion plays at the moment
    // has no say here.
    ToolBar->ShowControl(m_motionTool, engine != nullptr && engine->IsMotionDataPresent(), false);
}

void RoomModelPanel::OnSkinLoaded()
{
    // Visibility and label change before Layout, so one pass covers both. The tooltip is left as
    // it was.
    ShowMotionTool();
    UpdateMotionTool(false);
    ToolBar->Layout();
    RefreshFromEngine();
}

void RoomModelPanel::OnUpdateMotionStatus()
{
    UpdateMotionTool(true);
    ShowMotionTool();
    ToolBar->Layout();
}

void RoomModelPanel::OnSpaceChanged(wxCommandEvent&)
{
    // The toggle has stepped already; a value the engine refuses is its error.
    if (Services::Engine* engine = TheEngine())
        engine->SetRoomEnvironment(static_cast<int>(m_spaceControl->GetValue()));
}

void RoomModelPanel::OnReverbChanged(wxCommandEvent&)
{
    if (Services::Engine* engine = TheEngine())
        engine->SetRoomIntensity(static_cast<int>(m_reverbControl->GetValue()));
}

void RoomModelPanel::OnMotionToolClicked(wxCommandEvent&)
{
    Services::Engine* engine = TheEngine();
    if (engine == nullptr)
        return;
    // Flips the engine's own state, then UpdateMotionTool reads it back: with motion playing,
    // false is set, and once the engine reports that, the label becomes "Start Moves". A change
    // the engine did not take would leave the label as it was.
    engine->SetPlayMotion(!engine->GetPlayMotion());
    UpdateMotionTool(true);
    ToolBar->Layout();
}

}  // namespace Sonvia::UI
