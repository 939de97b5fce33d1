/*
 * Gives panels their background and makes the title and the tool bar only when they are first
 * shown. A null Title or ToolBar means that the part was not made yet: the Show methods test it
 * before making one, and the HasNo methods report it. Both parts are children of the panel, so the
 * toolkit destroys them with it.
 */
#include "BasePanel.h"

#include "UIResources.h"
#include "CustomToolBar.h"
#include "TitleControl.h"

#include "WindowHelpers.h"

namespace Sonvia::UI {

wxBEGIN_EVENT_TABLE(BasePanel, wxPanel)
    EVT_BUTTON(0, BasePanel::OnButtonZero)
wxEND_EVENT_TABLE()

BasePanel::BasePanel(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER | wxCLIP_CHILDREN)
{
    SetBackgroundColour(UIResources::Get().BackColour);
}

BasePanel::~BasePanel() = default;

void BasePanel::Initialize() {}

void BasePanel::Close()
{
    // The class name is needed: Close() declared here hides the toolkit's Close(bool).
    wxPanel::Close(false);
}

int BasePanel::GetPanelFlag()
{
    return PanelFlag;
}

void BasePanel::SetPanelFlag(int flag)
{
    PanelFlag = flag;
}

PanelTitle* BasePanel::GetTitle()
{
    return Title;
}

bool BasePanel::HasNoTitle()
{
    return Title == nullptr;
}

void BasePanel::ShowTitle(bool show)
{
    if (show && Title == nullptr) {
        Title = new PanelTitle(this);
        Title->SetLabel("Untitled");
    }
}

PanelToolBar* BasePanel::GetToolBar()
{
    return ToolBar;
}

bool BasePanel::HasNoToolBar()
{
    return ToolBar == nullptr;
}

void BasePanel::ShowToolBar(bool show)
{
    if (show && ToolBar == nullptr) {
        ToolBar = new PanelToolBar(this, wxID_ANY, wxHORIZONTAL);
        Helpers::SetWindowStyleBit(ToolBar, wxALIGN_CENTRE, true);
        ToolBar->SetBarBrush(UIResources::Get().BottomBarBrush);
        const int height = UIResources::BrushHeight(UIResources::Get().BottomBarBrush);
        ToolBar->SetSize(wxSize(ToolBar->GetSize().GetWidth(), height));
        // The width of -1 sets no minimum, so only the height is held to the tile's.
        ToolBar->SetMinSize(wxSize(-1, height));
        ToolBar->SetToolTextPosition(512);
    }
    // Still null when the first call passes false: hiding a bar never makes one.
    if (ToolBar != nullptr)
        ToolBar->Show(show);
}

int BasePanel::GetTaskId()
{
    return TaskId;
}

void BasePanel::SetTaskId(int id)
{
    TaskId = id;
}

// Clicks of id 0 are the panel's own; they go no further.
void BasePanel::OnButtonZero(wxCommandEvent&) {}

}  // namespace Sonvia::UI
